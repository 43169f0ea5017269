// The linear model's tests on CSV files, for the reference scripts that
// check them against numpy and scipy (tst_tessela_glm_numpy.py):
//
//   glmdriver FOLDER [--f] [--permutations=N] [--seed=S] [--exchange=permutations|sign_flips]
//             [--tail=both|positive|negative] [--threads=T] [--nbs=NODES --threshold=X --size=edges|intensity]
//
// FOLDER holds design.csv (subjects x columns), contrast.csv (rows x
// columns), values.csv (subjects x values; with --nbs the upper triangles of
// NODES x NODES matrices, column by column) and, optionally, blocks.csv (one
// whole number per subject). Prints the lines "statistic,...", "estimate,...",
// "p,...", and with --nbs one "component,direction,edges,intensity,p" line
// per component; an error goes to standard error with exit status 1.

#include <tessela/glm.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

bool readCsv(const std::string &path, Eigen::MatrixXd &out)
{
    std::ifstream in(path);
    if (!in)
        return false;
    std::vector<std::vector<double>> rows;
    std::string line;
    while (std::getline(in, line)) {
        // An empty line makes no row, so blank lines at the end do not change the row count.
        if (line.empty())
            continue;
        std::vector<double> row;
        std::stringstream cells(line);
        std::string cell;
        // A cell that does not begin with a number becomes 0, as strtod reports no error here:
        // "1,,2" gives 1, 0, 2.
        while (std::getline(cells, cell, ','))
            row.push_back(std::strtod(cell.c_str(), nullptr));
        rows.push_back(row);
    }
    // The first row sets the width, and cells past it in later rows are dropped. front() may not
    // be called without rows, hence the 0.
    out.resize(Eigen::Index(rows.size()), rows.empty() ? 0 : Eigen::Index(rows.front().size()));
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < rows[r].size() && Eigen::Index(c) < out.cols(); ++c)
            out(Eigen::Index(r), Eigen::Index(c)) = rows[r][c];
    return true;
}

void printRow(const char *name, const std::vector<double> &values)
{
    std::printf("%s", name);
    // 17 significant digits bring back the same double when read again, so the reference scripts
    // compare without loss from printing.
    for (const double v : values)
        std::printf(",%.17g", v);
    std::printf("\n");
}

// Searches from index 2, after the program and FOLDER, and the first match wins. A bare "--f"
// gives "1"; "--seed=7" gives what follows position 7, the text "7".
std::string option(int argc, char **argv, const std::string &name, const std::string &fallback)
{
    for (int k = 2; k < argc; ++k) {
        const std::string arg = argv[k];
        if (arg == name)
            return "1";
        // The "=" in the search keeps a name from matching a longer option that merely begins with
        // it.
        if (arg.rfind(name + "=", 0) == 0)
            return arg.substr(name.size() + 1);
    }
    return fallback;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: glmdriver FOLDER [options]\n");
        return 2;
    }
    const std::string folder = argv[1];
    Eigen::MatrixXd design, contrast, values, blocks;
    if (!readCsv(folder + "/design.csv", design) || !readCsv(folder + "/contrast.csv", contrast)
        || !readCsv(folder + "/values.csv", values)) {
        std::fprintf(stderr, "cannot read the files in %s\n", folder.c_str());
        return 1;
    }
    tessela::glm::Options options;
    options.permutations = std::atoi(option(argc, argv, "--permutations", "999").c_str());
    options.seed = std::strtoull(option(argc, argv, "--seed", "0").c_str(), nullptr, 10);
    options.threads = std::atoi(option(argc, argv, "--threads", "0").c_str());
    // Any value but "sign_flips", even a misspelt one, means permutations; --tail and --size fall
    // back to their defaults in the same way.
    options.exchange = option(argc, argv, "--exchange", "permutations") == "sign_flips"
                           ? tessela::glm::Exchange::SignFlips
                           : tessela::glm::Exchange::Permutations;
    const std::string tail = option(argc, argv, "--tail", "both");
    options.tail = tail == "positive"   ? tessela::groupstats::Tail::FirstGreater
                   : tail == "negative" ? tessela::groupstats::Tail::SecondGreater
                                        : tessela::groupstats::Tail::Both;
    // Without the file options.blocks stays empty, and that is no error. Only the first column is
    // read.
    if (readCsv(folder + "/blocks.csv", blocks)) {
        for (Eigen::Index r = 0; r < blocks.rows(); ++r)
            options.blocks.push_back(int(blocks(r, 0)));
    }
    const tessela::glm::Contrast c{contrast, option(argc, argv, "--f", "0") == "1"};

    // Without --nbs this is 0, and the program goes on to the plain test further down.
    const int nodes = std::atoi(option(argc, argv, "--nbs", "0").c_str());
    if (nodes > 0) {
        std::vector<Eigen::MatrixXf> matrices;
        for (Eigen::Index s = 0; s < values.rows(); ++s) {
            Eigen::MatrixXf M = Eigen::MatrixXf::Zero(nodes, nodes);
            Eigen::Index e = 0;
            // The order must be that of values.csv: for 4 nodes e = 0 to 5 fills (0,1), (0,2),
            // (1,2), (0,3), (1,3), (2,3). Each row therefore needs NODES * (NODES - 1) / 2 values,
            // and the diagonal stays 0.
            for (int j = 1; j < nodes; ++j)
                for (int i = 0; i < j; ++i, ++e)
                    M(i, j) = M(j, i) = float(values(s, e));
            matrices.push_back(M);
        }
        tessela::glm::NbsOptions nbs;
        nbs.threshold = std::strtod(option(argc, argv, "--threshold", "3").c_str(), nullptr);
        nbs.size = option(argc, argv, "--size", "edges") == "intensity" ? tessela::glm::ComponentSize::Intensity
                                                                          : tessela::glm::ComponentSize::Edges;
        const tessela::glm::NbsResult result = tessela::glm::nbs(matrices, design, c, options, nbs);
        // Checked before anything is printed, so a failed run leaves standard output empty.
        if (!result.error.empty()) {
            std::fprintf(stderr, "%s\n", result.error.c_str());
            return 1;
        }
        // These two rows hold one value per edge; this mode prints no "estimate" or "degrees"
        // line.
        printRow("statistic", result.edges.statistic);
        printRow("p", result.edges.p);
        for (const auto &component : result.components)
            std::printf("component,%d,%zu,%.17g,%.17g\n", component.direction, component.edges.size(),
                        component.intensity, component.p);
        return 0;
    }
    const tessela::glm::Test result = tessela::glm::test(design, c, values, options);
    if (!result.error.empty()) {
        std::fprintf(stderr, "%s\n", result.error.c_str());
        return 1;
    }
    printRow("statistic", result.statistic);
    printRow("estimate", result.estimate);
    printRow("p", result.p);
    std::printf("degrees,%d,%d\n", result.effectDegrees, result.errorDegrees);
    return 0;
}
