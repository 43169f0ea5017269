#pragma once

// Small host files for the main dialog's tests, written into a temporary
// folder, and helpers that drive the dialog through its real widgets.

#include "corvana/host.h"
#include "corvana/writers.h"
#include "data/subjectsmodel.h"
#include "dialog/weftmap.h"
#include "plugin/module/weftmap_plugin.h"
// scriptedprompts.h uses QAbstractButton without including it.
#include <QAbstractButton>
#include "support/boxrun.h"
#include "support/scriptedprompts.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace fixture {

// What a file button reads for a chosen file, and its tool tip.
inline QString shownPath(const QString &path)
{
    const QFileInfo info(path);
    return QFileInfo(info.absolutePath()).fileName() + QLatin1Char('/') + info.fileName();
}
inline QString fullPath(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

enum Column { Name = 0, Vmr = 1, Vtc = 2, Voi = 3, Prt = 4 };

// A header-only 256^3 VMR, VTCs with and without a linked protocol, a VTC
// whose box reaches past the VMR, VOI files with one, three and twelve
// regions, a VOI file with 1.5 mm voxels, a good and an unparsable PRT.
class Files
{
public:
    Files()
    {
        QString error;
        ok = corvana::writeVmr(path("anat.vmr"), 256, 256, 256, QByteArray(), &error)
             && writeProtocol(path("task.prt")) && writeVtcFile(path("plain.vtc"), QString())
             && writeVtcFile(path("linked.vtc"), QStringLiteral("task.prt"))
             && writeVtcFile(path("wide.vtc"), QString(), 300)
             && writeRegions(path("three.voi"), 3, 1.0f) && writeRegions(path("one.voi"), 1, 1.0f)
             && writeRegions(path("twelve.voi"), 12, 1.0f)
             && writeRegions(path("coarse.voi"), 3, 1.5f)
             && corvana::writeBytes(path("broken.prt"), QByteArray("format: something else\n"), &error);
    }

    QString path(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }
    QString missing() const { return dir.filePath(QStringLiteral("nowhere/gone.vtc")); }

    bool ok = false;

private:
    static bool writeVtcFile(const QString &file, const QString &protocol, int xEnd = 104)
    {
        boxrun::Box box;
        box.X = xEnd - 100;
        box.Y = 4;
        box.Z = 4;
        box.yFirst = 100;
        box.zFirst = 100;
        box.linkedProtocol = protocol;
        return corvana::writeVtc(
            file, boxrun::vtc(box, [&box](int k, int t) { return float(((t + box.volumes * k) * 7) % 13); }));
    }

    static bool writeRegions(const QString &file, int regions, float voxelSize)
    {
        corvana::VoiSet set;
        set.space = corvana::VoiSpace::Native;
        set.voxelSize = {{1.0f, 1.0f, voxelSize}};
        for (int r = 0; r < regions; ++r) {
            corvana::VoiRegion region;
            region.name = QStringLiteral("R%1").arg(r + 1);
            region.voxels.push_back({{100 + r % 4, 101, 102}});
            region.voxels.push_back({{100 + r % 4, 102, 102}});
            set.regions.append(region);
        }
        return corvana::writeVoi(file, set);
    }

    static bool writeProtocol(const QString &file)
    {
        corvana::ProtocolData protocol;
        protocol.experiment = QStringLiteral("Demo");
        corvana::ProtocolCondition rest;
        rest.name = QStringLiteral("Rest");
        rest.starts = {1, 11};
        rest.ends = {5, 15};
        corvana::ProtocolCondition task;
        task.name = QStringLiteral("Task");
        task.starts = {6, 16};
        task.ends = {10, 20};
        protocol.conditions = {rest, task};
        return corvana::writePrt(file, protocol);
    }

    QTemporaryDir dir;
};

// The host with the fixture VMR open, the plug-in bound to it, and a dialog.
class Session
{
public:
    Session()
    {
        corvana::Host::instance().reset();
        bound = plugin.bindHost()
                && corvana::Host::instance().openDocument(files.path("anat.vmr"));
        dialog = std::make_unique<Weftmap>();
        dialog->setPlugin(&plugin);
        dialog->show();
    }

    bool ready() const { return files.ok && bound; }

    template <typename T>
    T *find(const char *name) const
    {
        return dialog->findChild<T *>(QString::fromLatin1(name));
    }

    QTableView *table() const { return find<QTableView>("tbl_Subjects"); }
    SubjectsModel *model() const { return qobject_cast<SubjectsModel *>(table()->model()); }
    QComboBox *profiles() const { return find<QComboBox>("cBox_connectivityProfile"); }

    QWidget *cell(int row, int column) const
    {
        return table()->indexWidget(table()->model()->index(row, column));
    }
    QPushButton *button(int row, int column) const { return qobject_cast<QPushButton *>(cell(row, column)); }
    QComboBox *vmr(int row) const { return qobject_cast<QComboBox *>(cell(row, Vmr)); }

    void addSubjects(int n) const
    {
        for (int i = 0; i < n; ++i)
            QTest::mouseClick(find<QPushButton>("btn_AddSubject"), Qt::LeftButton);
    }

    // Clicks a row's file button and answers the file dialog with path (empty: cancel).
    void choose(int row, int column, const QString &path)
    {
        prompts.selectFile(path);
        button(row, column)->click();
    }

    // Picks the first open VMR and the given VTC and VOI files.
    void fill(int row, const QString &vtc, const QString &voi)
    {
        vmr(row)->setCurrentIndex(1);
        choose(row, Vtc, vtc);
        choose(row, Voi, voi);
    }

    void setUseProtocol(bool on) const { find<QAbstractButton>("cbox_UseProtocol")->setChecked(on); }

    QStringList profileTexts() const
    {
        QStringList texts;
        for (int i = 0; i < profiles()->count(); ++i)
            texts << profiles()->itemText(i);
        return texts;
    }

    Files files;
    Weftmap_Plugin plugin;
    ScriptedPrompts prompts;
    std::unique_ptr<Weftmap> dialog;

private:
    bool bound = false;
};

} // namespace fixture
