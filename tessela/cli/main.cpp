// tessela FUNCTION MATRIX.csv | tessela spectral_euclidean A.csv B.csv M
//
// Results go to standard output in the to_csv format. Any problem with the
// input gives one line on standard error, exit status 2 and no output.

#include "tessela/csv.h"
#include "tessela/features.h"
#include "tessela/modules.h"
#include "tessela/nullmodels.h"
#include "tessela/richclub.h"
#include "tessela/tessela.h"

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iomanip>
#include <iostream>
#include <map>
#include <sstream>
#include <string>

namespace {

constexpr int kInputError = 2;

// Padding beyond this would ask for gigabytes before the first eigenvalue.
constexpr int kLargestPadding = 4096;

const char *const kUsageHead =
    "usage: tessela FUNCTION MATRIX.csv\n"
    "       tessela spectral_euclidean A.csv B.csv M\n"
    "\n"
    "FUNCTION is one of:\n";

// After the graph features, which the library's feature table lists.
const char *const kUsageTail =
    "  treatment                the matrix with its diagonal cleared\n"
    "  mst                      weights of the strongest spanning tree\n"
    "  mst_membership           1 at the edges of that tree, 0 elsewhere\n"
    "  module                   module of each node (1, 2, ...; Louvain, resolution 1, seed 0)\n"
    "  module_leiden            the same found by Leiden\n"
    "  modularity               weighted modularity Q of that partition\n"
    "  participation_coefficient  spread of each node's weight over the modules\n"
    "  within_module_degree_z   each node's weight inside its module as a z-score\n"
    "  rich_club                rich-club coefficient at degree levels 0, 1, ...\n"
    "  rich_club_weighted       weighted rich-club coefficient at the same levels\n"
    "  characteristic_path_length  mean shortest-path length over connected pairs\n"
    "  small_world              C, L, C_rand, L_rand, C_latt, gamma, lambda, sigma, omega\n"
    "                           against 100 degree-preserving randomisations (seed 0)\n"
    "  randomised               one degree-preserving randomisation (seed 0)\n"
    "  spectral_euclidean       distance between the spectra of A and B,\n"
    "                           both padded to at least M nodes\n"
    "\n"
    "An edge {i, j} is an entry of the upper triangle greater than 0; its length is 1/w.\n"
    "Matrices are comma-separated, one row per line. Exit status 2 on bad input.\n";

void printUsage()
{
    std::cout << kUsageHead;
    for (const tessela::Feature &feature : tessela::features())
        std::cout << "  " << std::left << std::setw(25) << feature.name << feature.summary << '\n';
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
    // A folder opens as a stream that reads nothing, which would pass for an empty matrix.
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) {
        message = path + ": is a folder, not a file";
        return false;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        message = path + ": cannot open file";
        return false;
    }
    std::ostringstream content;
    content << file.rdbuf();
    if (file.bad()) {
        message = path + ": cannot read file";
        return false;
    }
    int line = 0;
    std::string parseError;
    if (!tessela::csv::parse(content.str(), matrix, line, parseError)) {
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

// Module numbers from 1, as a person counts them.
std::string modules(const Eigen::MatrixXf &W, tessela::modules::Method method)
{
    const Eigen::VectorXi module = tessela::modules::detect(W, method).module;
    return tessela::csv::format(Eigen::MatrixXi(module.array() + 1));
}

} // namespace

int main(int argc, char **argv)
{
    // The functions besides the graph features (tessela::features()).
    using Function = std::function<std::string(const Eigen::MatrixXf &)>;
    const std::map<std::string, Function> functions = {
        {"treatment",
         [](const Eigen::MatrixXf &W) {
             Eigen::MatrixXf treated = W;
             tessela::treatment(treated);
             return tessela::csv::format(treated);
         }},
        {"module", [](const Eigen::MatrixXf &W) { return modules(W, tessela::modules::Method::Louvain); }},
        {"module_leiden", [](const Eigen::MatrixXf &W) { return modules(W, tessela::modules::Method::Leiden); }},
        {"modularity",
         [](const Eigen::MatrixXf &W) {
             return tessela::csv::format(scalar(tessela::modules::detect(W).modularity));
         }},
        {"participation_coefficient",
         [](const Eigen::MatrixXf &W) {
             const auto partition = tessela::modules::detect(W);
             return tessela::csv::format(
                 Eigen::MatrixXf(tessela::modules::participation_coefficient(W, partition.module)));
         }},
        {"within_module_degree_z",
         [](const Eigen::MatrixXf &W) {
             const auto partition = tessela::modules::detect(W);
             return tessela::csv::format(
                 Eigen::MatrixXf(tessela::modules::within_module_degree_z(W, partition.module)));
         }},
        {"rich_club",
         [](const Eigen::MatrixXf &W) { return tessela::csv::format(Eigen::MatrixXf(tessela::rich_club(W, false))); }},
        {"rich_club_weighted",
         [](const Eigen::MatrixXf &W) { return tessela::csv::format(Eigen::MatrixXf(tessela::rich_club(W, true))); }},
        {"characteristic_path_length",
         [](const Eigen::MatrixXf &W) {
             return tessela::csv::format(scalar(tessela::nullmodels::characteristic_path_length(W)));
         }},
        {"small_world",
         [](const Eigen::MatrixXf &W) {
             const auto s = tessela::nullmodels::small_world(W);
             Eigen::MatrixXf row(1, 9);
             row << s.clustering, s.pathLength, s.randomClustering, s.randomPathLength, s.latticeClustering,
                 s.normalisedClustering, s.normalisedPathLength, s.sigma, s.omega;
             return tessela::csv::format(row);
         }},
        {"randomised",
         [](const Eigen::MatrixXf &W) { return tessela::csv::format(tessela::nullmodels::randomised(W)); }},
        {"mst",
         [](const Eigen::MatrixXf &W) {
             return tessela::csv::format(tessela::mst::minimum_spanning_tree(W, false, true).first);
         }},
        {"mst_membership",
         [](const Eigen::MatrixXf &W) {
             return tessela::csv::format(tessela::mst::minimum_spanning_tree(W, false, true).second);
         }},
    };

    if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
        printUsage();
        return 0;
    }
    if (argc < 2)
        return fail("no function given (see tessela --help)");

    const std::string name = argv[1];
    std::string message;
    if (name == "spectral_euclidean") {
        if (argc != 5)
            return fail("spectral_euclidean takes A.csv B.csv M (see tessela --help)");
        const std::string sizeText = argv[4];
        int size = 0;
        const auto parsed = std::from_chars(sizeText.data(), sizeText.data() + sizeText.size(), size);
        if (parsed.ec != std::errc() || parsed.ptr != sizeText.data() + sizeText.size() || size < 0)
            return fail("padding size '" + sizeText + "' is not a non-negative integer");
        if (size > kLargestPadding)
            return fail("padding size " + sizeText + " is larger than " + std::to_string(kLargestPadding));
        Eigen::MatrixXf a, b;
        if (!readMatrix(argv[2], a, message) || !readMatrix(argv[3], b, message))
            return fail(message);
        std::cout << tessela::csv::format(scalar(tessela::distances::spectral_euclidean(a, b, size)));
        return 0;
    }

    const tessela::Feature *feature = featureNamed(name);
    const auto function = functions.find(name);
    if (!feature && function == functions.end())
        return fail("unknown function '" + name + "' (see tessela --help)");
    if (argc != 3)
        return fail(name + " takes one matrix file (see tessela --help)");
    Eigen::MatrixXf matrix;
    if (!readMatrix(argv[2], matrix, message))
        return fail(message);
    // A feature per node gives a column, a feature of the graph one value.
    std::cout << (feature ? tessela::csv::format(Eigen::MatrixXf(feature->compute(matrix))) : function->second(matrix));
    std::cout.flush();
    return std::cout ? 0 : 1;
}
