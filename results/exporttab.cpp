/*
 * Writes a result's data to CSV files. Each of the three exports asks for a path, clears the
 * status line, gathers matrices or finished CSV text, and derives its file names from the chosen
 * base. Contents and names then travel as two parallel lists to writeExports or writeFiles, which
 * ask about existing files, write one file after the other and report failures before successes.
 * The form is read from the combo box at the moment of the export, so no copy of it is kept.
 */
#include "results/exporttab.h"

#include "core/csvwriters.h"
#include "core/exportnames.h"
#include "core/files/savefile.h"
#include "core/intervaltable.h"
#include "data/subject.h"
#include "engine/connectivityobject.h"
#include "plugin/prompts/filefolders.h"
#include "plugin/prompts/prompts.h"
#include "results/formparts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using formparts::named;
using formparts::verticalSpacer;

// The result may be null: the tab is still built, and the exports check for it before they read
// anything. setupUi has to run first, since the lines after it use the widgets it creates.
ExportTab::ExportTab(ConnectivityObject *result, QWidget *parent)
    : QWidget(parent)
    , resultObject(result)
{
    setupUi();
    retranslateUi();
    // The tree export needs trees.
    btn_exportMSTMatrix->setEnabled(resultObject && resultObject->hasMst());
}

void ExportTab::setupUi()
{
    setObjectName(QStringLiteral("tab"));
    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout_Data"));
    groupBox_3 = named<QGroupBox>(this, "groupBox_3");
    auto *grid = new QGridLayout(groupBox_3);
    grid->setObjectName(QStringLiteral("gridLayout_Export"));
    label_19 = named<QLabel>(groupBox_3, "label_19");
    grid->addWidget(label_19, 0, 0);
    btn_exportFMRITS = named<QPushButton>(groupBox_3, "btn_exportFMRITS");
    grid->addWidget(btn_exportFMRITS, 0, 2);
    label_18 = named<QLabel>(groupBox_3, "label_18");
    grid->addWidget(label_18, 1, 0);
    btn_exportConnectivityMatrix = named<QPushButton>(groupBox_3, "btn_exportConnectivityMatrix");
    grid->addWidget(btn_exportConnectivityMatrix, 1, 2);
    label_21 = named<QLabel>(groupBox_3, "label_21");
    grid->addWidget(label_21, 2, 0);
    label_22 = named<QLabel>(groupBox_3, "label_22");
    grid->addWidget(label_22, 2, 1);
    btn_exportMSTMatrix = named<QPushButton>(groupBox_3, "btn_exportMSTMatrix");
    // Stays off until the constructor has asked the result for trees.
    btn_exportMSTMatrix->setEnabled(false);
    grid->addWidget(btn_exportMSTMatrix, 2, 2);
    ckBox_ExportFilteredMatrix = named<QCheckBox>(groupBox_3, "ckBox_ExportFilteredMatrix");
    // Turned on and off later through offerFilteredMatrices.
    ckBox_ExportFilteredMatrix->setEnabled(false);
    grid->addWidget(ckBox_ExportFilteredMatrix, 3, 0, 1, 3);
    label_ExportForm = named<QLabel>(groupBox_3, "label_ExportForm");
    grid->addWidget(label_ExportForm, 4, 0);
    cbox_ExportForm = named<QComboBox>(groupBox_3, "cbox_ExportForm");
    grid->addWidget(cbox_ExportForm, 4, 1, 1, 2);
    label_ExportForm->setBuddy(cbox_ExportForm);
    layout->addWidget(groupBox_3);
    lbl_ExportStatus = named<QLabel>(this, "lbl_ExportStatus");
    lbl_ExportStatus->setWordWrap(true);
    // Lets the user mark the path in the status line and copy it.
    lbl_ExportStatus->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(lbl_ExportStatus);
    layout->addItem(verticalSpacer());
}

// Call it once: it appends the two entries of the combo box, so a second call would list them
// twice.
void ExportTab::retranslateUi()
{
    groupBox_3->setTitle(formparts::tr("Export"));
    label_19->setText(formparts::tr("fMRI time series"));
    btn_exportFMRITS->setText(formparts::tr("select..."));
    label_18->setText(formparts::tr("Connectivity matrix"));
    btn_exportConnectivityMatrix->setText(formparts::tr("select..."));
    label_21->setText(formparts::tr("Filtered MST matrix"));
    label_22->setText(formparts::tr("(if available)"));
    btn_exportMSTMatrix->setText(formparts::tr("select..."));
    ckBox_ExportFilteredMatrix->setText(formparts::tr("Use filtered matrix"));
    ckBox_ExportFilteredMatrix->setToolTip(
        formparts::tr("Write the connectivity matrices as the filter tab leaves them."));
    label_ExportForm->setText(formparts::tr("Form"));
    // The order of the entries matters: form() takes index 1 as the labelled form and any other
    // index as the plain one.
    cbox_ExportForm->addItem(formparts::tr("Plain files, as other tools read them"));
    cbox_ExportForm->addItem(formparts::tr("Labelled tables: region names, region means"));
    // The tool tips belong to single entries and are set by index, so the entries have to exist by
    // now.
    cbox_ExportForm->setItemData(0,
                                 formparts::tr("Matrices without names; the time series as one file of raw voxel "
                                               "values per region."),
                                 Qt::ToolTipRole);
    cbox_ExportForm->setItemData(1,
                                 formparts::tr("Matrices with a header row and column of region names; the time "
                                               "series as one table of region means (a column per region, a row "
                                               "per volume)."),
                                 Qt::ToolTipRole);
}

// Disabling the box leaves its check mark as it was. That is why exportConnectivityMatrix also
// asks whether a filter is on, instead of trusting the mark alone.
void ExportTab::offerFilteredMatrices(bool offered)
{
    ckBox_ExportFilteredMatrix->setEnabled(offered);
}

// base is written only when the function returns true; after a cancelled dialog the caller's
// string is untouched.
bool ExportTab::chooseExportBase(QString &base)
{
    // Named after the result, beside its subject's run.
    const Subject *subject = resultObject ? resultObject->subject() : nullptr;
    QFileDialog dialog(window(), formparts::tr("Save as..."),
                       filefolders::suggestedFile(resultObject ? resultObject->name() : QString(), QStringLiteral(".csv"),
                                                  subject ? subject->vtcPath() : QString()),
                       formparts::tr("Comma-separated values (*.csv)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // Added to a typed name that has no suffix. Qt drops the leading dot, so "run1" becomes
    // "run1.csv" and not "run1..csv".
    dialog.setDefaultSuffix(QStringLiteral(".csv"));
    // The files written are named after the choice, not the choice itself;
    // confirmReplace asks about those instead.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    if (prompts::exec(dialog) != QDialog::Accepted)
        return false;
    const QStringList files = dialog.selectedFiles();
    // Guards the calls to first() below, which need at least one entry.
    if (files.isEmpty())
        return false;
    filefolders::remember(files.first());
    base = exportnames::baseName(files.first());
    return true;
}

// One question covers the whole list. If two of three files exist, the box names those two, and a
// No leaves all three unwritten, the new one included.
bool ExportTab::confirmReplace(const QStringList &files)
{
    QStringList existing;
    for (const QString &file : files) {
        if (QFileInfo::exists(file))
            existing.append(QDir::toNativeSeparators(file));
    }
    if (existing.isEmpty())
        return true;
    const QMessageBox::StandardButton answer = prompts::message(
        window(), QMessageBox::Warning, formparts::tr("Save as..."),
        formparts::tr("These files exist already:\n%1\nReplace them?").arg(existing.join(QLatin1Char('\n'))),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    // Anything other than Yes counts as a refusal, and No is the preset button, so pressing Enter
    // by habit replaces nothing.
    return answer == QMessageBox::Yes;
}

// An index of -1, when no entry is selected, also gives the plain form.
ExportTab::Form ExportTab::form() const
{
    return cbox_ExportForm->currentIndex() == 1 ? Form::Labelled : Form::Plain;
}

void ExportTab::writeExports(const QVector<Eigen::MatrixXf> &matrices, const QStringList &files)
{
    // The labelled form is built as text in memory first and handed to writeFiles. That function
    // asks about existing files itself, so this branch must not ask too, or the user would see the
    // question twice.
    if (form() == Form::Labelled) {
        // The exports hold every node (the Nodes tab leaves the views, not the files).
        const QStringList labels = seedLabels(resultObject);
        QVector<QByteArray> contents;
        for (const Eigen::MatrixXf &m : matrices)
            contents.append(core::labelledMatrixCsv(labels, m));
        writeFiles(contents, files);
        return;
    }
    if (!confirmReplace(files))
        return;
    QStringList failed, written;
    // Stops at the shorter list, so an index is valid in both. A failed file does not end the
    // loop: the others are still written, and the failure is kept for the report.
    for (int i = 0; i < matrices.size() && i < files.size(); ++i) {
        if (const core::Error error = core::writeMatrix(matrices.at(i), files.at(i)); error.isSet())
            failed.append(QDir::toNativeSeparators(error.file) + QStringLiteral(": ") + error.reason);
        else
            written.append(files.at(i));
    }
    // Both reports can appear for one export: with four files and one failure, the box names the
    // one and the status line counts three.
    reportFailedExports(failed);
    reportWritten(written);
}

// Takes contents that are already complete, and otherwise follows the plain branch of
// writeExports: ask once, write each pair, collect failures, report.
void ExportTab::writeFiles(const QVector<QByteArray> &contents, const QStringList &files)
{
    if (!confirmReplace(files))
        return;
    QStringList failed, written;
    for (int i = 0; i < contents.size() && i < files.size(); ++i) {
        if (const core::Error error = core::saveWholeFile(files.at(i), contents.at(i)); error.isSet())
            failed.append(QDir::toNativeSeparators(error.file) + QStringLiteral(": ") + error.reason);
        else
            written.append(files.at(i));
    }
    reportFailedExports(failed);
    reportWritten(written);
}

// With nothing written the status line stays as the export left it, which is empty, because the
// exports clear it before they write.
void ExportTab::reportWritten(const QStringList &files)
{
    if (files.isEmpty())
        return;
    // The folder is taken from the first file alone, so the text holds for lists whose files share
    // one folder.
    const QString folder = QDir::toNativeSeparators(QFileInfo(files.first()).absolutePath());
    const QString first = QFileInfo(files.first()).fileName();
    // The count fills %1 first. The other three go in together in one call, so a folder or file
    // name that itself contains something like "%3" is not taken for a placeholder.
    lbl_ExportStatus->setText(
        files.size() == 1
            ? formparts::tr("Written: %1").arg(QDir::toNativeSeparators(QFileInfo(files.first()).absoluteFilePath()))
            : formparts::tr("Written: %1 files in %2, from %3 to %4")
                  .arg(files.size())
                  .arg(folder, first, QFileInfo(files.last()).fileName()));
    // The status line names only the first and last of several files; the tool tip lists them all,
    // one per line.
    QStringList all;
    for (const QString &file : files)
        all.append(QDir::toNativeSeparators(file));
    lbl_ExportStatus->setToolTip(all.join(QLatin1Char('\n')));
}

// The names must line up with the matrices by position. With a protocol, matrix i gets the
// condition of interval i, and one beyond the end of the table gets an empty condition: with three
// intervals and a count of four, the last name has none. A count of zero gives an empty list, and
// nothing is written.
QStringList ExportTab::matrixFiles(const QString &base, int count) const
{
    QStringList files;
    if (usesProtocol(resultObject)) {
        const core::IntervalTable intervals = intervalsOf(resultObject);
        for (int i = 0; i < count; ++i) {
            const QString condition = i < intervals.size() ? intervals.at(i).conditionName : QString();
            files.append(exportnames::intervalMatrixFile(base, i, condition));
        }
    } else if (count > 0) {
        files.append(exportnames::matrixFile(base));
    }
    return files;
}

void ExportTab::exportTimeSeries()
{
    QString base;
    if (!chooseExportBase(base))
        return;
    // Cleared only after the dialog was accepted, so cancelling keeps the report of the previous
    // export.
    lbl_ExportStatus->clear();
    const Subject *subject = resultObject ? resultObject->subject() : nullptr;
    if (!subject)
        return;
    const QStringList names = subject->voiNames();
    // The labelled form differs in content, not just in headers: one table of means instead of a
    // file per region. It therefore leaves here and never reaches writeExports.
    if (form() == Form::Labelled) {
        // One table of the run's region means, as the measures read them.
        writeFiles({core::regionMeansCsv(names, subject->seedTimeSeries({}))},
                   {exportnames::regionMeansFile(base)});
        return;
    }
    const QVector<Eigen::MatrixXf> series = subject->timeSeries();
    QStringList labels;
    // Every series gets a label, so labels and series have equal length. With names "A" and "B"
    // and three series, the labels are "A", "B" and "2".
    for (int i = 0; i < series.size(); ++i) {
        // A region without a name (the lists can disagree) is written under its index.
        labels.append(i < names.size() ? names.at(i) : QString::number(i));
    }
    writeExports(series, exportnames::timeSeriesFiles(base, labels));
}

void ExportTab::exportConnectivityMatrix()
{
    QString base;
    if (!chooseExportBase(base) || !resultObject)
        return;
    lbl_ExportStatus->clear();
    const core::ResultSelection &selection = resultObject->selection();
    // Both conditions are needed: the box may still be checked from an earlier filter that has
    // since been switched off.
    const bool filtered = selection.isFiltered() && ckBox_ExportFilteredMatrix->isChecked();
    const QVector<Eigen::MatrixXf> matrices = filtered ? selection.filteredMatrices() : selection.matrices();
    // The count comes from the matrices picked above, so the names match what is written.
    writeExports(matrices, matrixFiles(base, matrices.size()));
}

// An empty list shows no box, so callers can pass their list without checking it.
void ExportTab::reportFailedExports(const QStringList &failed)
{
    if (failed.isEmpty())
        return;
    prompts::message(window(), QMessageBox::Warning, formparts::tr("Error"),
                     formparts::tr("These files could not be written:\n%1").arg(failed.join(QLatin1Char('\n'))));
}

void ExportTab::exportSpanningTrees()
{
    QString base;
    // The tree check repeats the one that enables the button, because this method is public and
    // can be called without it.
    if (!chooseExportBase(base) || !resultObject || !resultObject->hasMst())
        return;
    lbl_ExportStatus->clear();
    const QVector<Eigen::MatrixXf> trees = resultObject->mstMatrices();
    // Trees are named by the same rule as connectivity matrices; the "Use filtered matrix" box is
    // not consulted here.
    writeExports(trees, matrixFiles(base, trees.size()));
}
