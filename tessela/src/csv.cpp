/*
 * Turns matrices into comma-separated text, reads such text back into a float matrix, and saves a
 * matrix to disk. The float and integer writers share one template and differ only in how a cell
 * becomes text. Saving formats the whole matrix in memory, writes it to a newly created temporary
 * file in the target's folder and renames that over the target as the last step, so a failure
 * before the rename leaves an existing file as it was.
 */
#include "tessela/csv.h"

#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <system_error>
#include <thread>
#include <vector>

#if !defined(_WIN32)
#include <unistd.h>
#endif

namespace tessela {
namespace csv {

std::string formatValue(float value)
{
    if (std::isnan(value))
        return "nan";
    if (std::isinf(value))
        return value > 0 ? "inf" : "-inf";
    char buffer[32];
    // Without a precision argument to_chars gives the shortest text that reads back as the same
    // float, whatever the locale: 0.1f becomes 0.1. The buffer is longer than any such text, so
    // result.ec needs no check.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

namespace {

template<typename Matrix, typename Cell>
std::string formatMatrix(const Matrix &M, Cell cell)
{
    std::string text;
    text.reserve(size_t(M.size()) * 12 + size_t(M.rows()));
    for (Eigen::Index i = 0; i < M.rows(); ++i) {
        for (Eigen::Index j = 0; j < M.cols(); ++j) {
            if (j > 0)
                text += ',';
            cell(text, M(i, j));
        }
        text += '\n';
    }
    return text;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

} // namespace

std::string format(const Eigen::MatrixXf &M)
{
    return formatMatrix(M, [](std::string &text, float v) { text += formatValue(v); });
}

std::string format(const Eigen::MatrixXi &M)
{
    return formatMatrix(M, [](std::string &text, int v) { text += std::to_string(v); });
}

// Cells gather row by row in values, and out is assigned only after the last line has passed. A
// false return therefore leaves out untouched, with the line number, counted from 1, in errorLine
// and the reason in errorText.
bool parse(const std::string &text, Eigen::MatrixXf &out, int &errorLine, std::string &errorText)
{
    std::vector<float> values;
    Eigen::Index columns = -1;
    Eigen::Index rows = 0;
    int widthLine = 0;
    int lineNumber = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        ++lineNumber;
        const char *first = text.data() + pos;
        const char *last = text.data() + end;
        pos = end + 1;

        const char *probe = first;
        while (probe < last && isBlank(*probe))
            ++probe;
        // A blank line adds no row but has already been counted, so reported line numbers still
        // match the text.
        if (probe == last)
            continue; // empty line

        Eigen::Index count = 0;
        const char *cell = first;
        for (;;) {
            // Without a further comma this returns last, which marks the final cell. In "1,2," the
            // third cell starts at last, so it is reported as an empty cell in column 3.
            const char *comma = std::find(cell, last, ',');
            const char *a = cell;
            const char *b = comma;
            while (a < b && isBlank(*a))
                ++a;
            while (b > a && isBlank(b[-1]))
                --b;
            ++count;
            if (a == b) {
                errorLine = lineNumber;
                errorText = "empty cell in column " + std::to_string(count);
                return false;
            }
            // from_chars reads a '-' but no '+'; a second sign after the '+' is no number.
            const char *number = (*a == '+') ? a + 1 : a;
            float value = 0.0f;
            const auto parsed = std::from_chars(number, b, value);
            // The end pointer must reach b, or "1.5x" would pass as 1.5. A lone "+" already fails
            // with an error code, so *number is not read past the cell.
            if (parsed.ec != std::errc() || parsed.ptr != b || (number != a && *number == '-')) {
                errorLine = lineNumber;
                errorText = (parsed.ec == std::errc::result_out_of_range ? "value out of range '"
                                                                         : "non-numeric cell '")
                            + std::string(a, b) + "' in column " + std::to_string(count);
                return false;
            }
            values.push_back(value);
            if (comma == last)
                break;
            cell = comma + 1;
        }
        if (columns < 0) {
            columns = count;
            widthLine = lineNumber;
        } else if (count != columns) {
            errorLine = lineNumber;
            errorText = "row has " + std::to_string(count) + " values, line "
                        + std::to_string(widthLine) + " has " + std::to_string(columns);
            return false;
        }
        ++rows;
    }
    if (columns < 0)
        columns = 0;
    // The cells lie row after row while MatrixXf stores columns, hence the row-major map. The
    // width check guarantees rows * columns values; text without any filled line gives a 0 x 0
    // matrix and succeeds.
    out = Eigen::Map<const Eigen::Matrix<float, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>>(
        values.data(), rows, columns);
    errorLine = 0;
    errorText.clear();
    return true;
}

} // namespace csv

namespace {

namespace fs = std::filesystem;

// Opens a new file next to the target that no one else can be writing.
std::FILE *createTemporary(const fs::path &folder, const fs::path &target, fs::path &name)
{
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        const size_t salt = std::hash<std::thread::id>()(std::this_thread::get_id())
                            ^ size_t(std::chrono::steady_clock::now().time_since_epoch().count());
        name = folder / ("." + target.filename().string() + ".tmp" + std::to_string(salt % 1000000007u)
                         + "-" + std::to_string(counter++));
        // "x": fail instead of reusing a file that already exists.
        if (std::FILE *file = std::fopen(name.string().c_str(), "wbx"))
            return file;
        // Only a name already taken is worth another try; a missing permission, say, would fail
        // again under the next name.
        if (errno != EEXIST)
            return nullptr;
    }
    return nullptr;
}

} // namespace

bool to_csv(const Eigen::MatrixXf &M, const std::string &path)
{
    if (path.empty())
        return false;
    const fs::path target(path);
    fs::path folder = target.parent_path();
    if (folder.empty())
        folder = ".";
    std::error_code error;
    // Only a regular file is replaced (a link to one: the link); never a folder, a device or a pipe.
    const fs::file_status standing = fs::status(target, error);
    if (!fs::is_directory(folder, error) || (fs::exists(standing) && !fs::is_regular_file(standing))
        || !target.has_filename())
        return false;

    fs::path temporary;
    std::FILE *file = createTemporary(folder, target, temporary);
    if (!file)
        return false;

    const std::string text = csv::format(M);
    bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // The call stands left of && so that it runs even after an earlier failure. For fclose below
    // this matters most: otherwise the file would stay open.
    written = std::fflush(file) == 0 && written;
#if !defined(_WIN32)
    written = ::fsync(::fileno(file)) == 0 && written; // the rename must not outrun the data
#endif
    written = std::fclose(file) == 0 && written;
    if (written) {
        fs::rename(temporary, target, error);
        written = !error;
    }
    // Also reached when the rename fails. The result of remove overwrites error, so the return
    // value rests on written alone.
    if (!written)
        fs::remove(temporary, error);
    return written;
}

} // namespace tessela
