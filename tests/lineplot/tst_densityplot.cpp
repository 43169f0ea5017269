// The exports of the window of a feature over densities, through its chart's
// context menu and the plug-in's prompts.
#include "lineplot/plottesting.h"

#include <QAbstractButton> // scriptedprompts.h clicks buttons
#include "support/scriptedprompts.h"
#include "views/lineplot/densityplot.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtCharts/QChartView>
#include <QtTest>

#include <cmath>
#include <memory>

namespace {

const std::vector<double> densities{0.1, 0.2, 0.3};

// Two curves, one of them with a density without a value (no point, no area).
std::unique_ptr<DensityPlot> openPlot()
{
    auto plot = std::make_unique<DensityPlot>(QStringLiteral("Strength"), QStringLiteral("mean over 4 nodes"));
    plot->setAttribute(Qt::WA_DeleteOnClose, false);
    plot->addCurve(QStringLiteral("Rest"), densities, {0.5f, 1.25f, 2.0f}, 0.2375);
    plot->addCurve(QStringLiteral("Task, late"), densities, {0.75f, NAN, 1.5f}, NAN);
    plot->show();
    if (!QTest::qWaitForWindowExposed(plot.get()))
        return nullptr;
    return plot;
}

// The chart's context menu, asked for as the menu key asks (a right click by
// QTest does not reach this window's view offscreen).
plottesting::MenuSeen menuOf(DensityPlot &plot, const QString &choose)
{
    QWidget *viewport = plot.chartView()->viewport();
    return plottesting::contextMenuAndChoose(viewport, QPoint(20, 20), choose);
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestDensityPlot : public QObject
{
    Q_OBJECT

private slots:
    void csvOfTheCurvesWithTheirAreas();
    void figureInEveryFormat_data();
    void figureInEveryFormat();
};

// Every curve's values at every density, the missing one as nan, and its area;
// an earlier file is replaced; a file that cannot be written says so and
// leaves nothing behind; cancelling writes nothing.
void TestDensityPlot::csvOfTheCurvesWithTheirAreas()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("curves.csv"));
    {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("an earlier, much longer file that must not show through\n1,2,3\n");
    }
    auto plot = openPlot();
    QVERIFY(plot);

    ScriptedPrompts prompts;
    prompts.selectFile(dir.filePath(QStringLiteral("curves")));
    const plottesting::MenuSeen menu =
        menuOf(*plot, QStringLiteral("Export to CSV..."));
    QVERIFY(menu.opened);
    QCOMPARE(menu.actions, (QStringList{QStringLiteral("Export to image..."), QStringLiteral("Export to CSV...")}));
    QCOMPARE(prompts.seen().size(), 1);
    QCOMPARE(prompts.seen().first().text, QStringLiteral("Comma-separated values (*.csv)"));
    QCOMPARE(readAll(path), QByteArray("interval,density,Strength\n"
                                       "Rest,0.1,0.5\n"
                                       "Rest,0.2,1.25\n"
                                       "Rest,0.3,2\n"
                                       "Rest,auc,0.2375\n"
                                       "\"Task, late\",0.1,0.75\n"
                                       "\"Task, late\",0.2,nan\n"
                                       "\"Task, late\",0.3,1.5\n"
                                       "\"Task, late\",auc,nan\n"));

    const QString missing = dir.filePath(QStringLiteral("missing/curves.csv"));
    prompts.selectFile(missing);
    prompts.press(QMessageBox::Ok);
    plot->saveCSV();
    QVERIFY(!QFile::exists(missing));
    QCOMPARE(prompts.seen().size(), 3);
    QCOMPARE(prompts.seen().last().className, QStringLiteral("QMessageBox"));
    QVERIFY2(prompts.seen().last().text.contains(missing), qPrintable(prompts.seen().last().text));

    prompts.selectFile(QString());
    plot->saveCSV();
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 1);
}

void TestDensityPlot::figureInEveryFormat_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("dpi");        // 0: not asked (vector formats)
    QTest::addColumn<QByteArray>("starts");
    QTest::newRow("png at 192 dpi") << "curves.png" << 192 << QByteArray("\x89PNG");
    QTest::newRow("svg") << "curves.svg" << 0 << QByteArray("<?xml");
    QTest::newRow("pdf") << "curves.pdf" << 0 << QByteArray("%PDF");
}

// The chart as a figure: PNG at the chosen resolution, SVG with its texts
// as text, PDF.
void TestDensityPlot::figureInEveryFormat()
{
    QFETCH(QString, file);
    QFETCH(int, dpi);
    QFETCH(QByteArray, starts);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    auto plot = openPlot();
    QVERIFY(plot);

    ScriptedPrompts prompts;
    prompts.selectFile(dir.filePath(file));
    if (dpi > 0)
        prompts.chooseDpi(dpi);
    const plottesting::MenuSeen menu =
        menuOf(*plot, QStringLiteral("Export to image..."));
    QVERIFY(menu.opened);
    QCOMPARE(prompts.pending(), 0);
    QCOMPARE(prompts.seen().first().text, QStringLiteral("PNG image (*.png);;SVG drawing (*.svg);;PDF document (*.pdf)"));
    const QByteArray bytes = readAll(dir.filePath(file));
    QVERIFY2(bytes.startsWith(starts), bytes.left(16).constData());
    if (dpi > 0) {
        const QImage image(dir.filePath(file));
        QCOMPARE(image.size(), plot->chartView()->size() * 2);
        QCOMPARE(qRound(image.dotsPerMeterX() * 0.0254), dpi);
    }
    if (file.endsWith(QLatin1String(".svg"))) {
        QVERIFY(bytes.contains(">Strength (mean over 4 nodes)</text>"));
        QVERIFY(bytes.contains(">Task, late</text>"));
    }
}

QTEST_MAIN(TestDensityPlot)
#include "tst_densityplot.moc"
