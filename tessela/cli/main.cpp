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
#include "tools/commandline/checks.h"
#include "tools/commandline/help.h"
#include "tools/commandline/reading.h"

#include "terminalprogress.h"

#include <QString>
#include <QStringList>

#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <iostream>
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

const char *const kEpilogue =
    "A feature per node or per degree level gives a column, a feature of the graph one row.\n"
    "An edge {i, j} is an entry of the upper triangle greater than 0; its length is 1/w.\n"
    "Matrices are comma-separated, one row per line. Exit status 2 on bad input.";

// The number must fill the whole text: "10x" parses as 10 but stops at the x and is refused. Empty
// text, a leading blank or plus sign and a value out of the type's range fail too, as does "-1"
// for an unsigned type. Callers must not rely on value after a failure, since "10x" has already
// stored 10.
template<typename Number>
bool parseNumber(const std::string &text, Number &value)
{
    const auto parsed = std::from_chars(text.data(), text.data() + text.size(), value);
    return parsed.ec == std::errc() && parsed.ptr == text.data() + text.size();
}

// The options the table's parameter bits stand for.
struct Parameter
{
    const char *name;
    const char *valueName;
    const char *description;
    tessela::FeatureParameter bit;
};
const Parameter kParameters[] = {
    {"resolution", "R", "modularity resolution (default 1)", tessela::UsesResolution},
    {"seed", "S", "seed of module detection and randomisations (default 0)", tessela::UsesSeed},
    {"randomisations", "N", "null-model graphs of small_world and the normalised rich clubs\n(default 100)",
     tessela::UsesRandomisations},
};

// The value of one parameter into `parameters`; false when it is no number
// or out of the library's range.
bool readParameter(tessela::FeatureParameter bit, const std::string &text, tessela::FeatureParameters &parameters)
{
    bool parsed = false;
    if (bit == tessela::UsesResolution)
        parsed = parseNumber(text, parameters.resolution);
    else if (bit == tessela::UsesSeed)
        parsed = parseNumber(text, parameters.seed);
    else
        parsed = parseNumber(text, parameters.randomisations);
    return parsed && tessela::parameter_in_range(parameters, bit);
}

QStringList optionNames(unsigned bits)
{
    QStringList names;
    for (const Parameter &parameter : kParameters) {
        if (bits & parameter.bit)
            names.append(QString::fromLatin1(parameter.name));
    }
    return names;
}

// The functions besides the graph features (tessela::features()).
struct Function
{
    const char *name;
    const char *summary;
    unsigned parameters;
    std::string (*run)(const Eigen::MatrixXf &W, const tessela::FeatureParameters &parameters);
};
const Function kFunctions[] = {
    {"treatment", "the matrix with its diagonal cleared", 0,
     [](const Eigen::MatrixXf &W, const tessela::FeatureParameters &) {
         Eigen::MatrixXf treated = W;
         tessela::treatment(treated);
         return tessela::csv::format(treated);
     }},
    {"mst", "weights of the strongest spanning tree", 0,
     [](const Eigen::MatrixXf &W, const tessela::FeatureParameters &) {
         return tessela::csv::format(tessela::mst::minimum_spanning_tree(W, false, true).first);
     }},
    {"mst_membership", "1 at the edges of that tree, 0 elsewhere", 0,
     [](const Eigen::MatrixXf &W, const tessela::FeatureParameters &) {
         return tessela::csv::format(tessela::mst::minimum_spanning_tree(W, false, true).second);
     }},
    {"randomised", "one degree-preserving randomisation", tessela::UsesSeed,
     [](const Eigen::MatrixXf &W, const tessela::FeatureParameters &p) {
         return tessela::csv::format(tessela::nullmodels::randomised(W, 10, p.seed));
     }},
};

// "summary", a line of its values, the options it reads, its definition.
QString featureSummary(const tessela::Feature &feature)
{
    QString text = QString::fromUtf8(feature.summary);
    if (!feature.valueNames.empty()) {
        text += QStringLiteral("\nvalues:");
        for (const char *value : feature.valueNames)
            text += QLatin1Char(' ') + QString::fromUtf8(value);
    }
    QStringList reads;
    for (const QString &name : optionNames(feature.parameters))
        reads.append(QStringLiteral("--") + name);
    if (!reads.isEmpty())
        text += QStringLiteral(" (%1)").arg(reads.join(QStringLiteral(", ")));
    if (feature.definition)
        text += QLatin1Char('\n') + QString::fromUtf8(feature.definition);
    return text;
}

commandline::Verb oneMatrix(const QString &name, const QString &summary, unsigned parameters)
{
    commandline::Verb verb(name, summary);
    verb.arguments = {commandline::Argument(QStringLiteral("MATRIX.csv"), QStringLiteral("the graph's weights"))};
    verb.options = optionNames(parameters);
    verb.takes = QStringLiteral("one matrix file");
    return verb;
}

// A verb per graph feature of the library's table and per other function,
// the feature parameters as options, in the tool's words.
const commandline::Tool &commandLine()
{
    static const commandline::Tool tool = [] {
        commandline::Tool t;
        t.name = QStringLiteral("tessela");
        t.attachedValues = true;
        t.usage = QStringList{QStringLiteral("tessela [OPTION=VALUE ...] FUNCTION MATRIX.csv"),
                              QStringLiteral("tessela spectral_euclidean A.csv B.csv M")};
        t.verbsHeading = QStringLiteral("FUNCTION is one of:");
        t.optionsHeading = QStringLiteral("Options, for the functions that read them:");
        t.epilogue = QString::fromLatin1(kEpilogue);
        for (const Parameter &parameter : kParameters) {
            const tessela::FeatureParameter bit = parameter.bit;
            t.options.append(commandline::Option(
                {QString::fromLatin1(parameter.name)}, QString::fromLatin1(parameter.valueName),
                QString::fromLatin1(parameter.description), [bit](const QString &value) {
                    tessela::FeatureParameters scratch;
                    return readParameter(bit, value.toStdString(), scratch)
                               ? QString()
                               : QStringLiteral("expected ") + QString::fromStdString(tessela::parameter_range(bit));
                }));
        }
        for (const tessela::Feature &feature : tessela::features())
            t.verbs.append(oneMatrix(QString::fromLatin1(feature.name), featureSummary(feature), feature.parameters));
        for (const Function &function : kFunctions) {
            QString summary = QString::fromLatin1(function.summary);
            if (function.parameters)
                summary += QStringLiteral(" (--%1)").arg(optionNames(function.parameters).join(QStringLiteral(", --")));
            t.verbs.append(oneMatrix(QString::fromLatin1(function.name), summary, function.parameters));
        }
        commandline::Verb distance(QStringLiteral("spectral_euclidean"),
                                   QStringLiteral("distance between the spectra of A and B,\n"
                                                  "both padded to at least M nodes"));
        distance.arguments = {commandline::Argument(QStringLiteral("A.csv"), QStringLiteral("a graph's weights")),
                              commandline::Argument(QStringLiteral("B.csv"), QStringLiteral("another graph's weights")),
                              commandline::Argument(QStringLiteral("M"), QStringLiteral("padding size"),
                                                    commandline::Argument::One,
                                                    commandline::wholeNumber(0, kLargestPadding))};
        t.verbs.append(distance);

        const QString seeHelp = QStringLiteral(" (see tessela --help)");
        t.messages.unknownOption = [seeHelp](const QString &option) {
            return QStringLiteral("unknown option '%1'").arg(option) + seeHelp;
        };
        t.messages.badValue = [](const QString &option, const QString &value, const QString &expected) {
            return QStringLiteral("%1 '%2': %3").arg(option, value, expected);
        };
        t.messages.notRead = [](const QString &verb, const QStringList &given, const QStringList &reads,
                                const QStringList &) {
            QString words = QStringLiteral("%1 reads no %2").arg(verb, given.join(QStringLiteral(", ")));
            if (!reads.isEmpty())
                words += QStringLiteral(" (it reads %1)").arg(reads.join(QStringLiteral(", ")));
            return words;
        };
        t.messages.noVerb = [seeHelp] { return QStringLiteral("no function given") + seeHelp; };
        t.messages.unknownVerb = [seeHelp](const QString &word) {
            return QStringLiteral("unknown function '%1'").arg(word) + seeHelp;
        };
        t.messages.wrongArguments = [seeHelp](const QString &verb, const QString &takes) {
            return QStringLiteral("%1 takes %2").arg(verb, takes) + seeHelp;
        };
        t.messages.badArgument = [](const commandline::Argument &argument, const QString &value,
                                    const QString &expected) {
            return QStringLiteral("%1 '%2': %3").arg(argument.description, value, expected);
        };
        return t;
    }();
    return tool;
}

// Returns the exit status, so that main can print the message and leave in one statement.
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

// A feature per node or degree level as a column, a feature of the graph as a row.
std::string formatFeature(const tessela::Feature &feature, const Eigen::VectorXf &values)
{
    // compute returns a column vector. Three values of a global feature are transposed into one
    // line of three cells, while three nodes stay three lines of one cell.
    if (feature.kind == tessela::FeatureKind::Global)
        return tessela::csv::format(Eigen::MatrixXf(values.transpose()));
    return tessela::csv::format(Eigen::MatrixXf(values));
}

// The bytes a decoded argument came from, so that a file name the locale
// cannot decode still opens.
std::string rawArgument(const QString &argument, int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        if (QString::fromLocal8Bit(argv[i]) == argument)
            return argv[i];
    }
    return argument.toLocal8Bit().toStdString();
}

} // namespace

int main(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const commandline::Tool &tool = commandLine();
    const commandline::Reading reading = commandline::read(tool, arguments);
    if (!reading.ok())
        return fail(reading.error.reason.toLocal8Bit().toStdString());
    const commandline::CommandLine &line = reading.line;
    if (line.request != commandline::Request::Run) {
        std::cout << commandline::help(tool, line.verb).toLocal8Bit().toStdString();
        return 0;
    }
    tessela::FeatureParameters parameters;
    for (const Parameter &parameter : kParameters) {
        const QString name = QString::fromLatin1(parameter.name);
        if (line.isSet(name))
            readParameter(parameter.bit, line.value(name).toStdString(), parameters);
    }
    std::vector<std::string> files;
    for (const QString &argument : line.arguments)
        files.push_back(rawArgument(argument, argc, argv));

    const std::string name = line.verb->name.toStdString();
    std::string message;
    if (name == "spectral_euclidean") {
        int size = 0;
        parseNumber(files[2], size);
        Eigen::MatrixXf a, b;
        if (!readMatrix(files[0], a, message) || !readMatrix(files[1], b, message))
            return fail(message);
        std::cout << tessela::csv::format(scalar(tessela::distances::spectral_euclidean(a, b, size)));
        return 0;
    }

    Eigen::MatrixXf matrix;
    if (!readMatrix(files[0], matrix, message))
        return fail(message);
    const tessela::Feature *feature = nullptr;
    for (const tessela::Feature &candidate : tessela::features()) {
        if (name == candidate.name)
            feature = &candidate;
    }
    if (!feature) {
        for (const Function &function : kFunctions) {
            if (name == function.name)
                std::cout << function.run(matrix, parameters);
        }
    } else {
        // Minutes on a large graph: say so first, and show that it works,
        // where a person watches (piped, standard error stays empty).
        if (::isatty(STDERR_FILENO)) {
            const std::string warning = tessela::slow_feature_warning(*feature, long(matrix.rows()), parameters);
            if (!warning.empty())
                std::cerr << "tessela: " << warning << "\n";
        }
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
