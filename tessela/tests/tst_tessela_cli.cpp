#include <tessela/csv.h>
#include <tessela/features.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// Runs the built command-line tool on small files written here.
class TestTesselaCli : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void results_data();
    void results();
    void inputErrors_data();
    void inputErrors();
    void help();
    void everyFeatureOfTheTable();

private:
    QTemporaryDir dir;
    void write(const QString &name, const QByteArray &content);
    QProcess *run(const QStringList &args);
};

void TestTesselaCli::write(const QString &name, const QByteArray &content)
{
    QFile file(dir.filePath(name));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

QProcess *TestTesselaCli::run(const QStringList &args)
{
    auto *process = new QProcess(this);
    process->setWorkingDirectory(dir.path());
    process->start(QStringLiteral(TESSELA_CLI), args);
    if (!process->waitForFinished(60000))
        qWarning("tessela did not finish");
    return process;
}

void TestTesselaCli::initTestCase()
{
    QVERIFY(dir.isValid());
    // Triangle 0-1 (1), 1-2 (2), 0-2 (4) with a tail 0-3 (1).
    write("g.csv", "0,1,4,1\n1,0,2,0\n4,2,0,0\n1,0,0,0\n");
    write("blanks.csv", " 0 , 1 \r\n 1 , 0 \r\n");
    write("swap.csv", "0,1\n1,0\n");
    write("zero.csv", "0,0\n0,0\n");
    write("text.csv", "0,1\n1,zero\n");
    write("ragged.csv", "0,1,2\n1,0,2\n1,0\n");
    write("wide.csv", "0,1,2\n1,0,2\n");
    write("empty.csv", "");
    write("blank.csv", "\n \r\n");
    write("signs.csv", "0,+-1\n+-1,0\n");
    QVERIFY(QDir(dir.path()).mkdir("folder.csv"));
}

void TestTesselaCli::results_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("output");

    QTest::newRow("degree") << QStringList{"degree", "g.csv"} << QByteArray("3\n2\n2\n1\n");
    QTest::newRow("strength") << QStringList{"strength", "g.csv"} << QByteArray("6\n3\n6\n1\n");
    QTest::newRow("blanks around cells") << QStringList{"degree", "blanks.csv"} << QByteArray("1\n1\n");
    QTest::newRow("global efficiency") << QStringList{"global_efficiency", "swap.csv"} << QByteArray("1\n");
    QTest::newRow("treatment") << QStringList{"treatment", "blanks.csv"} << QByteArray("0,1\n1,0\n");
    QTest::newRow("mst") << QStringList{"mst", "g.csv"} << QByteArray("0,0,4,1\n0,0,2,0\n4,2,0,0\n1,0,0,0\n");
    QTest::newRow("mst membership") << QStringList{"mst_membership", "g.csv"}
                                    << QByteArray("0,0,1,1\n0,0,1,0\n1,1,0,0\n1,0,0,0\n");
    // g.csv: the triangle and its tail make one module; its strengths 6, 3, 6, 1 inside.
    QTest::newRow("module") << QStringList{"module", "g.csv"} << QByteArray("1\n1\n1\n1\n");
    QTest::newRow("rich club") << QStringList{"rich_club", "g.csv"} << QByteArray("0.6666667\n1\n");
    QTest::newRow("characteristic path length") << QStringList{"characteristic_path_length", "swap.csv"}
                                                << QByteArray("1\n");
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
    QCOMPARE(p->readAllStandardError(), QByteArray());
    QCOMPARE(p->readAllStandardOutput(), output);
    QCOMPARE(p->exitStatus(), QProcess::NormalExit);
    QCOMPARE(p->exitCode(), 0);
}

void TestTesselaCli::inputErrors_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");

    QTest::newRow("missing file") << QStringList{"degree", "absent.csv"} << "tessela: absent.csv: cannot open file";
    QTest::newRow("non-numeric cell") << QStringList{"strength", "text.csv"}
                                      << "tessela: text.csv:2: non-numeric cell 'zero' in column 2";
    QTest::newRow("ragged rows") << QStringList{"degree", "ragged.csv"}
                                 << "tessela: ragged.csv:3: row has 2 values, line 1 has 3";
    QTest::newRow("not square") << QStringList{"mst", "wide.csv"} << "tessela: wide.csv: matrix is 2 x 3, not square";
    QTest::newRow("unknown function") << QStringList{"betweenness", "g.csv"}
                                      << "tessela: unknown function 'betweenness' (see tessela --help)";
    QTest::newRow("second matrix bad") << QStringList{"spectral_euclidean", "swap.csv", "absent.csv", "2"}
                                       << "tessela: absent.csv: cannot open file";
    QTest::newRow("padding not a number") << QStringList{"spectral_euclidean", "swap.csv", "zero.csv", "two"}
                                          << "tessela: padding size 'two' is not a non-negative integer";
    QTest::newRow("padding too large") << QStringList{"spectral_euclidean", "swap.csv", "zero.csv", "100000"}
                                       << "tessela: padding size 100000 is larger than 4096";
    QTest::newRow("folder") << QStringList{"degree", "folder.csv"} << "tessela: folder.csv: is a folder, not a file";
    QTest::newRow("empty file") << QStringList{"global_efficiency", "empty.csv"} << "tessela: empty.csv: no values";
    QTest::newRow("only blank lines") << QStringList{"degree", "blank.csv"} << "tessela: blank.csv: no values";
    QTest::newRow("second matrix empty") << QStringList{"spectral_euclidean", "swap.csv", "empty.csv", "2"}
                                         << "tessela: empty.csv: no values";
    QTest::newRow("sign read twice") << QStringList{"strength", "signs.csv"}
                                     << "tessela: signs.csv:1: non-numeric cell '+-1' in column 2";
    QTest::newRow("no arguments") << QStringList{} << "tessela: no function given (see tessela --help)";
    QTest::newRow("missing matrix") << QStringList{"degree"} << "tessela: degree takes one matrix file (see tessela --help)";
}

void TestTesselaCli::inputErrors()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    QProcess *p = run(args);
    QCOMPARE(p->readAllStandardOutput(), QByteArray());
    QCOMPARE(QString::fromUtf8(p->readAllStandardError()), message + "\n");
    QCOMPARE(p->exitStatus(), QProcess::NormalExit);
    QCOMPARE(p->exitCode(), 2);
}

void TestTesselaCli::help()
{
    QProcess *p = run({"--help"});
    QCOMPARE(p->exitCode(), 0);
    const QByteArray text = p->readAllStandardOutput();
    for (const char *name : {"degree", "strength", "clustering_coeff", "local_efficiency", "nodal_global_efficiency",
                             "eigenvector_centrality", "global_efficiency", "treatment", "mst", "mst_membership",
                             "spectral_euclidean", "module", "module_leiden", "modularity",
                             "participation_coefficient", "within_module_degree_z", "rich_club", "rich_club_weighted",
                             "characteristic_path_length", "small_world", "randomised"})
        QVERIFY2(text.contains(name), name);
}

// The tool's help and dispatch come from the library's feature table: each
// feature is listed with its summary and gives what its function gives.
void TestTesselaCli::everyFeatureOfTheTable()
{
    const QByteArray help = run({"--help"})->readAllStandardOutput();
    Eigen::MatrixXf g(4, 4);
    g << 0, 1, 4, 1, 1, 0, 2, 0, 4, 2, 0, 0, 1, 0, 0, 0;
    QVERIFY(!tessela::features().empty());
    for (const tessela::Feature &feature : tessela::features()) {
        QVERIFY2(help.contains(QByteArray(feature.name) + ' ') && help.contains(feature.summary), feature.name);
        const Eigen::VectorXf expected = feature.compute(g);
        QCOMPARE(expected.size(), feature.kind == tessela::FeatureKind::Global ? Eigen::Index(1) : g.rows());
        QProcess *p = run({QString::fromLatin1(feature.name), "g.csv"});
        QCOMPARE(p->exitCode(), 0);
        QCOMPARE(p->readAllStandardOutput().toStdString(), tessela::csv::format(Eigen::MatrixXf(expected)));
        QCOMPARE(tessela::findFeature(feature.key), &feature);
    }
}

QTEST_GUILESS_MAIN(TestTesselaCli)
#include "tst_tessela_cli.moc"
