// tessela [OPTION=VALUE ...] FUNCTION MATRIX.csv | tessela spectral_euclidean A.csv B.csv M
//
// Results go to standard output in the to_csv format. Any problem with the
// input gives one line on standard error, exit status 2 and no output. On a
// terminal, a randomising feature shows its progress on standard error.

#include "core/files/regularfile.h"
#include "tessela/csv.h"
#include "tessela/features.h"
#include "tessela/nullmodels.h"
#include "tessela/tessela.h"

#include "terminalprogress.h"

#include <unistd.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kInputError = 2;

// Padding beyond this would ask for gigabytes before the first eigenvalue.
constexpr int kLargestPadding = 4096;

// A matrix file beyond this (some 18,000 nodes at twelve characters a value)
// is well past what the features finish on.
constexpr std::int64_t kLargestMatrixFile = 4000000000;

const char *const kUsageHead =
    "usage: tessela [OPTION=VALUE ...] FUNCTION MATRIX.csv\n"
    "       tessela spectral_euclidean A.csv B.csv M\n"
    "\n"
    "FUNCTION is one of:\n";

// After the graph features, which the library's feature table lists.
const char *const kUsageTail =
    "  treatment                the matrix with its diagonal cleared\n"
    "  mst                      weights of the strongest spanning tree\n"
    "  mst_membership           1 at the edges of that tree, 0 elsewhere\n"
    "  randomised               one degree-preserving randomisation (--seed)\n"
    "  spectral_euclidean       distance between the spectra of A and B,\n"
    "                           both padded to at least M nodes\n"
    "\n"
    "Options, for the functions that read them:\n"
    "  --resolution=R           modularity resolution (default 1)\n"
    "  --seed=S                 seed of module detection and randomisations (default 0)\n"
    "  --randomisations=N       null-model graphs of small_world and the normalised rich clubs\n"
    "                           (default 100)\n"
    "\n"
    "A feature per node or per degree level gives a column, a feature of the graph one row.\n"
    "An edge {i, j} is an entry of the upper triangle greater than 0; its length is 1/w.\n"
    "Matrices are comma-separated, one row per line. Exit status 2 on bad input.\n";

// The options the table's parameter bits stand for.
struct Option
{
    const char *name;
    unsigned bit;
};
constexpr Option kOptions[] = {
    {"--resolution", tessela::UsesResolution},
    {"--seed", tessela::UsesSeed},
    {"--randomisations", tessela::UsesRandomisations},
};

std::string parameterList(unsigned bits)
{
    std::string list;
    for (const Option &option : kOptions) {
        if (bits & option.bit)
            list += std::string(list.empty() ? "" : ", ") + option.name;
    }
    return list;
}

void printUsage()
{
    std::cout << kUsageHead;
    for (const tessela::Feature &feature : tessela::features()) {
        const std::size_t length = std::strlen(feature.name);
        std::cout << "  " << feature.name << std::string(length < 25 ? 25 - length : 1, ' ') << feature.summary;
        if (!feature.valueNames.empty()) {
            std::cout << "\n" << std::string(27, ' ') << "values:";
            for (const char *value : feature.valueNames)
                std::cout << ' ' << value;
        }
        if (feature.parameters)
            std::cout << " (" << parameterList(feature.parameters) << ")";
        if (feature.definition)
            std::cout << "\n" << std::string(27, ' ') << feature.definition;
        std::cout << '\n';
    }
    std::cout << kUsageTail;
}

// The graph feature the tool calls by this name.
const tessela::Feature *featureNamed(const std::string &name)
{
    for (const tessela::Feature &feature : tessela::features()) {
        if (name == feature.name)
            return &feature;
    }
    return nullptr;
}

int fail(const std::string &message)
{
    std::cerr << "tessela: " << message << '\n';
    return kInputError;
}

// Reads a square matrix, or returns false with the message to print.
bool readMatrix(const std::string &path, Eigen::MatrixXf &matrix, std::string &message)
{
    // A folder would read as an empty matrix, a pipe wait for a writer and
    // /dev/zero fill the memory: only a regular file of a bounded size is read.
    files::RegularFile file;
    std::string content;
    std::string why = file.open(path, kLargestMatrixFile, "a matrix file");
    if (why.empty())
        why = file.readAll(content);
    if (!why.empty()) {
        message = path + ": " + why;
        return false;
    }
    int line = 0;
    std::string parseError;
    if (!tessela::csv::parse(content, matrix, line, parseError)) {
        message = path + ":" + std::to_string(line) + ": " + parseError;
        return false;
    }
    if (matrix.size() == 0) {
        message = path + ": no values";
        return false;
    }
    if (matrix.rows() != matrix.cols()) {
        message = path + ": matrix is " + std::to_string(matrix.rows()) + " x "
                  + std::to_string(matrix.cols()) + ", not square";
        return false;
    }
    return true;
}

Eigen::MatrixXf scalar(float value)
{
    return Eigen::MatrixXf::Constant(1, 1, value);
}

template<typename Number>
bool parseNumber(const std::string &text, Number &value)
{
    const auto parsed = std::from_chars(text.data(), text.data() + text.size(), value);
    return parsed.ec == std::errc() && parsed.ptr == text.data() + text.size();
}

// Takes the --name=value options out of the arguments into the parameters,
// with the bits of those given; false with the message on a bad one.
bool takeOptions(std::vector<std::string> &args, tessela::FeatureParameters &parameters, unsigned &given,
                 std::string &message)
{
    std::vector<std::string> rest;
    for (const std::string &arg : args) {
        if (arg.rfind("--", 0) != 0) {
            rest.push_back(arg);
            continue;
        }
        const std::size_t equals = arg.find('=');
        const std::string name = arg.substr(0, equals);
        const std::string value = equals == std::string::npos ? std::string() : arg.substr(equals + 1);
        const Option *option = nullptr;
        for (const Option &known : kOptions) {
            if (name == known.name)
                option = &known;
        }
        if (!option) {
            message = "unknown option '" + name + "' (see tessela --help)";
            return false;
        }
        const auto bit = tessela::FeatureParameter(option->bit);
        bool parsed = false;
        if (bit == tessela::UsesResolution)
            parsed = parseNumber(value, parameters.resolution);
        else if (bit == tessela::UsesSeed)
            parsed = parseNumber(value, parameters.seed);
        else
            parsed = parseNumber(value, parameters.randomisations);
        if (!parsed || !tessela::parameter_in_range(parameters, bit)) {
            message = name + " '" + value + "': expected " + tessela::parameter_range(bit);
            return false;
        }
        given |= option->bit;
    }
    args = rest;
    return true;
}

// A feature per node or degree level as a column, a feature of the graph as a row.
std::string formatFeature(const tessela::Feature &feature, const Eigen::VectorXf &values)
{
    if (feature.kind == tessela::FeatureKind::Global)
        return tessela::csv::format(Eigen::MatrixXf(values.transpose()));
    return tessela::csv::format(Eigen::MatrixXf(values));
}

} // namespace

int main(int argc, char **argv)
{
    // The functions besides the graph features (tessela::features()).
    using Function = std::function<std::string(const Eigen::MatrixXf &, const tessela::FeatureParameters &)>;
    struct Other
    {
        unsigned parameters;
        Function function;
    };
    const std::map<std::string, Other> functions = {
        {"treatment",
         {0,
          [](const Eigen::MatrixXf &W, const tessela::FeatureParameters &) {
              Eigen::MatrixXf treated = W;
              tessela::treatment(treated);
              return tessela::csv::format(treated);
          }}},
        {"randomised",
         {tessela::UsesSeed,
          [](const Eigen::MatrixXf &W, const tessela::FeatureParameters &p) {
              return tessela::csv::format(tessela::nullmodels::randomised(W, 10, p.seed));
          }}},
        {"mst",
         {0,
          [](const Eigen::MatrixXf &W, const tessela::FeatureParameters &) {
              return tessela::csv::format(tessela::mst::minimum_spanning_tree(W, false, true).first);
          }}},
        {"mst_membership",
         {0,
          [](const Eigen::MatrixXf &W, const tessela::FeatureParameters &) {
              return tessela::csv::format(tessela::mst::minimum_spanning_tree(W, false, true).second);
          }}},
    };

    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        printUsage();
        return 0;
    }
    tessela::FeatureParameters parameters;
    unsigned given = 0;
    std::string message;
    if (!takeOptions(args, parameters, given, message))
        return fail(message);
    if (args.empty())
        return fail("no function given (see tessela --help)");

    const std::string name = args[0];
    if (name == "spectral_euclidean") {
        if (given)
            return fail("spectral_euclidean reads no options");
        if (args.size() != 4)
            return fail("spectral_euclidean takes A.csv B.csv M (see tessela --help)");
        const std::string &sizeText = args[3];
        int size = 0;
        if (!parseNumber(sizeText, size) || size < 0)
            return fail("padding size '" + sizeText + "' is not a non-negative integer");
        if (size > kLargestPadding)
            return fail("padding size " + sizeText + " is larger than " + std::to_string(kLargestPadding));
        Eigen::MatrixXf a, b;
        if (!readMatrix(args[1], a, message) || !readMatrix(args[2], b, message))
            return fail(message);
        std::cout << tessela::csv::format(scalar(tessela::distances::spectral_euclidean(a, b, size)));
        return 0;
    }

    const tessela::Feature *feature = featureNamed(name);
    const auto function = functions.find(name);
    if (!feature && function == functions.end())
        return fail("unknown function '" + name + "' (see tessela --help)");
    const unsigned reads = feature ? feature->parameters : function->second.parameters;
    if (given & ~reads)
        return fail(name + " reads no " + parameterList(given & ~reads)
                    + (reads ? " (it reads " + parameterList(reads) + ")" : std::string()));
    if (args.size() != 2)
        return fail(name + " takes one matrix file (see tessela --help)");
    Eigen::MatrixXf matrix;
    if (!readMatrix(args[1], matrix, message))
        return fail(message);
    if (!feature) {
        std::cout << function->second.function(matrix, parameters);
    } else {
        // Minutes on a large graph: show that it works, where a person watches.
        std::unique_ptr<TerminalProgress> progress;
        if ((feature->parameters & tessela::UsesRandomisations) && ::isatty(STDERR_FILENO)) {
            progress = std::make_unique<TerminalProgress>(stderr, "randomisations");
            parameters.progress = [&progress](int done, int total) { progress->update(done, total); };
        }
        const Eigen::VectorXf values = feature->compute(matrix, parameters);
        progress.reset();
        // No degree level has two nodes above it: there is no club to measure.
        if (feature->kind == tessela::FeatureKind::PerLevel && values.size() == 0) {
            std::cerr << "tessela: " << name << ": no degree level has two nodes of higher degree "
                      << "(the graph has fewer than two nodes with edges); no values\n";
            return 0;
        }
        std::cout << formatFeature(*feature, values);
    }
    std::cout.flush();
    return std::cout ? 0 : 1;
}
