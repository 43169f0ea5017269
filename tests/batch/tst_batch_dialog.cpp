// The batch tool against the main dialog on the demo dataset: for the same
// choices, the tool's files equal the dialog's dump files byte for byte, whole
// run and per interval, and its group table equals the dialog's text table.

#include <QAbstractButton>

#include "batchfixture.h"
#include "support/scriptedprompts.h"

#include "corvana/host.h"
#include "data/subject.h"
#include "dialog/weftmap.h"
#include "engine/connectivityobject.h"
#include "engine/graphlibrary.h"
#include "plugin/module/weftmap_plugin.h"
#include "plugin/settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QSettings>
#include <QTableView>
#include <QTemporaryDir>
#include <QTabWidget>
#include <QTableWidget>
#include <QtTest>

using namespace batchfixture;

namespace {

// One subject's choices, made in the dialog and written into the study.
struct Choice
{
    QString name;
    bool useProtocol = false;
    bool explicitPrt = false;  // pick task.prt instead of the VTC's link
    QVector<int> seeds;        // selected in this order in "Select VOIs"
    // The object name of the radio button to click; measureName turns the same string into the
    // study's word, so the dialog and the tool get one choice.
    const char *measure = "rbtn_Correlation";
    const char *values = "rbtn_AbsoluteMtx";
    bool mst = true;
    QString folder;            // of the demo's files; empty: the name's
};

// Together the rows cover both measures, the three value treatments, the tree on and off, and runs
// with and without a protocol. The order matters: index i is also the host document, the dialog's
// result and the column of the distance table. The seed counts 8, 4 and 5 differ on purpose of the
// padding message checked at the end of batchEqualsDialog.
const QVector<Choice> Choices{
    {"sub-01", true, false, {0, 1, 2, 3, 4, 5, 6, 7}, "rbtn_Correlation", "rbtn_AbsoluteMtx", true},
    {"sub-02", true, true, {0, 1, 4, 5}, "rbtn_PartialCorrelation", "rbtn_PositiveMtx", true},
    {"sub-03", false, false, {2, 3, 6, 7, 4}, "rbtn_Correlation", "rbtn_NegativeMtx", false},
};

const QStringList Features{"degree", "strength", "clustering_coeff", "local_efficiency",
                           "global_efficiency", "eigenvector_centrality", "nodal_ge"};

// Any button other than rbtn_Correlation counts as partial correlation, so a further measure needs
// its own case here.
QString measureName(const char *button)
{
    return QLatin1String(button) == QLatin1String("rbtn_Correlation") ? "correlation" : "partial_correlation";
}

// Negative is the fallback for any name that is neither of the two tested.
QString valuesName(const char *button)
{
    const QLatin1String b(button);
    return b == QLatin1String("rbtn_AbsoluteMtx") ? "absolute" : b == QLatin1String("rbtn_PositiveMtx") ? "positive" : "negative";
}

} // namespace

class TestBatchDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void batchEqualsDialog();
    // Must stay below batchEqualsDialog: test slots run in the order of declaration, and this one
    // compares with the time series that one left in "out".
    void denoisedBatchEqualsDialog();

private:
    // Looks a widget up by its object name, so renaming one in the form breaks the test at run
    // time, not at build time; the warning then tells which name was not found.
    template <typename T>
    T *widget(const char *name) const
    {
        T *w = dialog->findChild<T *>(QLatin1String(name));
        if (!w)
            qWarning("no widget %s", name);
        return w;
    }
    void addSubject(const Choice &choice, int document);
    void chooseAndCompute(const Choice &choice);

    QTemporaryDir dir;
    QString demo;
    QString dumpDir;
    // Declared before the dialog, which is given a pointer to it, so that the plug-in is destroyed
    // after the dialog.
    Weftmap_Plugin plugin;
    std::unique_ptr<ScriptedPrompts> script;
    std::unique_ptr<Weftmap> dialog;
};

void TestBatchDialog::initTestCase()
{
    QVERIFY(dir.isValid());
    demo = dir.filePath("demo");
    QString error;
    QVERIFY2(corvana::writeDemoDataset(demo, &error), qPrintable(error));

    QDir().mkpath(QFileInfo(settingsFilePath()).absolutePath());
    {
        // The inner scope ends the QSettings object, whose destructor writes the file, before the
        // plug-in is bound below.
        QSettings ini(settingsFilePath(), QSettings::IniFormat);
        ini.setValue("tessela/dump_all", true);
        ini.setValue("tessela/dump_output_dir", dir.filePath("dumps"));
    }
    QDir().mkpath(dir.filePath("dumps"));

    corvana::Host &host = corvana::Host::instance();
    host.reset();
    QVERIFY(plugin.bindHost());
    // Opened in the order of Choices, so that host.documentId(i) is the anatomy of Choices.at(i).
    for (const Choice &choice : Choices)
        QVERIFY2(host.openDocument(demo + "/" + choice.name + "/anat.vmr", &error), qPrintable(error));

    script = std::make_unique<ScriptedPrompts>();
    dialog = std::make_unique<Weftmap>();
    dialog->setPlugin(&plugin);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    // The dump folder carries the start stamp of this process; its existence shows that the
    // settings written above took effect.
    dumpDir = dir.filePath("dumps") + "/dump_" + startStamp();
    QVERIFY(QFileInfo(dumpDir).isDir());
}

// The dialog goes first, while the script that answers its prompts is still there. The settings
// file is removed so that its dump switch does not reach a later run.
void TestBatchDialog::cleanupTestCase()
{
    dialog.reset();
    script.reset();
    QFile::remove(settingsFilePath());
}

// Adds a row to the subjects table and fills it through the row's own widgets: column 0 is the
// name, 1 the VMR box, 2 the VTC button, 3 the VOI button and 4 the protocol button.
void TestBatchDialog::addSubject(const Choice &choice, int document)
{
    widget<QAbstractButton>("cbox_UseProtocol")->setChecked(choice.useProtocol);
    auto *table = widget<QTableView>("tbl_Subjects");
    QAbstractItemModel *model = table->model();
    QTest::mouseClick(widget<QPushButton>("btn_AddSubject"), Qt::LeftButton);
    const int row = model->rowCount() - 1;
    model->setData(model->index(row, 0), choice.name, Qt::EditRole);
    const auto button = [&](int column) {
        return qobject_cast<QPushButton *>(table->indexWidget(model->index(row, column)));
    };
    auto *vmr = qobject_cast<QComboBox *>(table->indexWidget(model->index(row, 1)));
    QVERIFY(vmr);
    const int item = vmr->findData(document);
    // Refuses -1, when the document is not listed, and also the box's first entry.
    QVERIFY(item > 0);
    vmr->setCurrentIndex(item);

    const QString folder = demo + "/" + (choice.folder.isEmpty() ? choice.name : choice.folder) + "/";
    // The answer is queued before the click, because click() runs the button's slot at once and
    // the file prompt opens inside it. The same order holds for each button below.
    script->selectFile(folder + "func.vtc");
    button(2)->click();
    if (choice.explicitPrt) {
        script->selectFile(folder + "task.prt");
        button(4)->click();
    }
    script->selectFile(folder + "regions.voi");
    button(3)->click();
    // An answer left over would mean that a button opened no prompt, and the next prompt would
    // then take the wrong file.
    QCOMPARE(script->pending(), 0);
}

// Makes the choices for one profile and computes. On return dumpDir holds the files of this
// computation only, which is what the callers read with tree().
void TestBatchDialog::chooseAndCompute(const Choice &choice)
{
    auto *profiles = widget<QComboBox>("cBox_connectivityProfile");
    profiles->setCurrentIndex(profiles->findText(choice.name));
    const QVector<int> seeds = choice.seeds;
    // Queued before the click on btn_ConfigureVOIs, which opens the dialog it answers. The seeds
    // are captured by value, since the script keeps the handler beyond this statement.
    script->handle([seeds](QDialog &d) {
        auto *list = d.findChild<QListWidget *>();
        if (!list)
            return int(QDialog::Rejected);
        // Selected one by one in the order of the choice, for example 2, 3, 6, 7, 4 for sub-03,
        // and not sorted.
        for (const int seed : seeds)
            list->item(seed)->setSelected(true);
        d.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
        return d.result();
    });
    widget<QPushButton>("btn_ConfigureVOIs")->click();
    widget<QRadioButton>(choice.measure)->click();
    widget<QRadioButton>(choice.values)->click();
    // A click toggles the box, so it is sent only when the state differs from the choice.
    if (widget<QCheckBox>("chkBox_ComputeMST")->isChecked() != choice.mst)
        widget<QCheckBox>("chkBox_ComputeMST")->click();
    widget<QAbstractButton>("cbox_UseProtocol")->setChecked(choice.useProtocol);
    widget<QCheckBox>("chkBox_ShowResults")->setChecked(false);
    // The dump names repeat from subject to subject (connectivity_ts.csv, correlation_mtx_0_...),
    // so files of an earlier computation could pass for this one's.
    for (const QString &file : QDir(dumpDir).entryList(QDir::Files))
        QFile::remove(QDir(dumpDir).filePath(file));
    QTest::mouseClick(widget<QPushButton>("btn_Compute"), Qt::LeftButton);
}

// Computes every choice in the dialog first, keeping its dumps in memory and building the matching
// study entry, then computes the group distances, runs the tool once on the whole study and
// compares the two sets of results.
void TestBatchDialog::batchEqualsDialog()
{
    corvana::Host &host = corvana::Host::instance();
    QVector<QMap<QString, QByteArray>> dumps;
    QVector<QJsonObject> entries;
    for (int i = 0; i < Choices.size(); ++i) {
        const Choice &choice = Choices.at(i);
        addSubject(choice, host.documentId(i));
        chooseAndCompute(choice);
        // The results are direct children of the dialog, listed in the order they were added. So
        // last() is the one just computed, and results.at(s) further down belongs to
        // Choices.at(s).
        const QList<ConnectivityObject *> results =
            dialog->findChildren<ConnectivityObject *>(QString(), Qt::FindDirectChildrenOnly);
        QCOMPARE(results.size(), i + 1);
        dumps.append(tree(dumpDir));

        // The study gives the seeds in the order the dialog stored them.
        QJsonArray seeds;
        for (const int seed : results.last()->subject()->seeds())
            seeds.append(seed);
        QJsonObject entry = subjectEntry(choice.name);
        if (choice.explicitPrt)
            entry.insert("prt", choice.name + "/task.prt");
        entry.insert("seeds", seeds);
        entry.insert("measure", measureName(choice.measure));
        entry.insert("values", valuesName(choice.values));
        entry.insert("mst", choice.mst);
        entry.insert("use_protocol", choice.useProtocol);
        entries.append(entry);
    }

    auto *list = widget<QListWidget>("list_ConnObjs");
    // The distances are computed over the selected results, so all of them are selected to match
    // the tool's group of all subjects.
    for (int i = 0; i < list->count(); ++i)
        list->item(i)->setSelected(true);
    widget<QTabWidget>("tabWidget")->setCurrentIndex(2);
    QTest::mouseClick(widget<QPushButton>("btn_ComputeGraphDistance"), Qt::LeftButton);
    const QStringList text = widget<QPlainTextEdit>("plain_GraphResults")->toPlainText().split('\n');

    QJsonArray subjects;
    for (const QJsonObject &entry : entries)
        subjects.append(entry);
    const QString study = demo + "/study.json";
    QVERIFY(writeJson(study, QJsonObject{{"subjects", subjects},
                                         {"features", QJsonArray::fromStringList(Features)},
                                         {"group", QJsonObject{{"distance", "spectral_euclidean"}}}}));
    const QString out = dir.filePath("out");
    const ToolRun run = runTool({"run", study, out});
    QVERIFY2(run.exitCode == 0, qPrintable(run.all()));

    const QList<ConnectivityObject *> results =
        dialog->findChildren<ConnectivityObject *>(QString(), Qt::FindDirectChildrenOnly);
    for (int s = 0; s < Choices.size(); ++s) {
        const Choice &choice = Choices.at(s);
        const QString folder = out + "/" + choice.name + "/";
        const QMap<QString, QByteArray> &dump = dumps.at(s);
        // The tool lists its own output files in subject.json, in interval order; reading the
        // names from there ties that list to the files as well.
        const QJsonObject outputs = readJson(folder + "subject.json").value("outputs").toObject();
        // A missing key and a missing file both read as empty bytes and would compare equal, so
        // the dump is first shown to hold something. The matrices below are guarded in the same
        // way.
        QVERIFY(!dump.value("connectivity_ts.csv").isEmpty());
        QCOMPARE(readBytes(folder + "timeseries.csv"), dump.value("connectivity_ts.csv"));

        const QJsonArray matrices = outputs.value("connectivity").toArray();
        const QJsonArray trees = outputs.value("mst").toArray();
        const int expected = choice.useProtocol ? 18 : 1; // the demo protocol has 18 intervals
        QCOMPARE(matrices.size(), expected);
        QCOMPARE(trees.size(), choice.mst ? expected : 0);
        // One time series file, and per interval three matrix files, or four with a tree: 1 + 18 *
        // 4 = 73 for sub-01 and 1 + 1 * 3 = 4 for sub-03. An extra or missing dump fails here.
        QCOMPARE(dump.size(), 1 + expected * (choice.mst ? 4 : 3));
        for (int i = 0; i < expected; ++i) {
            const QString name = matrices.at(i).toString();
            QVERIFY(!dump.value(QStringLiteral("correlation_mtx_%1_treatment_pass_2.csv").arg(i)).isEmpty());
            // Of the dumped stages, pass 2 of the value treatment is the one that equals the
            // tool's connectivity file.
            QVERIFY2(readBytes(folder + name) == dump.value(QStringLiteral("correlation_mtx_%1_treatment_pass_2.csv").arg(i)),
                     qPrintable(choice.name + "/" + name));
            if (choice.mst)
                QVERIFY2(readBytes(folder + trees.at(i).toString())
                             == dump.value(QStringLiteral("correlation_mtx_%1_mst.csv").arg(i)),
                         qPrintable(choice.name + "/" + trees.at(i).toString()));
        }
        if (choice.useProtocol) {
            // With a protocol a file name carries the interval's index and its condition; without
            // one there is a single plain connectivity.csv.
            QCOMPARE(matrices.at(0).toString(), QStringLiteral("connectivity_0_Rest.csv"));
            QCOMPARE(matrices.at(1).toString(), QStringLiteral("connectivity_1_Cue.csv"));
            QCOMPARE(matrices.at(2).toString(), QStringLiteral("connectivity_2_Motor.csv"));
        } else {
            QCOMPARE(matrices.at(0).toString(), QStringLiteral("connectivity.csv"));
        }

        // Feature files hold the graph library's values on the dialog's own
        // result; a segment left empty (the single-volume Cue events: NaN
        // off the diagonal) has none.
        const QVector<Eigen::MatrixXf> dialogMatrices = results.at(s)->matrices();
        const QList<QByteArray> degree = readBytes(folder + "features/degree.csv").split('\n');
        // A header, one line per seed, and the empty piece that split() leaves after the last
        // newline: 10 for eight seeds.
        QCOMPARE(degree.size(), 1 + choice.seeds.size() + 1);
        int leftEmpty = 0;
        for (int i = 0; i < expected; ++i) {
            const Eigen::MatrixXf &m = dialogMatrices.at(i);
            // Each cell must be NaN or lie on the diagonal, where the identity is 1. One number
            // off the diagonal is enough to make the segment count as computed.
            const bool empty = (m.array().isNaN() || Eigen::MatrixXf::Identity(m.rows(), m.cols()).array() == 1).all();
            leftEmpty += empty ? 1 : 0;
            // For an empty segment NaN is expected at every node, without asking the graph
            // library.
            const Eigen::VectorXf values = empty ? Eigen::VectorXf::Constant(m.rows(), NAN) : tessela::degree(m);
            for (int node = 0; node < choice.seeds.size(); ++node)
                QCOMPARE(degree.at(1 + node).split(',').at(1 + i),
                         QByteArray::fromStdString(tessela::csv::formatValue(values(node))));
        }
        // Only the protocol's single-volume events are refused, under every value treatment.
        QCOMPARE(leftEmpty, choice.useProtocol ? 6 : 0);
        // A global feature has one line of values below the header; only the first interval is
        // compared.
        const QList<QByteArray> global = readBytes(folder + "features/global_efficiency.csv").split('\n');
        QCOMPARE(global.at(1).split(',').at(1),
                 QByteArray::fromStdString(tessela::csv::formatValue(tessela::global_efficiency(dialogMatrices.at(0)))));
    }

    // The dialog's table, whole and labelled; the batch tool's holds its
    // upper triangle, the values written alike ("nan" where the dialog says
    // "missing").
    QVERIFY(text.contains("Computing distance score..."));
    const QList<QByteArray> csv = readBytes(out + "/group-distances.csv").split('\n');
    QCOMPARE(csv.at(0), QByteArray("sub-01,sub-02,sub-03"));
    auto *table = widget<QTableWidget>("tbl_GroupDistances");
    QCOMPARE(table->rowCount(), Choices.size());
    for (int i = 0; i < Choices.size(); ++i) {
        const QStringList batchRow = QString::fromUtf8(csv.at(1 + i)).split(',');
        QCOMPARE(table->verticalHeaderItem(i)->text(), QString::fromUtf8(csv.at(0).split(',').at(i)));
        // From the diagonal on, the cell is compared with the tool's; its mirror image is then
        // compared with the cell itself, so the dialog's lower triangle is covered without the
        // tool's.
        for (int j = i; j < Choices.size(); ++j) {
            const QString cell = table->item(i, j)->text();
            QCOMPARE(cell == QStringLiteral("missing") ? QStringLiteral("nan") : cell, batchRow.at(j));
            QCOMPARE(table->item(j, i)->text(), cell);
        }
    }
    QVERIFY(text.contains("Group matrix sizes do not match. They will be padded with zeros."));
    QVERIFY(run.all().contains("Group matrix sizes do not match"));
}

// The denoising chosen on the Data and Connectivity tabs (a confounds table,
// the "simple" strategy, a Butterworth band-pass, censoring by FD) gives what
// the study file's "denoise" gives the tool, byte for byte.
void TestBatchDialog::denoisedBatchEqualsDialog()
{
    corvana::Host &host = corvana::Host::instance();
    // A profile name of its own for a second use of sub-01's files, so that findText does not pick
    // the profile made in the first test.
    const QString name = "sub-01-denoised";
    const QString folder = demo + "/sub-01/";
    QStringList columns;
    // Six motion parameters in four forms make 24 columns; with white_matter and csf these are the
    // 26 confounds counted at the end. The framewise displacement is the last column and serves
    // the censoring only.
    for (const char *base : {"trans_x", "trans_y", "trans_z", "rot_x", "rot_y", "rot_z"})
        for (const char *suffix : {"", "_derivative1", "_power2", "_derivative1_power2"})
            columns.append(QLatin1String(base) + QLatin1String(suffix));
    columns << "white_matter" << "csf" << "framewise_displacement";
    QByteArray table = columns.join('\t').toUtf8() + '\n';
    for (int t = 0; t < 240; ++t) {
        QStringList cells;
        // Stops before the last column, which gets its own values below. 17 digits let each double
        // be read back exactly.
        for (int c = 0; c < columns.size() - 1; ++c)
            cells.append(QString::number(std::sin(0.05 * (c + 1) * t + c) + 0.01 * c, 'g', 17));
        // The first volume has no displacement. Rows 50 and 120 lie above the threshold of 0.5 and
        // are the ones to be censored; the tool reports them counted from 1, as 51 and 121.
        cells.append(t == 0 ? "n/a" : t == 50 || t == 120 ? "0.8" : "0.1");
        table += cells.join('\t').toUtf8() + '\n';
    }
    QVERIFY(corvana::writeBytes(folder + "confounds.tsv", table));

    Choice choice;
    choice.name = name;
    choice.seeds = {0, 1, 2, 3, 4, 5, 6, 7};
    choice.mst = false;
    choice.folder = "sub-01";
    // Document 0 is the anatomy of sub-01, matching the files taken from choice.folder.
    addSubject(choice, host.documentId(0));
    auto *model = widget<QTableView>("tbl_Subjects")->model();
    const int row = model->rowCount() - 1;
    script->selectFile(folder + "confounds.tsv");
    // Column 5 of the row holds the button for the confounds table.
    qobject_cast<QPushButton *>(widget<QTableView>("tbl_Subjects")->indexWidget(model->index(row, 5)))->click();
    QCOMPARE(script->pending(), 0);

    auto *profiles = widget<QComboBox>("cBox_connectivityProfile");
    // The new profile is made current before the denoising is set. chooseAndCompute selects it
    // again by the same name, so the profile stays the same.
    profiles->setCurrentIndex(profiles->findText(name));
    auto *strategy = widget<QComboBox>("cbox_Strategy");
    strategy->setCurrentIndex(strategy->findText("simple"));
    // setCurrentIndex does not emit activated, which a user's pick would, so the signal is sent by
    // hand.
    emit strategy->activated(strategy->currentIndex());
    widget<QDoubleSpinBox>("dspin_HighPass")->setValue(0.01);
    widget<QDoubleSpinBox>("dspin_LowPass")->setValue(0.1);
    widget<QCheckBox>("chkBox_Butterworth")->click();
    widget<QDoubleSpinBox>("dspin_FdThreshold")->setValue(0.5);
    // Set in the dialog only; the study below has no key for it.
    widget<QDoubleSpinBox>("dspin_RepetitionTime")->setValue(2.0);
    chooseAndCompute(choice);
    QCOMPARE(script->pending(), 0);
    const QMap<QString, QByteArray> dump = tree(dumpDir);
    QVERIFY(!dump.value("connectivity_ts.csv").isEmpty());

    QJsonArray seeds;
    for (const int seed : choice.seeds)
        seeds.append(seed);
    // Neither measure, values nor use_protocol is given, so the comparison also relies on the
    // tool's defaults agreeing with those of Choice: absolute correlation over the whole run.
    QJsonObject entry = subjectEntry(name);
    // subjectEntry builds the paths from the name, so "sub-01-denoised/func.vtc" is turned back
    // into "sub-01/func.vtc"; the name itself stays and gives the output folder.
    for (const char *key : {"vmr", "vtc", "voi"})
        entry.insert(key, entry.value(key).toString().replace(name, "sub-01"));
    entry.insert("confounds", "sub-01/confounds.tsv");
    entry.insert("seeds", seeds);
    entry.insert("mst", false);
    const QString study = demo + "/denoised.json";
    QVERIFY(writeJson(study, QJsonObject{{"subjects", QJsonArray{entry}},
                                         {"denoise", QJsonObject{{"strategy", "simple"},
                                                                 {"high_pass_hz", 0.01},
                                                                 {"low_pass_hz", 0.1},
                                                                 {"filter", "butterworth"},
                                                                 {"fd_threshold", 0.5}}}}));
    const QString out = dir.filePath("out-denoised");
    const ToolRun run = runTool({"run", study, out, "--no-report"});
    QVERIFY2(run.exitCode == 0, qPrintable(run.all()));
    const QString results = out + "/" + name + "/";
    QCOMPARE(readBytes(results + "timeseries.csv"), dump.value("connectivity_ts.csv"));
    // Without a protocol there is one segment, so the plain file is compared with the dump of
    // index 0.
    QCOMPARE(readBytes(results + "connectivity.csv"), dump.value("correlation_mtx_0_treatment_pass_2.csv"));
    const QJsonObject denoising = readJson(results + "subject.json").value("denoising").toObject();
    QCOMPARE(denoising.value("censored_volumes").toArray(), (QJsonArray{51, 121}));
    QCOMPARE(denoising.value("confounds").toArray().size(), 26);
    // Denoised indeed: not the region means the first run saved.
    QVERIFY(readBytes(results + "timeseries.csv") != readBytes(dir.filePath("out/sub-01/timeseries.csv")));
}

// Unlike the guiless tests this one shows a real dialog and needs the full application object.
QTEST_MAIN(TestBatchDialog)
#include "tst_batch_dialog.moc"
