#pragma once

// The main dialog on the substitute host as a person meets it: one VMR open,
// no settings file, modal prompts answered by a script. Tests of the dialog's
// slots share it instead of each building the same stage.

#include "data/hostfixtures.h"
#include "support/boxrun.h"
#include "support/scriptedprompts.h"

#include "dialog/weftmap.h"
#include "engine/connectivityobject.h"
#include "plugin/module/weftmap_plugin.h"
#include "plugin/settings.h"

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

struct MainDialogFixture
{
    // For initTestCase: the plug-in's host functions bound to the substitute host.
    bool bindHost()
    {
        corvana::Host::instance().reset();
        return plugin.bindHost();
    }

    // For init: a fresh host with a VMR open, no settings file and the dialog
    // shown; results open in windows only with showResults.
    bool openDialog(bool showResults = false)
    {
        corvana::Host &host = corvana::Host::instance();
        host.reset();
        dir = std::make_unique<QTemporaryDir>();
        if (!dir->isValid() || !host.openDocument(fixtures::writeVmr(*dir)))
            return false;
        QFile::remove(settingsFilePath());
        script = std::make_unique<ScriptedPrompts>();
        return reopenDialog(showResults);
    }

    // A new dialog on the same host, as after the settings file changed.
    bool reopenDialog(bool showResults = false)
    {
        delete dialog;
        dialog = new Weftmap;
        dialog->setPlugin(&plugin);
        dialog->show();
        if (!QTest::qWaitForWindowExposed(dialog))
            return false;
        widget<QCheckBox>("chkBox_ShowResults")->setChecked(showResults);
        return true;
    }

    // For cleanup.
    void closeDialog()
    {
        delete dialog;
        script.reset();
        QFile::remove(settingsFilePath());
    }

    template <typename T>
    T *widget(const char *name) const
    {
        T *w = dialog->findChild<T *>(QLatin1String(name));
        if (!w)
            qWarning("no widget %s", name);
        return w;
    }

    void click(const char *button) const { QTest::mouseClick(widget<QPushButton>(button), Qt::LeftButton); }

    QList<ConnectivityObject *> results() const
    {
        return dialog->findChildren<ConnectivityObject *>(QString(), Qt::FindDirectChildrenOnly);
    }

    QString log() const { return corvana::Host::instance().logLines().join(QLatin1Char('\n')); }

    // A new row of the Data tab (renamed first when a name is given) with the
    // open VMR, then the run and the regions chosen through their file
    // dialogs, as a person does; returns the row.
    int addSubject(const QString &vtcPath, const QString &voiPath, const QString &name = QString())
    {
        auto *table = widget<QTableView>("tbl_Subjects");
        click("btn_AddSubject");
        QAbstractItemModel *model = table->model();
        const int row = model->rowCount() - 1;
        if (!name.isEmpty())
            model->setData(model->index(row, 0), name, Qt::EditRole);
        if (auto *vmr = qobject_cast<QComboBox *>(table->indexWidget(model->index(row, 1))))
            vmr->setCurrentIndex(1);
        script->selectFile(vtcPath);
        if (auto *button = qobject_cast<QPushButton *>(table->indexWidget(model->index(row, 2))))
            button->click();
        script->selectFile(voiPath);
        if (auto *button = qobject_cast<QPushButton *>(table->indexWidget(model->index(row, 3))))
            button->click();
        return row;
    }

    void selectProfile(const QString &name) const
    {
        auto *profiles = widget<QComboBox>("cBox_connectivityProfile");
        profiles->setCurrentIndex(profiles->findText(name));
    }

    void compute() const { click("btn_Compute"); }

    // Files of the small run (support/boxrun.h) in the test's folder.
    QString writeRun(const QString &name, const boxrun::Box &box, const std::function<float(int, int)> &value) const
    {
        return fixtures::writeVtc(*dir, name, boxrun::vtc(box, value));
    }
    QString writeRegions(const QString &name, const boxrun::Box &box, const QVector<QVector<int>> &regions) const
    {
        return fixtures::writeVoi(*dir, name, boxrun::regions(box, regions));
    }

    Weftmap_Plugin plugin;
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<ScriptedPrompts> script;
    QPointer<Weftmap> dialog;
};
