/*
 * Runs the tessela command-line tool as a separate process and checks its exit code, standard
 * output and standard error byte for byte. The input files are made once in a temporary folder,
 * which is also the tool's working directory, so arguments and messages carry bare file names.
 * Table rows pair arguments with the expected output or error. Other tests take their expected
 * values from the library itself, called in this process on the same graph, so that tool and
 * library must agree. The last test runs the tool under a terminal to see its progress line.
 */
#include <tessela/csv.h>
#include <tessela/features.h>

#include <QDir>

#include <algorithm>
#include <tuple>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <sys/sysmacros.h>

// Runs the built command-line tool on small files written here.
class TestTesselaCli : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this slot once before the others. A slot ending in _data fills the table for
    // the slot of the same name, which then runs once per row.
    void initTestCase();
    void results_data();
    void results();
    void inputErrors_data();
    void inputErrors();
    void help();
    void everyFeatureOfTheTable();
    void parameters_data();
    void parameters();
    void richClubWithoutEdges();
    void progressOnATerminal_data();
    void progressOnATerminal();

private:
    // Shared by all the tests and removed with this object. Files added by a later test need names
    // of their own, as two.csv, none.csv and ring.csv have.
    QTemporaryDir dir;
    void write(const QString &name, const QByteArray &content);
    QProcess *run(const QStringList &args);
};

// QVERIFY returns from this helper only: when the file cannot be opened the test is marked as
// failed, but the caller carries on.
void TestTesselaCli::write(const QString &name, const QByteArray &content)
{
    QFile file(dir.filePath(name));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// Returns after the tool has ended, so callers can read its whole output and its exit code at
// once. The process is a child of the test object, which deletes it; callers must not.
QProcess *TestTesselaCli::run(const QStringList &args)
{
    auto *process = new QProcess(this);
    process->setWorkingDirectory(dir.path());
    // TESSELA_CLI has to be a string literal, since QStringLiteral takes nothing else. The
    // arguments go to the tool as they are, without a shell, so they need no quoting.
    process->start(QStringLiteral(TESSELA_CLI), args);
    // After 60 seconds, or if the tool does not start, there is only a warning here; it is left to
    // the caller's comparisons to fail the test.
    if (!process->waitForFinished(60000))
        qWarning("tessela did not finish");
    return process;
}

void TestTesselaCli::initTestCase()
{
    QVERIFY(dir.isValid());
    // Triangle 0-1 (1), 1-2 (2), 0-2 (4) with a tail 0-3 (1).
    write("g.csv", "0,1,4,1\n1,0,2,0\n4,2,0,0\n1,0,0,0\n");
    // The matrix of g.csv again under two awkward names, one that is also a function and one that
    // looks like an option, so the same results are expected from them.
    write("module", "0,1,4,1\n1,0,2,0\n4,2,0,0\n1,0,0,0\n");
    write("-g.csv", "0,1,4,1\n1,0,2,0\n4,2,0,0\n1,0,0,0\n");
    // Blanks around the cells and Windows line ends, both of which the reader must accept.
    write("blanks.csv", " 0 , 1 \r\n 1 , 0 \r\n");
    write("swap.csv", "0,1\n1,0\n");
    write("zero.csv", "0,0\n0,0\n");
    write("text.csv", "0,1\n1,zero\n");
    write("ragged.csv", "0,1,2\n1,0,2\n1,0\n");
    write("wide.csv", "0,1,2\n1,0,2\n");
    write("empty.csv", "");
    // Not empty as a file, yet without a value: one bare line end, then a line with just a blank
    // and a carriage return.
    write("blank.csv", "\n \r\n");
    write("signs.csv", "0,+-1\n+-1,0\n");
    QVERIFY(QDir(dir.path()).mkdir("folder.csv"));
    // Special files made here, never the machine's own: a pipe, a device of
    // /dev/zero's numbers, and a link to that device.
    QCOMPARE(::mkfifo(QFile::encodeName(dir.filePath("pipe.csv")).constData(), 0600), 0);
    // On Linux making a character device needs the CAP_MKNOD privilege. Without it mknod gives -1,
    // this check fails, and Qt Test runs none of the test functions.
    QCOMPARE(::mknod(QFile::encodeName(dir.filePath("device.csv")).constData(), S_IFCHR | 0600, makedev(1, 5)), 0);
    QVERIFY(QFile::link(dir.filePath("device.csv"), dir.filePath("link.csv")));
    // Sparse: its size costs no disk.
    write("huge.csv", "");
    // 5,000,000,000 bytes is what the message shows as 5.0 GB, above the limit of 4.0 GB. The
    // number does not fit in 32 bits, hence qint64.
    QVERIFY(QFile::resize(dir.filePath("huge.csv"), qint64(5000000000)));
}

void TestTesselaCli::results_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("output");

    // Node 0 is joined to 1, 2 and 3, which gives degree 3 and strength 1 + 4 + 1 = 6. Results per
    // node come one to a line, in node order.
    QTest::newRow("degree") << QStringList{"degree", "g.csv"} << QByteArray("3\n2\n2\n1\n");
    QTest::newRow("strength") << QStringList{"strength", "g.csv"} << QByteArray("6\n3\n6\n1\n");
    QTest::newRow("blanks around cells") << QStringList{"degree", "blanks.csv"} << QByteArray("1\n1\n");
    QTest::newRow("global efficiency") << QStringList{"global_efficiency", "swap.csv"} << QByteArray("1\n");
    QTest::newRow("treatment") << QStringList{"treatment", "blanks.csv"} << QByteArray("0,1\n1,0\n");
    // The tree keeps the strong edges: 4 (0-2), 2 (1-2) and 1 (0-3). Edge 0-1 is the weakest of
    // the triangle and drops out. The membership row has the same edges as ones.
    QTest::newRow("mst") << QStringList{"mst", "g.csv"} << QByteArray("0,0,4,1\n0,0,2,0\n4,2,0,0\n1,0,0,0\n");
    QTest::newRow("mst membership") << QStringList{"mst_membership", "g.csv"}
                                    << QByteArray("0,0,1,1\n0,0,1,0\n1,1,0,0\n1,0,0,0\n");
    // g.csv: the triangle and its tail make one module; its strengths 6, 3, 6, 1 inside.
    QTest::newRow("module") << QStringList{"module", "g.csv"} << QByteArray("1\n1\n1\n1\n");
    // All four nodes share 4 edges out of 6 pairs, 0.6666667; the three nodes of degree above 1
    // share 3 out of 3, which is 1. Only node 0 has a degree above 2, so there is no third line.
    QTest::newRow("rich club") << QStringList{"rich_club", "g.csv"} << QByteArray("0.6666667\n1\n");
    QTest::newRow("characteristic path length") << QStringList{"characteristic_path_length", "swap.csv"}
                                                << QByteArray("1\n");
    // A file may be named like a function, or begin with a dash after "--".
    QTest::newRow("a file named like a function") << QStringList{"degree", "module"} << QByteArray("3\n2\n2\n1\n");
    // What follows "--" is taken as a file, so the leading dash does not make it an unknown
    // option.
    QTest::newRow("a file after --") << QStringList{"strength", "--", "-g.csv"} << QByteArray("6\n3\n6\n1\n");
    QTest::newRow("options after the file") << QStringList{"module", "g.csv", "--seed=4", "--resolution=1"}
                                            << QByteArray("1\n1\n1\n1\n");
    // The eigenvalues of swap.csv are 1 and -1, those of zero.csv are 0 and 0: the distance is the
    // square root of 1 + 1. The third argument is the size to pad to.
    QTest::newRow("spectral euclidean") << QStringList{"spectral_euclidean", "swap.csv", "zero.csv", "3"}
                                        << QByteArray("1.4142135\n");
    // Padding adds only zero eigenvalues: the largest padding answers at once
    // (it took a minute when the padded matrices were decomposed).
    QTest::newRow("spectral euclidean, largest padding")
        << QStringList{"spectral_euclidean", "swap.csv", "zero.csv", "4096"} << QByteArray("1.4142135\n");
}

void TestTesselaCli::results()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, output);
    QProcess *p = run(args);
    // Standard error comes first, so that if the tool refuses the input the failure shows its
    // message and not merely missing output.
    QCOMPARE(p->readAllStandardError(), QByteArray());
    QCOMPARE(p->readAllStandardOutput(), output);
    QCOMPARE(p->exitStatus(), QProcess::NormalExit);
    QCOMPARE(p->exitCode(), 0);
}

// The messages are the tool's exact wording without the final line end, which inputErrors() adds.
// A change of wording in the tool needs the same change here.
void TestTesselaCli::inputErrors_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");

    QTest::newRow("missing file") << QStringList{"degree", "absent.csv"} << "tessela: absent.csv: no such file (a matrix file)";
    // Lines and columns are counted from 1: the word stands in the second cell of the second line.
    QTest::newRow("non-numeric cell") << QStringList{"strength", "text.csv"}
                                      << "tessela: text.csv:2: non-numeric cell 'zero' in column 2";
    QTest::newRow("ragged rows") << QStringList{"degree", "ragged.csv"}
                                 << "tessela: ragged.csv:3: row has 2 values, line 1 has 3";
    QTest::newRow("not square") << QStringList{"mst", "wide.csv"} << "tessela: wide.csv: matrix is 2 x 3, not square";
    QTest::newRow("unknown function") << QStringList{"betweenness", "g.csv"}
                                      << "tessela: unknown function 'betweenness' (see tessela --help)";
    // The first matrix is good here, so the message must name the second one.
    QTest::newRow("second matrix bad") << QStringList{"spectral_euclidean", "swap.csv", "absent.csv", "2"}
                                       << "tessela: absent.csv: no such file (a matrix file)";
    QTest::newRow("padding not a number") << QStringList{"spectral_euclidean", "swap.csv", "zero.csv", "two"}
                                          << "tessela: padding size 'two': expected a whole number from 0 to 4096";
    // The limit itself, 4096, is accepted; results_data() has a row for it.
    QTest::newRow("padding too large") << QStringList{"spectral_euclidean", "swap.csv", "zero.csv", "100000"}
                                       << "tessela: padding size '100000': expected a whole number from 0 to 4096";
    QTest::newRow("padding missing") << QStringList{"spectral_euclidean", "swap.csv", "zero.csv"}
                                     << "tessela: spectral_euclidean takes A.csv B.csv M (see tessela --help)";
    QTest::newRow("folder") << QStringList{"degree", "folder.csv"} << "tessela: folder.csv: is a folder, not a file (a matrix file)";
    // A pipe waited for a writer forever; a device filled the memory and aborted.
    QTest::newRow("named pipe") << QStringList{"degree", "pipe.csv"}
                                << "tessela: pipe.csv: not a regular file but a named pipe (a matrix file)";
    QTest::newRow("device") << QStringList{"strength", "device.csv"}
                            << "tessela: device.csv: not a regular file but a character device (a matrix file)";
    // The check must look through the link to what it points at, while the message keeps the name
    // that was given.
    QTest::newRow("second matrix a link to a device") << QStringList{"spectral_euclidean", "swap.csv", "link.csv", "2"}
                                                      << "tessela: link.csv: not a regular file but a character device (a matrix file)";
    QTest::newRow("larger than a matrix file may be") << QStringList{"degree", "huge.csv"}
                                                      << "tessela: huge.csv: is 5.0 GB; a matrix file may be at most 4.0 GB";
    QTest::newRow("empty file") << QStringList{"global_efficiency", "empty.csv"} << "tessela: empty.csv: no values";
    QTest::newRow("only blank lines") << QStringList{"degree", "blank.csv"} << "tessela: blank.csv: no values";
    QTest::newRow("second matrix empty") << QStringList{"spectral_euclidean", "swap.csv", "empty.csv", "2"}
                                         << "tessela: empty.csv: no values";
    QTest::newRow("sign read twice") << QStringList{"strength", "signs.csv"}
                                     << "tessela: signs.csv:1: non-numeric cell '+-1' in column 2";
    QTest::newRow("no arguments") << QStringList{} << "tessela: no function given (see tessela --help)";
    QTest::newRow("missing matrix") << QStringList{"degree"} << "tessela: degree takes one matrix file (see tessela --help)";
    QTest::newRow("unknown option") << QStringList{"--gamma=2", "module", "g.csv"}
                                    << "tessela: unknown option '--gamma' (see tessela --help)";
    // --seed is an option the tool knows, but degree has no use for it. That is refused with a
    // message of its own, different from the one for an unknown option such as --gamma.
    QTest::newRow("option the function does not read")
        << QStringList{"degree", "--seed=3", "g.csv"} << "tessela: degree reads no --seed";
    QTest::newRow("option the feature does not read")
        << QStringList{"module", "--randomisations=5", "g.csv"}
        << "tessela: module reads no --randomisations (it reads --resolution, --seed)";
    QTest::newRow("resolution not positive") << QStringList{"--resolution=0", "module", "g.csv"}
                                             << "tessela: --resolution '0': expected a modularity resolution above 0, such as 1";
    // An option without "=" is reported like one with an empty value.
    QTest::newRow("resolution without value") << QStringList{"--resolution", "module", "g.csv"}
                                              << "tessela: --resolution '': expected a modularity resolution above 0, such as 1";
    // The upper bound is 2^32 - 1, the largest 32-bit unsigned number. A negative seed must be
    // refused and not wrap round to it.
    QTest::newRow("seed negative") << QStringList{"--seed=-1", "module", "g.csv"}
                                   << "tessela: --seed '-1': expected a whole number from 0 to 4294967295";
    QTest::newRow("two matrices for one") << QStringList{"degree", "g.csv", "g.csv"}
                                          << "tessela: degree takes one matrix file (see tessela --help)";
    QTest::newRow("unknown short option") << QStringList{"-x", "degree", "g.csv"}
                                          << "tessela: unknown option '-x' (see tessela --help)";
    QTest::newRow("an option the distance does not read") << QStringList{"--seed=1", "spectral_euclidean", "swap.csv",
                                                                         "zero.csv", "2"}
                                                          << "tessela: spectral_euclidean reads no --seed";
    // The last one used to win.
    QTest::newRow("option given twice") << QStringList{"--seed=1", "module", "g.csv", "--seed=2"}
                                        << "tessela: --seed is given more than once; give it once";
    QTest::newRow("no randomisations") << QStringList{"--randomisations=0", "small_world", "g.csv"}
                                       << "tessela: --randomisations '0': expected a whole number from 1 to 100000";
}

void TestTesselaCli::inputErrors()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    QProcess *p = run(args);
    // Nothing may reach standard output on an error, so a script that reads the results never
    // takes a message for a value.
    QCOMPARE(p->readAllStandardOutput(), QByteArray());
    QCOMPARE(QString::fromUtf8(p->readAllStandardError()), message + "\n");
    QCOMPARE(p->exitStatus(), QProcess::NormalExit);
    // Exit code 2 is expected for bad files and bad arguments alike.
    QCOMPARE(p->exitCode(), 2);
}

void TestTesselaCli::help()
{
    QProcess *p = run({"--help"});
    QCOMPARE(p->exitCode(), 0);
    QCOMPARE(p->readAllStandardError(), QByteArray());
    const QByteArray text = p->readAllStandardOutput();
    QVERIFY2(text.startsWith("usage: tessela [OPTION=VALUE ...] FUNCTION MATRIX.csv\n"), text.constData());
    // A list kept by hand, so a function that vanishes from the help is noticed even if it has
    // left the feature table too. everyFeatureOfTheTable() could not see that.
    for (const char *name : {"degree", "strength", "clustering_coeff", "local_efficiency", "nodal_global_efficiency",
                             "eigenvector_centrality", "global_efficiency", "treatment", "mst", "mst_membership",
                             "spectral_euclidean", "module", "module_leiden", "modularity",
                             "participation_coefficient", "within_module_degree_z", "rich_club", "rich_club_weighted",
                             "characteristic_path_length", "small_world", "randomised"})
        QVERIFY2(text.contains(name), name);

    // After a function, its own: what it takes and the options it reads.
    p = run({"module", "--help"});
    QCOMPARE(p->exitCode(), 0);
    const QByteArray module = p->readAllStandardOutput();
    QVERIFY2(module.startsWith("usage: tessela module MATRIX.csv [--resolution=R] [--seed=S]\n"), module.constData());
    // The usage line also holds "--seed=S", in brackets. The line end and two blanks in front
    // match only the line that describes the option.
    QVERIFY2(module.contains("\n  --seed=S ") && !module.contains("--randomisations"), module.constData());
}

// The tool's help and dispatch come from the library's feature table: each
// feature is listed with its summary and gives what its function gives.
void TestTesselaCli::everyFeatureOfTheTable()
{
    const QByteArray help = run({"--help"})->readAllStandardOutput();
    Eigen::MatrixXf g(4, 4);
    // Filled row by row and the same as g.csv. The two must stay equal, as the library works on
    // this matrix and the tool on the file.
    g << 0, 1, 4, 1, 1, 0, 2, 0, 4, 2, 0, 0, 1, 0, 0, 0;
    // An empty table would let the loop pass without checking anything.
    QVERIFY(!tessela::features().empty());
    for (const tessela::Feature &feature : tessela::features()) {
        // The blank after the name keeps a longer name from standing in for it: "module_leiden"
        // does not count as "module".
        QVERIFY2(help.contains(QByteArray(feature.name) + ' ') && help.contains(feature.summary), feature.name);
        const Eigen::VectorXf expected = feature(g);
        // The kind fixes the size of the result. A global feature gives one value if it names
        // none, otherwise one per name; the number of levels depends on the graph, so there only
        // an empty result is wrong.
        switch (feature.kind) {
        case tessela::FeatureKind::PerNode: QCOMPARE(expected.size(), g.rows()); break;
        case tessela::FeatureKind::Global:
            QCOMPARE(expected.size(), Eigen::Index(std::max<std::size_t>(1, feature.valueNames.size())));
            break;
        case tessela::FeatureKind::PerLevel: QVERIFY(expected.size() > 0); break;
        }
        for (const char *value : feature.valueNames)
            QVERIFY2(help.contains(value), value);
        // The definition may be null, and then there is nothing to look for.
        if (feature.definition)
            QVERIFY2(help.contains(feature.definition), feature.name);
        QProcess *p = run({QString::fromLatin1(feature.name), "g.csv"});
        QCOMPARE(p->exitCode(), 0);
        // A feature of the graph is one row, the others a column.
        const Eigen::MatrixXf shaped = feature.kind == tessela::FeatureKind::Global ? Eigen::MatrixXf(expected.transpose())
                                                                                  : Eigen::MatrixXf(expected);
        QCOMPARE(p->readAllStandardOutput().toStdString(), tessela::csv::format(shaped));
        // Compares addresses: the lookup by key must return the entry of the table itself, not a
        // copy, and no two entries may share a key.
        QCOMPARE(tessela::findFeature(feature.key), &feature);
    }
}

// The options reach the feature: the tool's output is the library's with the
// same parameters, and a changed parameter changes what a feature that reads it gives.
void TestTesselaCli::parameters_data()
{
    // The last three columns repeat what the options say, with 1.0, 0 and 100 for those not given.
    // The column types are strict: Qt Test does not take a plain 0 for an unsigned column, hence
    // 0u.
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("feature");
    QTest::addColumn<double>("resolution");
    QTest::addColumn<unsigned>("seed");
    QTest::addColumn<int>("randomisations");

    QTest::newRow("modules at a high resolution") << QStringList{"--resolution=3"} << "module" << 3.0 << 0u << 100;
    QTest::newRow("modularity at a low resolution") << QStringList{"--resolution=0.5"} << "modularity" << 0.5 << 0u << 100;
    QTest::newRow("small world, few randomisations, seeded")
        << QStringList{"--randomisations=7", "--seed=11"} << "small_world" << 1.0 << 11u << 7;
    QTest::newRow("normalised rich club, few randomisations, seeded")
        << QStringList{"--seed=11", "--randomisations=3"} << "rich_club_normalised" << 1.0 << 11u << 3;
}

void TestTesselaCli::parameters()
{
    QFETCH(QStringList, options);
    QFETCH(QString, feature);
    QFETCH(double, resolution);
    QFETCH(unsigned, seed);
    QFETCH(int, randomisations);
    // Two triangles joined by one weak edge: a resolution decides whether they split further.
    Eigen::MatrixXf g = Eigen::MatrixXf::Zero(6, 6);
    // Only the first entry spells out the tuple; the others take its type, so their weights need
    // the f as well.
    for (const auto &[i, j, w] : {std::tuple{0, 1, 1.0f}, {0, 2, 1.0f}, {1, 2, 1.0f}, {3, 4, 1.0f}, {3, 5, 1.0f},
                                  {4, 5, 1.0f}, {2, 3, 0.2f}})
        g(i, j) = g(j, i) = w;
    write("two.csv", QByteArray::fromStdString(tessela::csv::format(g)));

    tessela::FeatureParameters p;
    p.resolution = resolution;
    p.seed = seed;
    p.randomisations = randomisations;
    const tessela::Feature *f = tessela::findFeature(feature.toStdString());
    // A null result would be dereferenced in the next step, so the test stops here if the name is
    // unknown.
    QVERIFY(f);
    const Eigen::VectorXf expected = f->compute(g, p);
    // If the defaults gave the same values, a tool that ignored its options would pass the
    // comparison below. A new row must therefore use a parameter that matters on this graph.
    QVERIFY2(!expected.isApprox(f->compute(g, {})), "the parameters change nothing on this graph");
    QProcess *process = run(options + QStringList{feature, "two.csv"});
    QCOMPARE(process->readAllStandardError(), QByteArray());
    const Eigen::MatrixXf shaped = f->kind == tessela::FeatureKind::Global ? Eigen::MatrixXf(expected.transpose())
                                                                          : Eigen::MatrixXf(expected);
    QCOMPARE(process->readAllStandardOutput().toStdString(), tessela::csv::format(shaped));
}

// No degree level has two nodes above it: an empty answer that says why, not a fault.
void TestTesselaCli::richClubWithoutEdges()
{
    // All three degrees are 0, so not even level 0 has a node above it.
    write("none.csv", "0,0,0\n0,0,0\n0,0,0\n");
    for (const QString &name : {QStringLiteral("rich_club"), QStringLiteral("rich_club_weighted")}) {
        QProcess *p = run({name, "none.csv"});
        QCOMPARE(p->exitStatus(), QProcess::NormalExit);
        // Having no result is not an error: the exit code is 0 and standard output is empty, with
        // the reason on standard error alone.
        QCOMPARE(p->exitCode(), 0);
        QCOMPARE(p->readAllStandardOutput(), QByteArray());
        QVERIFY(QString::fromUtf8(p->readAllStandardError()).startsWith("tessela: " + name + ": no degree level"));
    }
}

void TestTesselaCli::progressOnATerminal_data()
{
    // Each function named here has to accept --randomisations, which the test passes to all of
    // them.
    QTest::addColumn<QString>("function");
    QTest::newRow("small world") << "small_world";
    QTest::newRow("normalised rich club") << "rich_club_normalised";
    QTest::newRow("normalised weighted rich club") << "rich_club_weighted_normalised";
}

// small_world on a large graph worked for half a minute without a word. On
// a terminal the randomising features now redraw one progress line on
// standard error and erase it at the end; `script` gives the tool a terminal,
// its standard output goes to a file. Without a terminal nothing is added.
void TestTesselaCli::progressOnATerminal()
{
    QFETCH(QString, function);
    // A ring of 30 nodes, each joined to its 3 nearest on either side.
    Eigen::MatrixXf ring = Eigen::MatrixXf::Zero(30, 30);
    // The remainder closes the ring: node 29 with step 2 is joined to node 1. Steps 1, 2 and 3
    // weigh 0.6, 0.7 and 0.8, and each of the 90 edges is set once in both directions.
    for (int i = 0; i < 30; ++i)
        for (int step = 1; step <= 3; ++step)
            ring(i, (i + step) % 30) = ring((i + step) % 30, i) = 0.5f + 0.1f * float(step);
    write("ring.csv", QByteArray::fromStdString(tessela::csv::format(ring)));
    // Joined with blanks into a shell command below, so no argument may contain a blank or a
    // character special to the shell.
    const QStringList args{"--randomisations=40", function, "ring.csv"};

    // Here standard error is a pipe, so it must stay empty. The output is kept as the reference
    // for the run on a terminal.
    QProcess *plain = run(args);
    QCOMPARE(plain->exitCode(), 0);
    QCOMPARE(plain->readAllStandardError(), QByteArray());
    const QByteArray results = plain->readAllStandardOutput();
    QVERIFY(!results.isEmpty());

    QProcess shell;
    shell.setWorkingDirectory(dir.path());
    // For script, -q drops its own messages, -e passes on the exit code of the command, which is
    // checked below, and -c gives the command. The redirection stands inside the command, so only
    // the tool's standard error reaches the terminal. The recording goes to the temporary folder
    // too.
    shell.start(QStringLiteral("script"),
                {QStringLiteral("-qec"), QStringLiteral("'%1' %2 > results.txt").arg(TESSELA_CLI, args.join(' ')),
                 dir.filePath(QStringLiteral("typescript"))});
    QVERIFY(shell.waitForFinished(60000));
    QCOMPARE(shell.exitCode(), 0);
    const QByteArray shown = shell.readAllStandardOutput();
    // "\r\033[K" moves to the start of the line and clears it, so the output must begin with a
    // clean line and end with the bar erased. The count is padded to the width of the total, hence
    // two blanks before 0/40 and one before 40/40. No time left can be given before the first
    // randomisation is done.
    QVERIFY2(shown.startsWith("\r\033[K[") && shown.contains("]  0/40 randomisations, 00:00 elapsed, --:-- left")
                 && shown.contains("] 40/40 randomisations, ") && shown.endsWith("\r\033[K"),
             shown.constData());
    QFile written(dir.filePath("results.txt"));
    QVERIFY(written.open(QIODevice::ReadOnly));
    // Showing progress must not change the results: both runs have the same arguments and so must
    // write the same bytes.
    QCOMPARE(written.readAll(), results);
}

// QProcess needs an application object, which this macro creates without asking for a display.
QTEST_GUILESS_MAIN(TestTesselaCli)
#include "tst_tessela_cli.moc"
