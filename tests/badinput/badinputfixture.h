#pragma once

// Small, good host files written by the test and a session of the real host
// library with the real main dialog, so that a case can spoil one file and
// watch what the user gets.

#include "corvana/formats.h"
#include "corvana/host.h"
#include "corvana/writers.h"
#include "dialog/weftmap.h"
#include "plugin/module/weftmap_plugin.h"
#include "plugin/settings.h"
#include "support/boxrun.h"
#include "support/scriptedprompts.h"

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace badinput {

constexpr int Volumes = 20;
enum Column { NameColumn = 0, VmrColumn = 1, VtcColumn = 2, VoiColumn = 3, PrtColumn = 4 };

// The 4 x 2 x 1 box of support/boxrun.h, float values.
inline corvana::VtcData smallVtc(const QString &linkedProtocol = QString())
{
    boxrun::Box box;
    box.volumes = Volumes;
    box.linkedProtocol = linkedProtocol;
    return boxrun::vtc(box, [](int k, int t) { return float(((t + Volumes * k) * 7) % 13) + float(k); });
}

inline corvana::VoiRegion region(const QString &name, const std::vector<std::array<int, 3>> &voxels)
{
    corvana::VoiRegion r;
    r.name = name;
    r.voxels = voxels;
    return r;
}

// Three regions of two voxels each inside the box, native space, 1 mm.
inline corvana::VoiSet threeRegions()
{
    return boxrun::regions(boxrun::Box(), {{0, 1}, {2, 3}, {4, 7}}, {"R1", "R2", "R3"});
}

inline corvana::ProtocolCondition condition(const QString &name, const std::vector<int> &starts,
                                            const std::vector<int> &ends)
{
    corvana::ProtocolCondition c;
    c.name = name;
    c.starts = starts;
    c.ends = ends;
    return c;
}

// Rest 1-10, Task 11-20.
inline corvana::ProtocolData restTask()
{
    corvana::ProtocolData p;
    p.experiment = QStringLiteral("Run");
    p.conditions = {condition(QStringLiteral("Rest"), {1}, {10}),
                    condition(QStringLiteral("Task"), {11}, {20})};
    return p;
}

// The host with one 256^3 VMR open, the plug-in bound to it, the given
// settings file (none when empty), and a shown main dialog whose prompts are
// scripted. "%DIR%" in the settings stands for the session's folder.
class Session
{
public:
    explicit Session(const QByteArray &ini = QByteArray())
    {
        corvana::Host &host = corvana::Host::instance();
        host.reset();
        QFile::remove(settingsFilePath());
        bool written = true;
        if (!ini.isEmpty()) {
            QDir().mkpath(QFileInfo(settingsFilePath()).absolutePath());
            written = corvana::writeBytes(settingsFilePath(),
                                          QByteArray(ini).replace("%DIR%", QFile::encodeName(dir.path())));
        }
        bound = dir.isValid() && written && plugin.bindHost()
                && corvana::writeVmr(path("anat.vmr"), 256, 256, 256)
                && host.openDocument(path("anat.vmr"));
        prompts = std::make_unique<ScriptedPrompts>();
        dialog = std::make_unique<Weftmap>();
        dialog->setPlugin(&plugin);
        dialog->show();
        host.clearLog();
    }

    ~Session()
    {
        dialog.reset();
        prompts.reset();
        QFile::remove(settingsFilePath());
    }

    bool ready() const { return bound; }
    QString path(const QString &name) const { return dir.filePath(name); }
    QString path(const char *name) const { return path(QString::fromUtf8(name)); }

    template<typename T>
    T *find(const char *name) const
    {
        return dialog->findChild<T *>(QString::fromLatin1(name));
    }

    QTableView *table() const { return find<QTableView>("tbl_Subjects"); }
    QAbstractItemModel *model() const { return table()->model(); }
    QPushButton *button(int row, int column) const
    {
        return qobject_cast<QPushButton *>(table()->indexWidget(model()->index(row, column)));
    }

    // Adds a row, names it when a name is given and picks the open VMR.
    int addRow(const QString &name = QString())
    {
        QTest::mouseClick(find<QPushButton>("btn_AddSubject"), Qt::LeftButton);
        const int row = model()->rowCount() - 1;
        if (!name.isEmpty())
            model()->setData(model()->index(row, NameColumn), name, Qt::EditRole);
        if (auto *vmr = qobject_cast<QComboBox *>(table()->indexWidget(model()->index(row, VmrColumn))))
            vmr->setCurrentIndex(1);
        return row;
    }

    // Clicks a file button; the file dialog answers with file (empty: cancel).
    // Message boxes that follow are dismissed and recorded.
    void choose(int row, int column, const QString &file)
    {
        prompts->selectFile(file);
        if (QPushButton *b = button(row, column))
            b->click();
    }

    void setUseProtocol(bool on) const { find<QCheckBox>("cbox_UseProtocol")->setChecked(on); }

    void selectProfile(const QString &name) const
    {
        auto *profiles = find<QComboBox>("cBox_connectivityProfile");
        profiles->setCurrentIndex(profiles->findText(name));
    }

    // Texts of the message boxes shown so far.
    QStringList boxTexts() const
    {
        QStringList texts;
        for (const ScriptedPrompts::Seen &seen : prompts->seen()) {
            if (seen.className == QLatin1String("QMessageBox"))
                texts << seen.text;
        }
        return texts;
    }

    static QStringList log() { return corvana::Host::instance().logLines(); }

    QTemporaryDir dir;
    Weftmap_Plugin plugin;
    std::unique_ptr<ScriptedPrompts> prompts;
    std::unique_ptr<Weftmap> dialog;

private:
    bool bound = false;
};

} // namespace badinput
