#include "dialog/weftmap.h"

#include "core/files/inputfile.h"
#include "core/files/savefile.h"
#include "data/subject.h"
#include "data/subjectsmodel.h"
#include "data/workspace.h"
#include "dialog/connectivitytab.h"
#include "dialog/datatab.h"
#include "dialog/grouptab.h"
#include "engine/connectivitycomputation.h"
#include "engine/connectivityobject.h"
#include "plugin/prompts/filefolders.h"
#include "plugin/prompts/prompts.h"
#include "plugin/windows/placewindow.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QPushButton>

// The dialog's workspaces (data/workspace.h) and its closing: what a day's
// work leaves, written to one file and read back into the tabs.

namespace {

workspace::Profile profileOf(const Subject &s)
{
    return workspace::Profile{s.choice(), s.regionMode() == RegionMode::VoxelToVoxel, s.denoise()};
}

void applyProfile(Subject &s, const workspace::Profile &profile)
{
    s.choice() = profile.choice;
    s.setRegionMode(profile.voxelToVoxel ? RegionMode::VoxelToVoxel : RegionMode::SeedToSeed);
    s.denoise() = profile.denoise;
}

workspace::SubjectEntry entryOf(const Subject &s, const QString &vmrPath)
{
    workspace::SubjectEntry entry;
    entry.name = s.name();
    entry.vmr = vmrPath;
    if (!s.vtcPath().isEmpty())
        entry.vtc = workspace::FileRecord::of(s.vtcPath());
    if (!s.voiPath().isEmpty())
        entry.voi = workspace::FileRecord::of(s.voiPath());
    if (s.hasProtocol() && !s.protocolFromVtc() && !s.protocolSource().isEmpty())
        entry.prt = workspace::FileRecord::of(s.protocolSource());
    if (!s.confoundsPath().isEmpty())
        entry.confounds = workspace::FileRecord::of(s.confoundsPath());
    entry.profile = profileOf(s);
    return entry;
}

workspace::ResultEntry entryOf(const ConnectivityObject &result)
{
    workspace::ResultEntry entry;
    entry.subject = result.name();
    entry.choice = result.choice();
    entry.nodeLabels = seedLabels(&result);
    entry.matrices = result.matrices();
    entry.hasTrees = result.hasMst();
    entry.trees = result.mstMatrices();
    entry.treeEdges = result.mstIntMatrices();
    entry.emptySegments = result.emptySegments();
    entry.filter = result.selection().filter();
    entry.includedNodes = result.selection().includedNodes();
    const auto *window = qobject_cast<QWidget *>(result.ui());
    entry.windowOpen = window && window->isVisible();
    if (const ResultWindow *views = result.ui() ? qobject_cast<ResultWindow *>(result.ui()) : nullptr)
        entry.views = views->openViews();
    return entry;
}

// The segments a result's matrices belong to, made again from its subject
// as the computation made them; an error when they do not match the matrices.
core::Result<core::IntervalTable> segmentsFor(const Subject &subject, const workspace::ResultEntry &entry)
{
    const int volumes = subject.timeSeries().isEmpty() ? 0 : int(subject.timeSeries().first().cols());
    core::IntervalTable segments;
    switch (entry.choice.scope) {
    case core::Scope::WholeRun:
        segments = core::IntervalTable::wholeRun(volumes);
        break;
    case core::Scope::PerInterval:
        segments = core::IntervalTable(subject.protocol());
        break;
    case core::Scope::Windows: {
        const core::IntervalTable conditions =
            entry.choice.windowConditions ? core::IntervalTable(subject.protocol()) : core::IntervalTable();
        const core::Result<core::IntervalTable> windows = core::IntervalTable::slidingWindows(
            volumes, entry.choice.windows.length, entry.choice.windows.step, conditions);
        if (!windows)
            return windows.error();
        segments = windows.value();
        break;
    }
    }
    if (segments.size() != entry.matrices.size())
        return core::Error::plain(Weftmap::tr("its %1 matrices do not match the %2 segments of its run")
                                      .arg(entry.matrices.size())
                                      .arg(segments.size()));
    return segments;
}

} // namespace

// ---- Closing ----

void Weftmap::reject()
{
    close();
}

void Weftmap::closeEvent(QCloseEvent *event)
{
    if (confirmClose())
        event->accept();
    else
        event->ignore();
}

bool Weftmap::confirmClose()
{
    const int results = groupTab->results().size();
    if (results == 0)
        return true;
    const QMessageBox::StandardButton answer = prompts::message(
        this, QMessageBox::Question, tr("Close Weftmap"),
        tr("%n result(s) are open. Closing the plug-in closes their windows and discards them. Save them in a "
           "workspace first?",
           nullptr, results),
        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Cancel);
    if (answer == QMessageBox::Discard)
        return true;
    if (answer != QMessageBox::Save)
        return false;
    const QString path = prompts::saveFileName(this, tr("Save workspace"),
                                               filefolders::suggestedPath(QStringLiteral("workspace.json")),
                                               tr("Weftmap workspace (*.json)"), QStringLiteral("json"));
    if (path.isEmpty())
        return false;
    filefolders::remember(path);
    const core::Error error = writeWorkspace(path);
    if (error.isSet()) {
        prompts::message(this, QMessageBox::Warning, tr("Save workspace"),
                         tr("The workspace was not saved: %1. The plug-in stays open.").arg(error.toString()));
        return false;
    }
    return true;
}

// ---- Saving ----

workspace::Workspace Weftmap::currentWorkspace() const
{
    workspace::Workspace w;
    w.useProtocol = dataTab->useProtocol();
    w.defaults = profileOf(defaultsProfile());
    const SubjectsModel *model = dataTab->subjects();
    const QMap<int, QString> vmrs = Subject::openVmrPaths(pluginObject);
    QVector<const Subject *> saved;
    for (int row = 0; row < model->count(); ++row) {
        const Subject &s = model->subject(row);
        const QString vmr = s.vmrDocument() > 0 ? vmrs.value(s.vmrDocument()) : dataTab->vmrPath(row);
        w.subjects.append(entryOf(s, vmr.isEmpty() ? dataTab->vmrPath(row) : vmr));
        saved.append(&s);
    }
    for (const ConnectivityObject *result : groupTab->results()) {
        // A result outlives its row on the Data tab; its subject comes back with it.
        const Subject *s = result->subject();
        if (s && !saved.contains(s)) {
            w.subjects.append(entryOf(*s, vmrs.value(s->vmrDocument())));
            saved.append(s);
        }
        w.results.append(entryOf(*result));
    }
    return w;
}

core::Error Weftmap::writeWorkspace(const QString &path) const
{
    return core::saveWholeFile(path, workspace::toJson(currentWorkspace()));
}

void Weftmap::saveWorkspace()
{
    const QString path = prompts::saveFileName(this, tr("Save workspace"),
                                               filefolders::suggestedPath(QStringLiteral("workspace.json")),
                                               tr("Weftmap workspace (*.json)"), QStringLiteral("json"));
    if (path.isEmpty())
        return;
    filefolders::remember(path);
    const core::Error error = writeWorkspace(path);
    if (error.isSet()) {
        prompts::message(this, QMessageBox::Warning, tr("Save workspace"),
                         tr("The workspace was not saved: %1").arg(error.toString()));
        return;
    }
    logLine(tr("Workspace saved to %1: %n subject(s)", nullptr, dataTab->subjects()->count())
                .arg(QDir::toNativeSeparators(path))
            + tr(", %n result(s).", nullptr, groupTab->results().size()));
}

// ---- Opening ----

void Weftmap::openWorkspace()
{
    const int subjects = dataTab->subjects()->count();
    const int results = groupTab->results().size();
    if (subjects > 0 || results > 0) {
        const QMessageBox::StandardButton answer = prompts::message(
            this, QMessageBox::Question, tr("Open workspace"),
            tr("Opening a workspace replaces the %n subject(s)", nullptr, subjects)
                + tr(" and %n result(s) here. Continue?", nullptr, results),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        if (answer != QMessageBox::Yes)
            return;
    }
    const QString path = prompts::openFileName(this, tr("Open workspace"), filefolders::startFolder(),
                                               tr("Weftmap workspace (*.json)"));
    if (path.isEmpty())
        return;
    filefolders::remember(path);
    const core::Result<QStringList> opened = readWorkspace(path);
    if (!opened) {
        prompts::message(this, QMessageBox::Warning, tr("Open workspace"),
                         tr("The workspace was not opened: %1").arg(opened.error().toString()));
        return;
    }
    logLine(tr("Workspace %1 opened.").arg(QDir::toNativeSeparators(path)));
    if (!opened.value().isEmpty())
        prompts::message(this, QMessageBox::Warning, tr("Open workspace"),
                         tr("The workspace was opened; this could not be restored:") + QLatin1Char('\n')
                             + opened.value().join(QLatin1Char('\n')));
}

core::Result<QStringList> Weftmap::readWorkspace(const QString &path)
{
    const core::Result<QByteArray> bytes = core::inputs::readWhole(path, core::inputs::WorkspaceFile);
    if (!bytes)
        return bytes.error();
    const core::Result<workspace::Workspace> read = workspace::fromJson(bytes.value(), path);
    if (!read)
        return read.error();
    const workspace::Workspace &w = read.value();

    // The work here gives way to the workspace's.
    groupTab->release(groupTab->results());
    dataTab->removeAll();
    dataTab->cbox_UseProtocol->setChecked(w.useProtocol);
    applyProfile(defaultsProfile(), w.defaults);

    QStringList problems;
    QStringList intact;
    SubjectsModel *model = dataTab->subjects();
    for (const workspace::SubjectEntry &entry : w.subjects) {
        const int row = dataTab->addSubject();
        connectRow(row);
        model->setData(model->index(row, DataTab::NameColumn), entry.name, Qt::EditRole);
        if (!dataTab->chooseVmr(row, entry.vmr)) {
            problems.append(tr("%1: its VMR %2 is not open in the host; open it and open the workspace again.")
                                .arg(entry.name, QDir::toNativeSeparators(entry.vmr)));
            continue;
        }
        bool unchanged = true;
        const struct
        {
            const workspace::FileRecord &file;
            QString (DataTab::*take)(int, const QString &);
        } files[] = {{entry.vtc, &DataTab::takeVtcFile}, {entry.voi, &DataTab::takeVoiFile},
                     {entry.prt, &DataTab::takePrtFile}, {entry.confounds, &DataTab::takeConfoundsFile}};
        for (const auto &f : files) {
            if (!f.file.isSet())
                continue;
            const QString change = f.file.change();
            if (!change.isEmpty()) {
                problems.append(QStringLiteral("%1: %2 %3.").arg(entry.name, QDir::toNativeSeparators(f.file.path),
                                                                 change));
                unchanged = false;
                if (!QFileInfo::exists(f.file.path))
                    continue;
            }
            const QString refused = (dataTab->*f.take)(row, f.file.path);
            if (!refused.isEmpty()) {
                problems.append(entry.name + QStringLiteral(": ") + refused);
                unchanged = false;
            }
        }
        Subject &subject = model->subject(row);
        applyProfile(subject, entry.profile);
        if (unchanged && subject.loaded())
            intact.append(entry.name);
    }
    // The Connectivity tab shows the profiles as they came.
    connectivityTab->showProfile();
    restoreResults(w, intact, problems);
    return problems;
}

void Weftmap::restoreResults(const workspace::Workspace &opened, const QStringList &intact, QStringList &problems)
{
    const SubjectsModel *model = dataTab->subjects();
    for (const workspace::ResultEntry &entry : opened.results) {
        if (!intact.contains(entry.subject)) {
            problems.append(tr("%1: its result was not restored: its files are not as they were; compute it again.")
                                .arg(entry.subject));
            continue;
        }
        if (groupTab->hasResultNamed(entry.subject))
            continue;
        std::shared_ptr<Subject> subject;
        for (int row = 0; row < model->count() && !subject; ++row) {
            if (model->subject(row).name() == entry.subject)
                subject = model->subjectHandle(row);
        }
        if (!subject)
            continue;
        subject->setUseProtocol(entry.choice.windowConditions);
        const core::Result<core::IntervalTable> segments = segmentsFor(*subject, entry);
        if (!segments) {
            problems.append(tr("%1: its result was not restored: %2.").arg(entry.subject, segments.error().reason));
            continue;
        }
        auto *result = new ConnectivityObject(entry.subject, this);
        result->setSubject(subject);
        result->setOrigin(connectivity::resultOrigin(*subject, entry.choice, entry.emptySegments));
        result->setMatrices(entry.matrices);
        result->setNodeLabels(entry.nodeLabels);
        if (entry.choice.scope == core::Scope::Windows)
            result->setSegments(segments.value());
        if (entry.hasTrees)
            result->setMstMatrices(entry.trees, entry.treeEdges);
        result->setFilter(entry.filter);
        result->setIncludedNodes(entry.includedNodes);
        groupTab->addResult(result);
        subject->setComputed(true);
        connectivityTab->subjectComputed(subject.get());
        if (entry.windowOpen) {
            windows::placeWindow(qobject_cast<QWidget *>(result->prepareUI()), btn_OpenWorkspace);
            if (auto *window = qobject_cast<ResultWindow *>(result->ui()))
                window->showViews(entry.views);
        }
    }
}
