// The one table of limits: each choice at and beyond its limits, and the
// words every front end shows for it.

#include "core/pipeline.h"
#include "core/validation.h"

#include <QTest>

#include <cmath>
#include <functional>
#include <limits>

using core::ChoiceField;

// Holds the checks of analysis, feature, group and denoising choices to their limits and to their
// exact words. limits_data() fills a table whose rows carry a check to run later, the reason
// expected and the field blamed; limits() then runs one row at a time. The helpers below start
// from default values and change only what a row is about, so that a refused row has a single
// problem. The remaining tests cover the shared range words, several problems at once, and the
// pipeline's refusal. These declarations let QTest store the field and check columns.
Q_DECLARE_METATYPE(core::ChoiceField)
Q_DECLARE_METATYPE(std::function<QVector<core::ChoiceProblem>()>)

namespace {

using Check = std::function<QVector<core::ChoiceProblem>()>;

// The seeds are the distinct indices 0 to count - 1; a count of 0 leaves the list empty, which the
// table accepts as all regions.
core::AnalysisChoice withSeeds(int count)
{
    core::AnalysisChoice choice;
    for (int s = 0; s < count; ++s)
        choice.seeds.append(s);
    return choice;
}

// The scope is set along with the numbers because the length and step are judged under the
// windows' scope; a row below shows the same kind of bad numbers passing under another scope.
core::AnalysisChoice withWindows(int length, int step)
{
    core::AnalysisChoice choice;
    choice.scope = core::Scope::Windows;
    choice.windows.length = length;
    choice.windows.step = step;
    return choice;
}

core::FeatureChoice withParameters(double resolution, int randomisations)
{
    core::FeatureChoice choice;
    choice.parameters.resolution = resolution;
    choice.parameters.randomisations = randomisations;
    return choice;
}

core::FeatureChoice withDensities(double from, double to, double step)
{
    core::FeatureChoice choice;
    choice.densitySweep = true;
    choice.densities = {from, to, step};
    return choice;
}

// The change edits a default set of parameters in place, through a reference, so a row spells out
// the one value that departs from the defaults.
core::GroupStatisticsParameters group(const std::function<void(core::GroupStatisticsParameters &)> &change)
{
    core::GroupStatisticsParameters parameters;
    change(parameters);
    return parameters;
}

// The options are captured by value: the check runs in limits(), long after this function has
// returned, and a captured reference would dangle by then.
Check denoising(const std::function<void(core::denoise::DenoiseOptions &)> &change)
{
    core::denoise::DenoiseOptions options;
    change(options);
    return [options] { return core::validate(options); };
}

// The overloads of of() pick the matching validate() by the argument's type. Each check keeps its
// own copy, so a variable can be altered and used for the next row: fisher below serves three rows
// with three measures, and the earlier rows keep theirs.
Check of(const core::AnalysisChoice &choice)
{
    return [choice] { return core::validate(choice); };
}

Check of(const core::FeatureChoice &choice)
{
    return [choice] { return core::validate(choice); };
}

Check of(const core::GroupStatisticsParameters &parameters)
{
    return [parameters] { return core::validate(parameters); };
}

} // namespace

class TestValidation : public QObject
{
    Q_OBJECT

private slots:
    // QTest calls this once before limits(), which it then runs for each row. Nothing is validated
    // here; the rows only store what to check.
    void limits_data()
    {
        QTest::addColumn<Check>("check");
        QTest::addColumn<QString>("reason"); // empty: accepted
        QTest::addColumn<ChoiceField>("field");

        // The field given here merely fills the third column: limits() returns on an empty reason
        // before it looks at the field.
        const auto accepted = [](const char *name, const Check &check) {
            QTest::newRow(name) << check << QString() << ChoiceField::Seeds;
        };
        // The count is part of the words, so each refused row fills in its own: 11 seeds gives "11
        // seeds listed; ...".
        const QString seeds = QStringLiteral("%1 seeds listed; list 2 to 10, or leave them out for all regions");
        accepted("no seeds: all regions", of(withSeeds(0)));
        QTest::newRow("one seed") << of(withSeeds(1)) << seeds.arg(1) << ChoiceField::Seeds;
        accepted("two seeds", of(withSeeds(2)));
        accepted("ten seeds", of(withSeeds(10)));
        QTest::newRow("eleven seeds") << of(withSeeds(11)) << seeds.arg(11) << ChoiceField::Seeds;
        // The same eleven seeds are refused in the row above; setting the voxel region is the only
        // difference, so it alone makes them pass.
        core::AnalysisChoice voxels = withSeeds(11);
        voxels.voxelRegion = 0;
        accepted("voxel to voxel reads no seeds", of(voxels));

        core::AnalysisChoice fisher;
        fisher.fisherZ = true;
        accepted("Fisher's z of correlation", of(fisher));
        fisher.measure = core::Measure::PartialCorrelation;
        accepted("Fisher's z of partial correlation", of(fisher));
        fisher.measure = core::Measure::Covariance;
        // A plain literal can be streamed into the QString column, as QTest turns it into a
        // QString.
        QTest::newRow("Fisher's z of covariance")
            << of(fisher) << "applies to correlation and partial_correlation only" << ChoiceField::FisherZ;

        const QString length = QStringLiteral("expected a whole number of volumes from 3 to 10000000");
        const QString step = QStringLiteral("expected a whole number of volumes from 1 to 10000000");
        accepted("shortest window", of(withWindows(3, 1)));
        accepted("longest window and step", of(withWindows(10000000, 10000000)));
        // Each refused row keeps the other number in range: length 2 goes with step 1, and step 0
        // with length 30. Otherwise two problems would come back and limits() would fail on the
        // count.
        QTest::newRow("window of two volumes") << of(withWindows(2, 1)) << length << ChoiceField::WindowLength;
        QTest::newRow("window too long") << of(withWindows(10000001, 1)) << length << ChoiceField::WindowLength;
        QTest::newRow("step 0") << of(withWindows(30, 0)) << step << ChoiceField::WindowStep;
        QTest::newRow("step too long") << of(withWindows(30, 10000001)) << step << ChoiceField::WindowStep;
        // Length 2 and step 0 are both out of range, so this row would bring two problems if the
        // scope were not looked at first.
        core::AnalysisChoice notWindows = withWindows(2, 0);
        notWindows.scope = core::Scope::PerInterval;
        accepted("windows unread without the windows' scope", of(notWindows));

        accepted("feature defaults", of(core::FeatureChoice()));
        const QString resolution = QStringLiteral("expected a modularity resolution above 0, such as 1");
        QTest::newRow("resolution 0") << of(withParameters(0, 100)) << resolution << ChoiceField::Resolution;
        // NaN compares false with everything, so a test written as "resolution <= 0" would let it
        // through. Infinity, in the next row, is above 0 and still has to be refused.
        QTest::newRow("resolution NaN") << of(withParameters(std::nan(""), 100)) << resolution
                                        << ChoiceField::Resolution;
        QTest::newRow("resolution infinite")
            << of(withParameters(std::numeric_limits<double>::infinity(), 100)) << resolution << ChoiceField::Resolution;
        const QString randomisations = QStringLiteral("expected a whole number from 1 to 100000");
        accepted("one randomisation", of(withParameters(1, 1)));
        accepted("most randomisations", of(withParameters(1, 100000)));
        QTest::newRow("no randomisations") << of(withParameters(1, 0)) << randomisations
                                           << ChoiceField::Randomisations;
        QTest::newRow("too many randomisations")
            << of(withParameters(1, 100001)) << randomisations << ChoiceField::Randomisations;
        accepted("densities", of(withDensities(0.05, 0.4, 0.05)));
        QTest::newRow("density from 0")
            << of(withDensities(0, 0.4, 0.05))
            << "densities must satisfy 0 < from <= to <= 1 (fractions of the possible connections: 0.05 is 5 %)"
            << ChoiceField::Densities;
        // A start of 0, an end of 2 and a negative step would each be a bad sweep; with the sweep
        // switched off none of them may be reported.
        core::FeatureChoice unswept = withDensities(0, 2, -1);
        unswept.densitySweep = false;
        accepted("densities unread without a sweep", of(unswept));

        accepted("group defaults", of(core::GroupStatisticsParameters()));
        const QString threshold =
            QStringLiteral("expected a primary threshold above 0 (on |t|, or on F for an F contrast), such as 3");
        QTest::newRow("threshold 0") << of(group([](auto &p) { p.threshold = 0; })) << threshold
                                     << ChoiceField::Threshold;
        QTest::newRow("threshold NaN") << of(group([](auto &p) { p.threshold = std::nan(""); })) << threshold
                                       << ChoiceField::Threshold;
        const QString alpha = QStringLiteral("expected a family-wise error level between 0 and 1, such as 0.05");
        // Both ends of the range are excluded: 0 and 1 themselves are refused, with the same
        // words.
        QTest::newRow("alpha 0") << of(group([](auto &p) { p.alpha = 0; })) << alpha << ChoiceField::Alpha;
        QTest::newRow("alpha 1") << of(group([](auto &p) { p.alpha = 1; })) << alpha << ChoiceField::Alpha;
        QTest::newRow("fdr q 1") << of(group([](auto &p) { p.fdrQ = 1; }))
                                 << "expected a false-discovery level between 0 and 1, such as 0.05"
                                 << ChoiceField::FdrQ;
        const QString permutations =
            QStringLiteral("expected a whole number of permutations from 1 to 10000000, such as 5000");
        accepted("one permutation", of(group([](auto &p) { p.permutations = 1; })));
        accepted("most permutations", of(group([](auto &p) { p.permutations = 10000000; })));
        QTest::newRow("no permutations") << of(group([](auto &p) { p.permutations = 0; })) << permutations
                                         << ChoiceField::Permutations;
        QTest::newRow("too many permutations") << of(group([](auto &p) { p.permutations = 10000001; }))
                                               << permutations << ChoiceField::Permutations;
        // Up to 2^53 a double holds each whole number exactly; 2^53 + 1 is the first it cannot.
        // The shift starts from a qint64 because shifting a 32-bit int by 53 is undefined.
        accepted("largest seed", of(group([](auto &p) { p.seed = qint64(1) << 53; })));
        QTest::newRow("negative seed") << of(group([](auto &p) { p.seed = -1; }))
                                       << "expected a whole number from 0 to 2^53" << ChoiceField::PermutationSeed;
        QTest::newRow("seed beyond 2^53") << of(group([](auto &p) { p.seed = (qint64(1) << 53) + 1; }))
                                          << "expected a whole number from 0 to 2^53" << ChoiceField::PermutationSeed;

        using Options = core::denoise::DenoiseOptions;
        accepted("no denoising", denoising([](Options &) {}));
        accepted("band-pass", denoising([](Options &o) {
            o.highPassHz = 0.01;
            o.lowPassHz = 0.1;
            o.filter = core::denoise::FilterKind::Butterworth;
        }));
        QTest::newRow("negative high-pass") << denoising([](Options &o) { o.highPassHz = -0.01; })
                                            << "expected a cut-off above 0 Hz, such as 0.01" << ChoiceField::HighPass;
        QTest::newRow("low-pass NaN") << denoising([](Options &o) { o.lowPassHz = std::nan(""); })
                                      << "expected a cut-off above 0 Hz, such as 0.1" << ChoiceField::LowPass;
        // The two cut-offs are equal, not reversed, which pins the rule as strictly below. The
        // problem is laid on the high-pass field, though either cut-off could be moved.
        QTest::newRow("band-pass upside down") << denoising([](Options &o) {
            o.highPassHz = 0.1;
            o.lowPassHz = 0.1;
        }) << "a band-pass needs the high-pass cut-off below the low-pass cut-off" << ChoiceField::HighPass;
        QTest::newRow("Butterworth without a cut-off")
            << denoising([](Options &o) { o.filter = core::denoise::FilterKind::Butterworth; })
            << "a Butterworth filter needs a high-pass cut-off, a low-pass cut-off or both" << ChoiceField::Filter;
        accepted("filter order 8", denoising([](Options &o) { o.filterOrder = 8; }));
        QTest::newRow("filter order 0") << denoising([](Options &o) { o.filterOrder = 0; })
                                        << "expected a whole number from 1 to 8" << ChoiceField::FilterOrder;
        accepted("FD threshold 10 mm", denoising([](Options &o) { o.censoring.fdThreshold = 10; }));
        QTest::newRow("FD threshold above 10 mm")
            << denoising([](Options &o) { o.censoring.fdThreshold = 10.5; })
            << "expected a framewise displacement from 0 (none) to 10 mm, such as 0.5" << ChoiceField::FdThreshold;
        QTest::newRow("DVARS threshold negative")
            << denoising([](Options &o) { o.censoring.dvarsThreshold = -1; })
            << "expected a standardised DVARS from 0 (none) to 100, such as 1.5" << ChoiceField::DvarsThreshold;
        // The FD threshold switches censoring on; without it the neighbour counts would be refused
        // for another reason, as the row "neighbours without a threshold" shows. The other three
        // values sit at their upper limits.
        accepted("ten neighbours", denoising([](Options &o) {
            o.censoring.fdThreshold = 0.5;
            o.censoring.before = 10;
            o.censoring.after = 10;
            o.censoring.minSegment = 100;
        }));
        QTest::newRow("eleven neighbours after") << denoising([](Options &o) {
            o.censoring.fdThreshold = 0.5;
            o.censoring.after = 11;
        }) << "expected a whole number of volumes from 0 to 10" << ChoiceField::CensorAfter;
        QTest::newRow("a segment of 101 volumes") << denoising([](Options &o) {
            o.censoring.fdThreshold = 0.5;
            o.censoring.minSegment = 101;
        }) << "expected a whole number of volumes from 0 to 100: the shortest run of kept volumes" << ChoiceField::Scrub;
        // One neighbour is well within 0 to 10, so what is refused here is the missing threshold
        // and not the number.
        QTest::newRow("neighbours without a threshold")
            << denoising([](Options &o) { o.censoring.before = 1; })
            << "applies to censoring only; give an FD threshold or a standardised DVARS threshold too"
            << ChoiceField::CensorBefore;
        // No threshold is set here, yet the share is refused: its range is checked whether or not
        // censoring is on. The head radius below is treated likewise.
        QTest::newRow("censored share 0") << denoising([](Options &o) { o.censoring.maxShare = 0; })
                                          << "expected a share above 0 and at most 1, such as 0.5"
                                          << ChoiceField::MaxCensoredShare;
        QTest::newRow("head radius 201 mm") << denoising([](Options &o) { o.censoring.headRadiusMm = 201; })
                                            << "expected a radius above 0 and at most 200 mm, such as 50"
                                            << ChoiceField::HeadRadius;
        accepted("1000 CompCor components", denoising([](Options &o) {
            o.strategy.compcor = core::denoise::CompCor::Anat;
            o.strategy.compcorCount = 1000;
        }));
        // CompCor is chosen so that the count itself is judged; without it even a count of 5 is
        // refused, with other words, as the next row shows.
        QTest::newRow("1001 CompCor components") << denoising([](Options &o) {
            o.strategy.compcor = core::denoise::CompCor::Anat;
            o.strategy.compcorCount = 1001;
        }) << "expected a whole number of components from 1 to 1000, \"all\" or \"50%\"" << ChoiceField::CompCorCount;
        QTest::newRow("a count without CompCor") << denoising([](Options &o) { o.strategy.compcorCount = 5; })
                                                 << "applies to CompCor only; choose CompCor components too"
                                                 << ChoiceField::CompCorCount;

        // Names and sizes are matched by position: {"a", "b"} with {1, 3} blames "a", and {2, 0}
        // blames "b". The two rows also hold the wording to "1 subject" and "0 subjects".
        const auto groups = [](const QStringList &names, const QVector<int> &sizes) -> Check {
            return [names, sizes] { return core::validateGroups(names, sizes); };
        };
        accepted("two groups of two", groups({"a", "b"}, {2, 2}));
        QTest::newRow("a group of one") << groups({"a", "b"}, {1, 3})
                                        << "group \"a\" has 1 subject; each group needs at least two"
                                        << ChoiceField::Groups;
        QTest::newRow("an empty group") << groups({"a", "b"}, {2, 0})
                                        << "group \"b\" has 0 subjects; each group needs at least two"
                                        << ChoiceField::Groups;
        // Each group has two subjects, enough on its own, so only the number of groups is at
        // fault.
        QTest::newRow("three groups") << groups({"a", "b", "c"}, {2, 2, 2})
                                      << "3 groups (a, b, c); the two-sample tests compare exactly two groups"
                                      << ChoiceField::Groups;
        QTest::newRow("one group") << groups({"a"}, {4})
                                   << "1 group (a); the two-sample tests compare exactly two groups"
                                   << ChoiceField::Groups;

        // The arguments are subjects, columns and contrasts, in that order. The numbers are
        // captured by copy, since the check outlives this call.
        const auto model = [](int subjects, int columns, int contrasts) -> Check {
            return [=] { return core::validateModel(subjects, columns, contrasts); };
        };
        accepted("a column fewer than subjects", model(3, 2, 1));
        accepted("the most columns and contrasts", model(2000, 1000, 100));
        // Three columns for three subjects would leave 3 - 3 = 0 degrees of freedom for the
        // residuals, so equality is refused too; the accepted row above has one column fewer.
        QTest::newRow("as many columns as subjects")
            << model(3, 3, 1) << "the design has 3 columns for 3 subjects; a fit needs more subjects than columns"
            << ChoiceField::Design;
        // With 5000 subjects the columns are still fewer than the subjects, so 1001 breaks the
        // limit of 1000 columns and nothing else.
        QTest::newRow("too many columns") << model(5000, 1001, 1) << "the design has 1001 columns; a design has 1 to 1000"
                                          << ChoiceField::Design;
        QTest::newRow("no contrast") << model(10, 2, 0) << "0 contrasts; expected 1 to 100 contrasts"
                                     << ChoiceField::Contrasts;
        // The last argument of validateWithin() stays at 1, so these rows vary the conditions and
        // participants alone.
        const auto within = [](int conditions, int participants) -> Check {
            return [=] { return core::validateWithin(conditions, participants, 1); };
        };
        accepted("two conditions of two participants", within(2, 2));
        QTest::newRow("one condition")
            << within(1, 10)
            << "1 condition and 10 participants; expected at least 2 conditions and 2 participants with results of each"
            << ChoiceField::Conditions;
        QTest::newRow("one participant")
            << within(3, 1)
            << "3 conditions and 1 participant; expected at least 2 conditions and 2 participants with results of each"
            << ChoiceField::Conditions;
    }

    // An accepted row must bring no problem at all; a refused one must bring exactly one, with the
    // very words and field of the table.
    void limits()
    {
        QFETCH(Check, check);
        QFETCH(QString, reason);
        QFETCH(ChoiceField, field);
        const QVector<core::ChoiceProblem> problems = check();
        if (reason.isEmpty()) {
            // If the row fails, the message is the first unexpected reason. value(0) gives a
            // default problem when the list is empty, where first() would not be allowed.
            QVERIFY2(problems.isEmpty(), qPrintable(problems.value(0).reason));
            return;
        }
        // The size is compared first because first() needs a non-empty list; a failed QCOMPARE
        // returns from the test before the lines below are reached.
        QCOMPARE(problems.size(), 1);
        QCOMPARE(problems.first().reason, reason);
        QCOMPARE(int(problems.first().field), int(field));
    }

    // A value of the wrong type gets the words of the range it misses.
    void rangeWordsServeWrongTypesToo()
    {
        // expectation() gives the words for a field without a choice to check, and they must equal
        // the reason validate() gives for a number out of range, so the two cannot drift apart.
        QCOMPARE(core::expectation(ChoiceField::Randomisations),
                 core::validate(withParameters(1, 0)).value(0).reason);
        QCOMPARE(core::expectation(ChoiceField::WindowLength), core::validate(withWindows(1, 1)).value(0).reason);
        // No range check is compared here, so the words are spelled out; the upper limit is 2^32 -
        // 1, the largest unsigned 32-bit number.
        QCOMPARE(core::expectation(ChoiceField::FeatureSeed),
                 QStringLiteral("expected a whole number from 0 to 4294967295"));
    }

    // Four settings are wrong at once: one seed, Fisher's z with a measure it does not apply to, a
    // window of 2 volumes and a step of 0. All four must be reported, not just the first found.
    void problemsAreListedTogether()
    {
        core::AnalysisChoice choice = withWindows(2, 0);
        choice.seeds = {0};
        choice.fisherZ = true;
        choice.measure = core::Measure::Tangent;
        QVector<int> fields;
        for (const core::ChoiceProblem &problem : core::validate(choice))
            fields.append(int(problem.field));
        // The order counts as well as the content. Seeds come first although the windows were set
        // first here, and firstProblem() below depends on that order for what it shows.
        QCOMPARE(fields, (QVector<int>{int(ChoiceField::Seeds), int(ChoiceField::FisherZ),
                                       int(ChoiceField::WindowLength), int(ChoiceField::WindowStep)}));
        // firstProblem() makes an error of the first entry alone, with the field's label in front
        // and a full stop at the end. From an empty list it makes an error that is not set.
        QCOMPARE(core::firstProblem(core::validate(choice)).reason,
                 QStringLiteral("Seeds: 1 seeds listed; list 2 to 10, or leave them out for all regions."));
        QVERIFY(!core::firstProblem({}).isSet());
    }

    // Every front end that runs the pipeline is held to the limits, before any data is read.
    void pipelineRefusesAChoiceOutOfItsLimits()
    {
        core::SubjectData subject;
        subject.name = QStringLiteral("s1");
        subject.regionsFile = QStringLiteral("regions.voi");
        // Twelve regions are more than the eleven seeds tried below, whose indices run from 0 to
        // 10. Each seed therefore names an existing region, and the refusal can only come from the
        // count.
        for (int r = 0; r < 12; ++r) {
            subject.regionNames.append(QStringLiteral("R%1").arg(r));
            subject.timeCourses.append(Eigen::MatrixXf::Random(1, 40));
        }
        // The step of 5 is within its limits, so the length of 2 is the one fault. Changing it to
        // 10 further down is enough for prepare() to succeed, as such windows fit in the 40
        // volumes.
        core::AnalysisChoice choice = withWindows(2, 5);
        const core::Result<core::MeasureInput> refused = core::Pipeline(subject, choice).prepare();
        QVERIFY(!refused);
        QCOMPARE(refused.error().reason,
                 QStringLiteral("Window length: expected a whole number of volumes from 3 to 10000000. Aborting."));
        // The fault lies in the choice, so the error names no file, even though the subject has a
        // regions file.
        QVERIFY(refused.error().file.isEmpty());
        choice.windows.length = 10;
        QVERIFY(core::Pipeline(subject, choice).prepare());
        QVERIFY(!core::Pipeline(subject, withSeeds(11)).prepare());
        QVERIFY(core::Pipeline(subject, withSeeds(10)).prepare());
    }
};

QTEST_APPLESS_MAIN(TestValidation)
#include "tst_validation.moc"
