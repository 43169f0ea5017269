// General linear models: the graph library's model on any values (glm), the
// core's models of connectivity matrices between subjects (model, with its
// design from a participants table) and within them (within).

#include "python/src/bindings.h"
#include "python/src/convert.h"
#include "python/src/statsargs.h"

#include "core/groupmodel.h"
#include "core/modeldesign.h"

#include <tessela/glm.h>

#include <QSet>

#include <pybind11/stl.h>
#include <tessela/threads.h>

#include <cmath>
#include <limits>

namespace pyweft {
namespace {

namespace glm = tessela::glm;

// A real 1-D or 2-D array as a double matrix (a 1-D one as one column), NaN
// kept where `allowNaN`, infinities refused.
Eigen::MatrixXd doubleMatrix(const py::handle &object, const std::string &what, bool allowNaN, bool *oneD = nullptr)
{
    // realArray comes first because every message and shape check below describes the array as the
    // caller gave it, before the conversion to double.
    const py::array given = realArray(object, what);
    if (given.ndim() != 1 && given.ndim() != 2)
        throw InputError(what + ": expected a 1-D or 2-D array, got a " + std::to_string(given.ndim()) +
                         "-D array of shape " + shapeText(given));
    // A 1-D array and an n x 1 array both come out as n x 1, so the returned matrix can't tell
    // them apart. Callers that treat them differently need this flag: contrastOf picks t or F by
    // it, and fitModel and runModel refuse a 1-D design.
    if (oneD)
        *oneD = given.ndim() == 1;
    // forcecast lets integer or single precision input convert to double. No memory order is asked
    // for, so the loop reads elements by index through data(i, j), which follows the strides, and
    // not by a running pointer.
    const py::array_t<double> values = py::array_t<double, py::array::forcecast>::ensure(given);
    const py::ssize_t rows = values.shape(0), cols = values.ndim() == 2 ? values.shape(1) : 1;
    Eigen::MatrixXd out(rows, cols);
    for (py::ssize_t i = 0; i < rows; ++i) {
        for (py::ssize_t j = 0; j < cols; ++j) {
            const double v = values.ndim() == 2 ? *values.data(i, j) : *values.data(i);
            // The first bad value ends the conversion, and its position goes into the message.
            // Infinity is refused even where NaN is allowed.
            if (std::isinf(v) || (!allowNaN && std::isnan(v)))
                throw InputError(what + ": the value at [" + std::to_string(i) + (values.ndim() == 2 ? ", " + std::to_string(j) : std::string()) +
                                 "] is " + (std::isnan(v) ? "NaN" : "infinite") + "; expected finite numbers");
            out(i, j) = v;
        }
    }
    return out;
}

// A contrast: 1-D weights a t test, 2-D (rows of weights) an F test.
core::ModelContrast contrastOf(const std::string &name, const py::handle &weights)
{
    // NaN is refused in weights. The name goes into the message, so that one bad contrast among
    // several can be found.
    bool oneD = false;
    const Eigen::MatrixXd matrix = doubleMatrix(weights, "contrast " + name, false, &oneD);
    core::ModelContrast contrast;
    contrast.name = toQString(name);
    // The weights are stored one row per tested combination. doubleMatrix turns the 1-D weights
    // [0, 1, -1] into a 3 x 1 column, so they are transposed to the 1 x 3 row that the 2-D form
    // already has.
    contrast.weights = oneD ? Eigen::MatrixXd(matrix.transpose()) : matrix;
    // The number of dimensions decides, not the number of rows: [[0, 1, -1]] has a single row and
    // is still an F test, while [0, 1, -1] is a t test.
    contrast.f = !oneD;
    return contrast;
}

// Keeps the order given, and doesn't merge or refuse repeated names. The first contrast that
// contrastOf refuses ends the whole call.
QVector<core::ModelContrast> contrastList(const std::vector<std::pair<std::string, py::object>> &given)
{
    QVector<core::ModelContrast> contrasts;
    for (const auto &[name, weights] : given)
        contrasts.append(contrastOf(name, weights));
    return contrasts;
}

// Block numbers, one per subject in the order of the design's rows. None gives an empty vector,
// which stands for no blocks; fitModel tests for that when it names the exchange.
std::vector<int> blocksOf(const py::object &object, Eigen::Index subjects)
{
    std::vector<int> blocks;
    if (object.is_none())
        return blocks;
    const py::array given = realArray(object, "blocks");
    if (given.ndim() != 1 || given.shape(0) != subjects)
        throw InputError("blocks: expected one block number per subject (" + std::to_string(subjects) +
                         "), got shape " + shapeText(given));
    const py::array_t<double> values = py::array_t<double, py::array::forcecast>::ensure(given);
    for (py::ssize_t i = 0; i < values.shape(0); ++i) {
        const double v = *values.data(i);
        // The comparison is negated so that NaN, for which it is false, is refused too. The bound
        // of 2e9 lies below the largest 32-bit int, 2147483647, so the cast below can't overflow.
        // 3.0 passes, and 2.5 fails because its floor is 2.
        if (!(std::abs(v) < 2e9) || v != std::floor(v))
            throw InputError("blocks: expected whole numbers, got " + std::to_string(v) + " at [" + std::to_string(i) + "]");
        blocks.push_back(int(v));
    }
    return blocks;
}

// Two spellings, "extent" and "edges", choose the count of edges; the message offers only the
// first. Matching is exact, so "Extent" is refused.
tessela::glm::ComponentSize sizeNamed(const std::string &size)
{
    if (size == "extent" || size == "edges")
        return glm::ComponentSize::Edges;
    if (size == "intensity")
        return glm::ComponentSize::Intensity;
    throw InputError("size: expected \"extent\" (the number of edges) or \"intensity\" (the sum of the statistic's "
                     "excess over the threshold), got \"" + size + "\"");
}

// withinBlocks is tested first, so a test within blocks is reported as such whatever its exchange
// says. The texts are the same three that fitModel returns.
const char *exchangeText(const core::ContrastTest &contrast)
{
    if (contrast.withinBlocks)
        return "permutations_within_blocks";
    return contrast.exchange == glm::Exchange::SignFlips ? "sign_flips" : "permutations";
}

// Read anew for each test, so a set_num_threads between two calls applies to the second.
int threadCount()
{
    return tessela::thread_count(); // set_num_threads's setting
}

// glm(design, values, contrast, ...): the model on every column of values.
py::dict fitModel(const py::object &designObject, const py::object &valuesObject, const py::object &contrastObject,
                  long long permutations, long long seed, const std::string &exchange, const py::object &blocksObject,
                  const std::string &tail)
{
    // Only permutations, seed and tail are read from p. This function has no threshold, alpha or
    // FDR level of its own, so 3.0 and the two 0.05 just fill the places of those arguments.
    const core::GroupStatisticsParameters p = statisticsParameters(3.0, permutations, seed, 0.05, 0.05, tail);
    bool designOneD = false, valuesOneD = false;
    const Eigen::MatrixXd design = doubleMatrix(designObject, "design", false, &designOneD);
    // A 1-D design would otherwise pass as a single column without a word, though the caller may
    // have meant one row.
    if (designOneD)
        throw InputError("design: expected a 2-D array (subjects x columns); a single column is design[:, None]");
    // NaN is let through here, unlike in the design, so missing values reach the library's test as
    // they are.
    const Eigen::MatrixXd values = doubleMatrix(valuesObject, "values", true, &valuesOneD);
    // A single contrast needs no name, hence the empty one. contrastOf is used for its checks and
    // for the choice between t and F.
    const core::ModelContrast contrast = contrastOf("", contrastObject);
    glm::Contrast weights{contrast.weights, contrast.f};
    glm::Options options;
    options.permutations = p.permutations;
    options.seed = std::uint64_t(p.seed);
    options.tail = p.tail;
    // Checked against the design's rows, since those are the subjects; values may have any number
    // of columns.
    options.blocks = blocksOf(blocksObject, design.rows());
    const core::ModelExchange chosen = exchangeNamed(exchange);
    // Anything but the two explicit choices leaves the decision to the library, which looks at the
    // design and the weights. The outcome is kept in options because it is also reported to the
    // caller below.
    options.exchange = chosen == core::ModelExchange::SignFlips      ? glm::Exchange::SignFlips
                       : chosen == core::ModelExchange::Permutations ? glm::Exchange::Permutations
                                                                     : glm::suited_exchange(design, weights);
    // Declared outside the block so that the result outlives the release of the interpreter lock.
    // Inside it no Python object may be touched; the test reads only Eigen matrices and options
    // that were copied out of the arrays before.
    glm::Test test;
    {
        py::gil_scoped_release release;
        test = glm::test(design, weights, values, options);
    }
    // The library reports failure as text rather than by an exception, so this check has to come
    // before any of the result's vectors are used.
    if (!test.error.empty())
        throw InputError(test.error);
    // The correction runs over all columns of values together, so a column's q depends on which
    // other columns were passed in the same call.
    const std::vector<double> q = tessela::groupstats::fdr(test.p);
    py::dict out;
    // Without a base object pybind11 copies the data into the new array, so the arrays stay valid
    // after test and q go out of scope.
    const auto array = [](const std::vector<double> &v) { return py::array_t<double>(py::ssize_t(v.size()), v.data()); };
    out["statistic"] = array(test.statistic);
    out["estimate"] = array(test.estimate);
    out["p"] = array(test.p);
    out["q"] = array(q);
    out["f"] = test.f;
    out["degrees_of_freedom"] = py::make_tuple(test.effectDegrees, test.errorDegrees);
    // Sign flips are reported as such even when blocks were given; the blocks change the name only
    // for permutations.
    out["exchange"] = options.exchange == glm::Exchange::SignFlips ? "sign_flips"
                      : options.blocks.empty()                     ? "permutations"
                                                                   : "permutations_within_blocks";
    // True only for 1-D values. The arrays above have one dimension either way, so this is how the
    // caller learns that a single test was asked for, not a table with one column.
    out["one_test"] = valuesOneD;
    return out;
}

// One participants table from a file, or from a mapping of columns.
core::ParticipantsTable participantsTable(const py::object &object)
{
    // Text and path objects are read as a file; everything else has to behave like a mapping. The
    // text test comes first, so a column name passed by mistake is taken as a path.
    if (py::isinstance<py::str>(object) || py::hasattr(object, "__fspath__")) {
        const QString path = pathArgument(object, "participants");
        checkReadable(path, "participants");
        core::Result<core::ParticipantsTable> read = core::readParticipants(path);
        if (!read)
            raise(read.error());
        return std::move(read).value();
    }
    // keys() and indexing are all that is used, so an object need not be a dict to serve as a
    // table.
    if (!py::isinstance<py::dict>(object) && !py::hasattr(object, "keys"))
        throw DtypeError("participants: expected the path of a participants.tsv or a mapping of columns "
                         "({\"participant_id\": [...], \"age\": [...]})");
    core::ParticipantsTable table;
    table.path = QStringLiteral("participants");
    const py::object keys = object.attr("keys")();
    QStringList columns;
    for (const py::handle &key : keys)
        columns.append(toQString(py::str(key)));
    if (!columns.contains(QStringLiteral("participant_id")))
        throw InputError("participants: the mapping has no column participant_id; its columns are " +
                         toStd(columns.join(QStringLiteral(", "))));
    // participant_id has to be the first column: the row loop takes row.first() as the identifier,
    // and the length check below measures the other columns against it. For the keys age,
    // participant_id, sex the order becomes participant_id, age, sex, with the rest unchanged.
    columns.removeAll(QStringLiteral("participant_id"));
    columns.prepend(QStringLiteral("participant_id"));
    table.columns = columns;
    std::vector<std::vector<std::string>> cells;
    // -1 means that no column has been read yet, so the first one, participant_id, sets the length
    // without being compared. Zero would not do, since an empty column is a valid length to
    // compare with.
    py::ssize_t rows = -1;
    for (const QString &column : columns) {
        const py::object values = object.attr("__getitem__")(toStd(column));
        std::vector<std::string> texts;
        for (const py::handle &value : values) {
            // None and NaN are missing values, as "n/a" is in the file.
            const std::string text = value.is_none() ? std::string("n/a") : std::string(py::str(value));
            // Python writes a NaN float as "nan", so the text is compared instead of the type. A
            // text cell that reads nan or None therefore counts as missing too.
            texts.push_back(text == "nan" || text == "None" ? std::string("n/a") : text);
        }
        if (rows >= 0 && py::ssize_t(texts.size()) != rows)
            throw InputError("participants: the column " + toStd(column) + " has " + std::to_string(texts.size()) +
                             " values, participant_id " + std::to_string(rows));
        rows = py::ssize_t(texts.size());
        cells.push_back(std::move(texts));
    }
    // Turns the columns into rows and checks the identifiers on the way. Each must be present and
    // unique, as a subject could not otherwise be matched to one row. Both an empty text and "n/a"
    // count as absent, the latter also standing for None and NaN by now.
    QSet<QString> seen;
    for (py::ssize_t r = 0; r < rows; ++r) {
        QStringList row;
        for (const std::vector<std::string> &column : cells)
            row.append(toQString(column[size_t(r)]));
        if (row.first().isEmpty() || row.first() == QLatin1String("n/a"))
            throw InputError("participants: row " + std::to_string(r) + " has no participant_id");
        if (seen.contains(row.first()))
            throw InputError("participants: participant_id " + toStd(row.first()) + " is given twice");
        seen.insert(row.first());
        table.rows.append(row);
        table.lines.append(int(r) + 2); // as the file would hold it, the header on line 1
    }
    return table;
}

// Names as texts. None gives an empty list, so the callers decide whether an empty list is an
// error or calls for defaults. Items go through str(), so the numbers 1 and 2 become "1" and "2".
QStringList textList(const py::object &object, const char *what)
{
    QStringList list;
    if (object.is_none())
        return list;
    // A text is itself iterable, so "age" would otherwise become the three names a, g and e.
    if (py::isinstance<py::str>(object))
        throw DtypeError(std::string(what) + ": expected a list of names, got one text");
    for (const py::handle &item : object)
        list.append(toQString(py::str(item)));
    return list;
}

// design(participants, subjects, ...): the design matrix and its columns' names.
py::tuple designOf(const py::object &participants, const py::object &subjectsObject, const py::object &formula,
                   const py::object &terms, bool intercept, const py::object &categorical)
{
    const core::ParticipantsTable table = participantsTable(participants);
    const QStringList subjects = textList(subjectsObject, "subjects");
    // Catches both an empty list and None, which textList turns into one.
    if (subjects.isEmpty())
        throw InputError("subjects: name the subjects, one per matrix (participant_id, or a BIDS name such as "
                         "sub-01_task-rest)");
    // With neither given, the columns branch below runs on an empty list of terms.
    if (!formula.is_none() && !terms.is_none())
        throw InputError("formula and columns: give one or the other");
    core::Result<core::DesignRecipe> recipe = core::DesignRecipe();
    if (!formula.is_none()) {
        recipe = core::parseFormula(toQString(py::str(formula)));
        if (!recipe)
            throw InputError("formula: " + toStd(recipe.error().toString()));
    } else {
        recipe = core::termsOf(textList(terms, "columns"));
        if (!recipe)
            throw InputError("columns: " + toStd(recipe.error().toString()));
        // The intercept argument counts only in this branch. With a formula the recipe keeps what
        // parseFormula put there, and the argument is not read.
        recipe.value().intercept = intercept;
    }
    // Added to what the recipe already holds, for a formula as well as for columns, so categorical
    // extends the recipe's own marks and doesn't replace them.
    recipe.value().categorical += textList(categorical, "categorical");
    // A file's faults name the file (FileError); a mapping's are bad input.
    const bool fromFile = py::isinstance<py::str>(participants) || py::hasattr(participants, "__fspath__");
    // Both branches have to leave by an exception, because the code after each use goes straight
    // on to value().
    const auto fail = [&](const core::Error &error) {
        if (fromFile)
            raise(error);
        throw InputError(toStd(error.toString()));
    };
    // Only the columns the recipe reads are asked for, matched to the subjects in the order the
    // caller listed them, so the rows of the design follow subjects and not the table.
    const core::Result<QVector<core::ColumnValues>> values =
        core::participantValues(table, subjects, core::columnsRead(recipe.value()));
    if (!values)
        fail(values.error());
    const core::Result<core::Design> design = core::buildDesign(recipe.value(), values.value(), subjects.size());
    if (!design)
        fail(design.error());
    const Eigen::MatrixXd &matrix = design.value().matrix;
    py::array_t<double> out({py::ssize_t(matrix.rows()), py::ssize_t(matrix.cols())});
    // NumPy's new array is row by row, while Eigen stores a matrix column by column, so the target
    // is mapped as row-major and the assignment puts each value in its place. In a 2 x 3 design
    // the value at (1, 0) is element 1 in Eigen's memory but element 3 in the array.
    Eigen::Map<Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>>(out.mutable_data(), matrix.rows(),
                                                                                      matrix.cols()) = matrix;
    return py::make_tuple(out, toList(design.value().columns));
}

// Subjects of one segment each, nodes named by their index.
QVector<core::GroupSubject> subjectsOf(const std::vector<Eigen::MatrixXf> &matrices, const QStringList &names)
{
    // Labels are counted from the first matrix and shared by all subjects; an empty list of
    // matrices gives none. They are plain index texts because contrastResults turns a node's label
    // back into an integer.
    QStringList labels;
    for (Eigen::Index i = 0; i < (matrices.empty() ? 0 : matrices.front().rows()); ++i)
        labels.append(QString::number(i));
    QVector<core::GroupSubject> subjects;
    for (size_t s = 0; s < matrices.size(); ++s) {
        core::GroupSubject subject;
        // value() returns the fallback for a position past the end, so a missing or short list of
        // names is no error: without names the third subject is called matrices[2].
        subject.name = names.value(int(s), QStringLiteral("matrices[%1]").arg(s));
        subject.nodeLabels = labels;
        subject.segments = QStringList{QStringLiteral("run")};
        subject.matrices = QVector<Eigen::MatrixXf>{matrices[s]};
        subjects.append(subject);
    }
    return subjects;
}

// The core's tests of each contrast as Python values.
py::list contrastResults(const core::GroupStatistics &statistics, int n)
{
    // Contrasts and segments run in parallel: the segment at index c holds the results of the
    // contrast at index c.
    py::list out;
    for (int c = 0; c < statistics.contrasts.size(); ++c) {
        const core::ContrastTest &contrast = statistics.contrasts.at(c);
        const core::SegmentStatistics &segment = statistics.segments.at(c);
        // An edge is listed as one pair and written to both halves, so (0, 2) fills (0, 2) and (2,
        // 0). Cells without an edge test, such as the diagonal, keep the 0 set here, so a 0 there
        // is no p value.
        Eigen::MatrixXf p = Eigen::MatrixXf::Zero(n, n), q = Eigen::MatrixXf::Zero(n, n);
        for (const core::EdgeTest &e : segment.edges) {
            p(e.i, e.j) = p(e.j, e.i) = float(e.p);
            q(e.i, e.j) = q(e.j, e.i) = float(e.q);
        }
        py::list components;
        for (const core::ComponentTest &test : segment.components) {
            const tessela::groupstats::Component &component = test.component;
            py::array_t<int> edges({py::ssize_t(component.edges.size()), py::ssize_t(2)});
            // The unchecked view does no bounds checks; the loop is bounded by the same edge count
            // that sized the array.
            auto e = edges.mutable_unchecked<2>();
            for (size_t k = 0; k < component.edges.size(); ++k) {
                e(k, 0) = component.edges[k].first;
                e(k, 1) = component.edges[k].second;
            }
            // The tuple has no names, so its order is a contract with the Python side: direction,
            // edges, nodes, p, significant, intensity. nbs in stats.cpp builds the same order, and
            // the two should change together. The nodes become a Python list first and an integer
            // array from that.
            components.append(py::make_tuple(component.direction, edges, py::array_t<int>(py::cast(component.nodes)),
                                             component.p, test.significant, component.intensity));
        }
        py::list features;
        // An empty node label becomes None; otherwise the label is the index text set by
        // subjectsOf, so toInt gives back the node's index.
        for (const core::FeatureTest &t : segment.features)
            features.append(py::make_tuple(toStd(t.feature),
                                           t.node.isEmpty() ? py::object(py::none()) : py::object(py::int_(t.node.toInt())),
                                           t.estimate, t.statistic, t.p, t.q, t.significant));
        py::dict result;
        result["name"] = toStd(contrast.contrast.name);
        result["f"] = contrast.contrast.f;
        result["weights"] = toArray(Eigen::MatrixXd(contrast.contrast.weights));
        result["exchange"] = exchangeText(contrast);
        result["degrees_of_freedom"] = py::make_tuple(contrast.effectDegrees, contrast.errorDegrees);
        // The statistics are const here, so this matrix is copied, while the local p and q can be
        // moved.
        result["statistic"] = toArray(Eigen::MatrixXf(segment.statistic));
        result["p"] = toArray(std::move(p));
        result["q"] = toArray(std::move(q));
        result["supra_threshold"] = segment.supraThreshold;
        result["components"] = components;
        result["features"] = features;
        out.append(result);
    }
    return out;
}

// The scalar arguments that model and within have in common, checked and converted, so that both
// read them the same way.
struct TestArguments
{
    core::GroupStatisticsParameters parameters;
    FeatureArguments features;
};

// The component size is set in a second step because it isn't among the arguments of
// statisticsParameters; an unknown size throws here.
TestArguments testArguments(double threshold, long long permutations, long long seed, double alpha, double fdrQ,
                            const std::string &tail, const std::string &size, const std::vector<std::string> &features,
                            double resolution, long long featureSeed, long long randomisations)
{
    TestArguments arguments;
    arguments.parameters = statisticsParameters(threshold, permutations, seed, alpha, fdrQ, tail);
    arguments.parameters.componentSize = sizeNamed(size);
    arguments.features = featureArguments(features, resolution, featureSeed, randomisations);
    return arguments;
}

// Tests contrasts between subjects. It fills a core::ModelTest from the Python arguments, runs it
// without the interpreter lock and hands the result to contrastResults, which gives one dict per
// contrast. Row s of the design, block s and matrix s belong to the same subject.
py::list runModel(const py::object &matricesObject, const py::object &designObject, const py::object &columnsObject,
                  const std::vector<std::pair<std::string, py::object>> &contrasts, const std::string &exchange,
                  const py::object &blocksObject, const py::object &subjectsObject,
                  const std::vector<std::string> &features, double threshold, long long permutations, long long seed,
                  double alpha, double fdrQ, const std::string &tail, const std::string &size, double resolution,
                  long long featureSeed, long long randomisations)
{
    // The options come first, so an unknown size is refused before any matrix is converted.
    const TestArguments arguments = testArguments(threshold, permutations, seed, alpha, fdrQ, tail, size, features,
                                                  resolution, featureSeed, randomisations);
    bool oneD = false;
    core::ModelTest test;
    test.design = doubleMatrix(designObject, "design", false, &oneD);
    if (oneD)
        throw InputError("design: expected a 2-D array (subjects x columns); a single column is design[:, None]");
    test.columns = textList(columnsObject, "columns");
    // Without names the columns are called column 0, column 1 and so on, counted from zero as in
    // the array.
    if (test.columns.isEmpty())
        for (Eigen::Index c = 0; c < test.design.cols(); ++c)
            test.columns.append(QStringLiteral("column %1").arg(c));
    test.contrasts = contrastList(contrasts);
    test.exchange = exchangeNamed(exchange);
    test.blocks = blocksOf(blocksObject, test.design.rows());
    const std::vector<Eigen::MatrixXf> matrices = matrixList(matricesObject, "matrices");
    test.subjects = subjectsOf(matrices, textList(subjectsObject, "subjects"));
    test.features = arguments.features.keys;
    test.featureParameters = arguments.features.parameters;
    test.parameters = arguments.parameters;
    test.threads = threadCount();
    // Starts as an error only because it must exist before the block below. testModel replaces it,
    // and everything it reads from test was converted to C++ values beforehand, so the lock can be
    // released.
    core::Result<core::GroupStatistics> result = core::Error();
    {
        py::gil_scoped_release release;
        result = core::testModel(test);
    }
    if (!result)
        raise(result.error());
    return contrastResults(result.value(), int(matrices.front().rows()));
}

// Tests conditions within participants. The matrices, participants and conditions are parallel
// lists: entry s of each describes one scan, and a participant appears once per matrix. It returns
// the contrasts' results together with the list of subjects the core reports.
py::tuple runWithin(const py::object &matricesObject, const py::object &participantsObject,
                   const py::object &conditionsObject, const py::object &orderObject,
                   const std::vector<std::pair<std::string, py::object>> &contrasts,
                   const std::vector<std::string> &features, double threshold, long long permutations, long long seed,
                   double alpha, double fdrQ, const std::string &tail, const std::string &size, double resolution,
                   long long featureSeed, long long randomisations)
{
    const TestArguments arguments = testArguments(threshold, permutations, seed, alpha, fdrQ, tail, size, features,
                                                  resolution, featureSeed, randomisations);
    const std::vector<Eigen::MatrixXf> matrices = matrixList(matricesObject, "matrices");
    const QStringList participants = textList(participantsObject, "participants");
    const QStringList conditions = textList(conditionsObject, "conditions");
    // The loops below index participants and conditions by the matrix's position, so the lengths
    // have to agree before they run.
    if (participants.size() != int(matrices.size()) || conditions.size() != int(matrices.size()))
        throw InputError("participants and conditions: expected one of each per matrix (" +
                         std::to_string(matrices.size()) + "), got " + std::to_string(participants.size()) + " and " +
                         std::to_string(conditions.size()));
    core::WithinTest test;
    test.factor = core::WithinFactor::Subjects;
    // These are the conditions compared, in the order the caller wants. They aren't gathered from
    // the matrices, so order must name every condition used; the loop below refuses one that it
    // lacks.
    test.conditions = textList(orderObject, "order");
    test.contrasts = contrastList(contrasts);
    for (const QString &condition : conditions)
        if (!test.conditions.contains(condition))
            throw InputError("conditions: " + toStd(condition) + " is none of the conditions compared (" +
                             toStd(test.conditions.join(QStringLiteral(", "))) + ")");
    QStringList names;
    // A participant has several matrices, so the condition is added to tell them apart, as in
    // sub-01 (rest) and sub-01 (task).
    for (int s = 0; s < participants.size(); ++s)
        names.append(QStringLiteral("%1 (%2)").arg(participants.at(s), conditions.at(s)));
    const QVector<core::GroupSubject> results = subjectsOf(matrices, names);
    for (int s = 0; s < results.size(); ++s) {
        core::WithinMember member;
        member.result = results.at(s);
        member.participant = participants.at(s);
        member.condition = conditions.at(s);
        test.members.append(member);
    }
    test.features = arguments.features.keys;
    test.featureParameters = arguments.features.parameters;
    test.parameters = arguments.parameters;
    test.threads = threadCount();
    core::Result<core::GroupStatistics> result = core::Error();
    {
        py::gil_scoped_release release;
        result = core::testWithin(test);
    }
    if (!result)
        raise(result.error());
    py::list out = contrastResults(result.value(), int(matrices.front().rows()));
    // The second item comes from the core's result, not from the names built above.
    return py::make_tuple(out, toList(result.value().subjects));
}

} // namespace

// pybind11 matches py::arg names to the C++ parameters by position, so a reordered parameter has
// to move in both places. The Python name may differ: designOf's terms is called columns. No
// argument has a default here, so the caller must pass every one.
void bindModels(py::module_ &m)
{
    m.def("glm", &fitModel, py::arg("design"), py::arg("values"), py::arg("contrast"), py::arg("permutations"),
          py::arg("seed"), py::arg("exchange"), py::arg("blocks"), py::arg("tail"));
    m.def("design", &designOf, py::arg("participants"), py::arg("subjects"), py::arg("formula"), py::arg("columns"),
          py::arg("intercept"), py::arg("categorical"));
    m.def("model", &runModel, py::arg("matrices"), py::arg("design"), py::arg("columns"), py::arg("contrasts"),
          py::arg("exchange"), py::arg("blocks"), py::arg("subjects"), py::arg("features"), py::arg("threshold"),
          py::arg("permutations"), py::arg("seed"), py::arg("alpha"), py::arg("fdr_q"), py::arg("tail"),
          py::arg("size"), py::arg("resolution"), py::arg("feature_seed"), py::arg("randomisations"));
    m.def("within", &runWithin, py::arg("matrices"), py::arg("participants"), py::arg("conditions"), py::arg("order"),
          py::arg("contrasts"), py::arg("features"), py::arg("threshold"), py::arg("permutations"), py::arg("seed"),
          py::arg("alpha"), py::arg("fdr_q"), py::arg("tail"), py::arg("size"), py::arg("resolution"),
          py::arg("feature_seed"), py::arg("randomisations"));
}

} // namespace pyweft
