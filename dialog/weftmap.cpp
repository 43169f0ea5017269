/*
 * Builds the plug-in's main dialog, three scrolling tabs above a row of buttons, and connects
 * their controls. Most slots only hand the action on: subjects and their files to dataTab,
 * profiles and computing options to connectivityTab, results to groupTab. News travels the other
 * way as signals: a completed or renamed subject updates the profile list, and released results
 * refresh the buttons and let their profiles compute again. The form must exist before it is
 * connected, and the widgets of a subject's row are connected only when that row is added.
 */
#include "dialog/weftmap.h"

#include "data/subject.h"
#include "data/subjectsmodel.h"
#include "dialog/connectivitytab.h"
#include "dialog/datatab.h"
#include "dialog/grouptab.h"
#include "dialog/helpbrowser.h"
#include "dialog/scrollpage.h"
#include "engine/connectivityobject.h"
#include "plugin/debugline.h"
#include "dialog/keyboardfocus.h"
#include "plugin/hostboundplugin.h"
#include "plugin/settings.h"
#include "plugin/windows/placewindow.h"
#include "results/connectivityobjectui.h"
#include "widgets/helpkey.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QComboBox>
#include <QDebug>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpacerItem>
#include <QTabWidget>
#include <QVBoxLayout>

Weftmap::Weftmap(QWidget *parent)
    : QDialog(parent)
{
    // The order matters: connectForm takes the pointers that setupUi fills in, and loadSettings
    // runs last, on a form that is complete and connected.
    setupUi();
    connectForm();
    // The results this dialog computes open their windows through it.
    setResultsDialogFactory(&ConnectivityObjectUI::factory());
    // F1 in this dialog and in every result window and view opens the guide.
    helpkey::setOpener([this] { showHelp(); });
    helpkey::install(this);

    setObjectName(QStringLiteral("Weftmap"));
    // Agrees with cbox_KeepOnTop, which setupUi ticks; change both together.
    setWindowFlags(Qt::WindowStaysOnTopHint);

    loadSettings();
}

Weftmap::~Weftmap()
{
    // The opener captures this dialog. Left in place, F1 in a result window that outlives the
    // dialog would call into a destroyed object.
    helpkey::setOpener({});
    pluginObject = nullptr;
}

void Weftmap::setPlugin(HostBoundPlugin *plugin)
{
    pluginObject = plugin;
    // The data tab is given the plug-in as well, so the two must be set together; set it through
    // here, not on pluginObject alone.
    dataTab->setPlugin(plugin);
}

HostBoundPlugin *Weftmap::plugin() const
{
    return pluginObject;
}

void Weftmap::setupUi()
{
    setObjectName(QString::fromUtf8("Weftmap"));
    resize(533, 740);
    setSizeGripEnabled(false);
    setModal(false);
    verticalLayout = new QVBoxLayout(this);
    verticalLayout->setSpacing(6);
    verticalLayout->setContentsMargins(11, 11, 11, 11);
    verticalLayout->setObjectName(QString::fromUtf8("verticalLayout"));
    tabWidget = new QTabWidget(this);
    tabWidget->setObjectName(QString::fromUtf8("tabWidget"));
    tabWidget->setMovable(false);

    dataTab = new DataTab(tabWidget);
    connectivityTab = new ConnectivityTab(tabWidget);
    // The connectivity tab works on the data tab's own subjects model, not on a second list, so
    // the data tab has to be created first.
    connectivityTab->setSubjects(dataTab->subjects());
    groupTab = new GroupTab(tabWidget);
    // Each tab scrolls on a screen too small for it.
    tabWidget->addTab(new ScrollPage(dataTab), QString());
    tabWidget->addTab(new ScrollPage(connectivityTab), QString());
    tabWidget->addTab(new ScrollPage(groupTab), QString());
    verticalLayout->addWidget(tabWidget);

    horizontalLayout_13 = new QHBoxLayout();
    horizontalLayout_13->setSpacing(10);
    horizontalLayout_13->setObjectName(QString::fromUtf8("horizontalLayout_13"));
    btn_Help = new QPushButton(this);
    btn_Help->setObjectName(QString::fromUtf8("btn_Help"));
    horizontalLayout_13->addWidget(btn_Help);
    cbox_KeepOnTop = new QCheckBox(this);
    cbox_KeepOnTop->setObjectName(QString::fromUtf8("cbox_KeepOnTop"));
    // Set before the box is connected, and setChecked emits no clicked signal, so this does not
    // run toggled_keepWindowOnTop.
    cbox_KeepOnTop->setChecked(true);
    horizontalLayout_13->addWidget(cbox_KeepOnTop);
    btn_OpenWorkspace = new QPushButton(this);
    btn_OpenWorkspace->setObjectName(QString::fromUtf8("btn_OpenWorkspace"));
    horizontalLayout_13->addWidget(btn_OpenWorkspace);
    btn_SaveWorkspace = new QPushButton(this);
    btn_SaveWorkspace->setObjectName(QString::fromUtf8("btn_SaveWorkspace"));
    horizontalLayout_13->addWidget(btn_SaveWorkspace);
    // The expanding spacer takes the row's free width and pushes Close to the right edge.
    horizontalSpacer_7 = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    horizontalLayout_13->addItem(horizontalSpacer_7);
    btn_CloseDialog = new QPushButton(this);
    btn_CloseDialog->setObjectName(QString::fromUtf8("btn_CloseDialog"));
    horizontalLayout_13->addWidget(btn_CloseDialog);
    verticalLayout->addLayout(horizontalLayout_13);

    retranslateUi();
    tabWidget->setCurrentIndex(0);
    // Comes after the tabs and buttons are built, because it reaches only the widgets that exist
    // by now.
    keyboardfocus::showBelow(this);
    // Large enough for every tab without scrolling; placing the window
    // shrinks it to the screen.
    resize(size().expandedTo(sizeHint()));
}

void Weftmap::retranslateUi()
{
    setWindowTitle(tr("Weftmap Plugin"));
    // The indices follow the order of the addTab calls in setupUi, which leave the titles empty. A
    // tab inserted there shifts the numbers here.
    tabWidget->setTabText(0, tr("Data"));
    tabWidget->setTabText(1, tr("Functional Connectivity"));
    tabWidget->setTabText(2, tr("Group Analysis"));
    btn_Help->setText(tr("Help"));
    cbox_KeepOnTop->setText(tr("Keep on top"));
    btn_OpenWorkspace->setText(tr("Open workspace\u2026"));
    btn_OpenWorkspace->setToolTip(tr("Open the subjects, profiles and results saved in a workspace file"));
    btn_SaveWorkspace->setText(tr("Save workspace\u2026"));
    btn_SaveWorkspace->setToolTip(tr("Save the subjects, their profiles and the results, with their filters, "
                                     "node choices and open windows, in one file"));
    btn_CloseDialog->setText(tr("Close"));
}

void Weftmap::connectForm()
{
    const DataTab *d = dataTab;
    const ConnectivityTab *c = connectivityTab;
    const GroupTab *g = groupTab;
    connect(btn_CloseDialog, &QPushButton::clicked, this, &Weftmap::closeDialog);
    // subjects_OpenSelected has two overloads. The button uses the one without an argument, which
    // opens the whole selection; the double click below uses the one with an index, which opens
    // that item.
    connect(g->btn_OpenSubject, &QPushButton::clicked, this, QOverload<>::of(&Weftmap::subjects_OpenSelected));
    connect(d->btn_RemoveSubject, &QPushButton::clicked, this, &Weftmap::removeSubject);
    connect(g->btn_ReleaseSubject, &QPushButton::clicked, this, &Weftmap::subjects_ReleaseSelected);
    connect(d->btn_AddSubject, &QPushButton::clicked, this, &Weftmap::addSubject);
    connect(g->btn_ReleaseAllSubjects, &QPushButton::clicked, this, &Weftmap::subjects_ReleaseAll);
    connect(d->btn_RemoveAll, &QPushButton::clicked, this, &Weftmap::removeAllSubjects);
    // currentIndexChanged also fires when code changes the current entry, so the form follows the
    // profile however it came to be selected.
    connect(c->cBox_connectivityProfile, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &Weftmap::subjectProfile_Changed);
    // The radio buttons and most check boxes are connected by clicked, which setChecked does not
    // emit. Code can therefore show a profile's options without writing them back through these
    // slots.
    connect(c->rbtn_VoxelToVoxel, &QRadioButton::clicked, this, &Weftmap::click_VoxelToVoxel);
    connect(c->rbtn_SeedToSeed, &QRadioButton::clicked, this, &Weftmap::click_SeedToSeed);
    connect(c->btn_ConfigureVOIs, &QPushButton::clicked, this, &Weftmap::configurationSeedToSeedVOIs);
    connect(c->rbtn_Correlation, &QRadioButton::clicked, this, &Weftmap::click_MeasureCorrelation);
    connect(c->rbtn_PartialCorrelation, &QRadioButton::clicked, this, &Weftmap::click_MeasurePartCorrelation);
    connect(c->rbtn_Covariance, &QRadioButton::clicked, this, &Weftmap::click_MeasureCovariance);
    connect(c->rbtn_Tangent, &QRadioButton::clicked, this, &Weftmap::click_MeasureTangent);
    connect(c->chkBox_LedoitWolf, &QCheckBox::clicked, this, &Weftmap::click_LedoitWolf);
    connect(c->chkBox_FisherZ, &QCheckBox::clicked, this, &Weftmap::click_FisherZ);
    connect(c->rdBtn_Static, &QRadioButton::clicked, this, &Weftmap::click_Static);
    connect(c->rdBtn_Dynamic, &QRadioButton::clicked, this, &Weftmap::click_Dynamic);
    connect(c->btn_ConfigureDynamic, &QPushButton::clicked, this, &Weftmap::configureDynamic);
    connect(c->rbtn_AbsoluteMtx, &QRadioButton::clicked, this, &Weftmap::click_MtxAbsolute);
    connect(c->rbtn_PositiveMtx, &QRadioButton::clicked, this, &Weftmap::click_MtxPositive);
    connect(c->rbtn_NegativeMtx, &QRadioButton::clicked, this, &Weftmap::click_MtxNegative);
    connect(c->chkBox_ComputeMST, &QCheckBox::clicked, this, &Weftmap::click_FilterMst);
    // activated is emitted only for the user's choice, so setting the box from code does not reach
    // setStrategy.
    connect(c->cbox_Strategy, QOverload<int>::of(&QComboBox::activated), connectivityTab, &ConnectivityTab::setStrategy);
    // Unlike clicked and activated, valueChanged also fires when code sets a new value, and so
    // does toggled for the Butterworth box. Whoever fills these controls from a profile must
    // reckon with the setters being called, unless signals are blocked.
    connect(c->dspin_FdThreshold, QOverload<double>::of(&QDoubleSpinBox::valueChanged), connectivityTab,
            &ConnectivityTab::setFdThreshold);
    connect(c->dspin_HighPass, QOverload<double>::of(&QDoubleSpinBox::valueChanged), connectivityTab,
            &ConnectivityTab::setHighPass);
    connect(c->dspin_LowPass, QOverload<double>::of(&QDoubleSpinBox::valueChanged), connectivityTab,
            &ConnectivityTab::setLowPass);
    connect(c->chkBox_Butterworth, &QCheckBox::toggled, connectivityTab, &ConnectivityTab::setButterworth);
    connect(c->dspin_RepetitionTime, QOverload<double>::of(&QDoubleSpinBox::valueChanged), connectivityTab,
            &ConnectivityTab::setRepetitionTime);
    connect(c->btn_Compute, &QPushButton::clicked, this, &Weftmap::computeConnectivity);
    connect(c->cbox_ConfigureVOI, QOverload<int>::of(&QComboBox::activated), this, &Weftmap::configureVoxelToVoxel);
    connect(d->cbox_UseProtocol, &QCheckBox::toggled, this, &Weftmap::toggled_useProtocol);
    // Needs the explicit overload, since the slot's name alone would be ambiguous.
    connect(g->list_ConnObjs, &QListWidget::doubleClicked, this,
            QOverload<QModelIndex>::of(&Weftmap::subjects_OpenSelected));
    connect(g->btn_ComputeGraphDistance, &QPushButton::clicked, this, &Weftmap::group_ComputeDistance);
    connect(g->list_ConnObjs, &QListWidget::itemSelectionChanged, this, &Weftmap::group_SelectedSubjects);
    connect(cbox_KeepOnTop, &QCheckBox::clicked, this, &Weftmap::toggled_keepWindowOnTop);
    connect(btn_Help, &QPushButton::clicked, this, &Weftmap::showHelp);
    connect(btn_SaveWorkspace, &QPushButton::clicked, this, &Weftmap::saveWorkspace);
    connect(btn_OpenWorkspace, &QPushButton::clicked, this, &Weftmap::openWorkspace);

    // From here on the senders are the model and the tabs: they report what has happened, and the
    // dialog passes it to the tab it concerns.
    connect(d->subjects(), &SubjectsModel::subjectNameChanged, this, &Weftmap::subjectNameChanged);
    connect(dataTab, &DataTab::subjectCompleted, this, &Weftmap::subjectCompleted);
    // Goes straight from tab to tab, as the dialog has nothing to add.
    connect(dataTab, &DataTab::subjectRemoved, connectivityTab, &ConnectivityTab::removeProfile);
    connect(groupTab, &GroupTab::resultsReleased, this, &Weftmap::resultsReleased);
}

void Weftmap::connectRow(int row)
{
    // Each row brings its own selector and file buttons, so they cannot be connected in
    // connectForm. Call this once for each new row; a second call would connect everything twice,
    // and one click would then open the file dialog twice.
    connect(dataTab->vmrSelector(row), QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &Weftmap::vmrDocumentChanged);
    // Pairs each file column with its slot. The row number is not passed along: the slots ask
    // rowOf about the sender, so they get the row as it is at the click, not as it was when
    // connected.
    const struct
    {
        int column;
        void (Weftmap::*slot)(bool);
    } buttons[] = {{DataTab::VtcColumn, &Weftmap::openVTCFile},
                   {DataTab::VoiColumn, &Weftmap::openVOIFile},
                   {DataTab::PrtColumn, &Weftmap::openPRTFile},
                   {DataTab::ConfoundsColumn, &Weftmap::openConfoundsFile}};
    for (const auto &b : buttons)
        connect(dataTab->fileButton(row, b.column), &QPushButton::clicked, this, b.slot);
}

void Weftmap::subjectCompleted(int row)
{
    // A complete subject is what makes the tab usable. The unavailable options are switched off
    // right after, since enabling the tab opens it as a whole.
    connectivityTab->setEnabled(true);
    disableUnavailableOptions();
    // The profile is tied to its subject by row, the same number that renaming uses.
    connectivityTab->addProfile(dataTab->subjects()->subject(row).name(), row);
}

void Weftmap::resultsReleased()
{
    // The list has changed, so the buttons must follow the selection that is left.
    group_SelectedSubjects();
    // A released subject's profile may compute again.
    connectivityTab->offerComputeAgain();
}

// ---- Data tab ----

void Weftmap::addSubject(bool)
{
    if (verbose())
        qDebug() << WEFTMAP_FUNCTION_SIGNATURE().constData();
    // addSubject returns the new row's number; the row's widgets must exist before connectRow can
    // look them up.
    connectRow(dataTab->addSubject());
}

void Weftmap::removeSubject(bool)
{
    dataTab->removeSelected();
}

void Weftmap::removeAllSubjects(bool)
{
    dataTab->removeAll();
}

void Weftmap::openVTCFile(bool)
{
    if (verbose())
        qDebug() << WEFTMAP_FUNCTION_SIGNATURE().constData();
    // sender() is set only while a signal is being delivered, so this slot and its three
    // neighbours work only through the connections made in connectRow, not when called directly.
    const int row = dataTab->rowOf(sender(), DataTab::VtcColumn);
    // A negative row means that the sender was not found in this column, and the click is ignored.
    if (row >= 0)
        dataTab->openVtcFile(row);
}

void Weftmap::openVOIFile(bool)
{
    if (verbose())
        qDebug() << WEFTMAP_FUNCTION_SIGNATURE().constData();
    const int row = dataTab->rowOf(sender(), DataTab::VoiColumn);
    if (row >= 0)
        dataTab->openVoiFile(row);
}

void Weftmap::openPRTFile(bool)
{
    if (verbose())
        qDebug() << WEFTMAP_FUNCTION_SIGNATURE().constData();
    // The column has to be the one paired with this slot in connectRow, otherwise the button is
    // looked for in the wrong place.
    const int row = dataTab->rowOf(sender(), DataTab::PrtColumn);
    if (row >= 0)
        dataTab->openPrtFile(row);
}

void Weftmap::openConfoundsFile(bool)
{
    if (verbose())
        qDebug() << WEFTMAP_FUNCTION_SIGNATURE().constData();
    const int row = dataTab->rowOf(sender(), DataTab::ConfoundsColumn);
    if (row >= 0)
        dataTab->openConfoundsFile(row);
}

void Weftmap::vmrDocumentChanged(int index)
{
    // The index is the entry chosen in the row's combo box; which row it belongs to is known only
    // from the box that sent the signal.
    dataTab->vmrDocumentChanged(dataTab->rowOf(sender(), DataTab::VmrColumn), index);
}

void Weftmap::makeSubjectImmutable(int index)
{
    dataTab->makeRowImmutable(index);
}

// The profile entry of the renamed subject follows it.
void Weftmap::subjectNameChanged(QString name, int row)
{
    connectivityTab->renameProfile(name, row);
}

void Weftmap::toggled_useProtocol(bool state)
{
    dataTab->showProtocolColumn(state);
}

// ---- Dialog actions ----

void Weftmap::closeDialog(bool)
{
    if (verbose())
        qDebug() << WEFTMAP_FUNCTION_SIGNATURE().constData();
    // The same path as closing the window by its frame, so a close event is handled alike for
    // both.
    close();
}

void Weftmap::toggled_keepWindowOnTop(bool state)
{
    // Starts from the present flags, so that only the hint changes and the window's other
    // properties stay.
    Qt::WindowFlags flags = windowFlags();
    if (state)
        flags |= Qt::WindowStaysOnTopHint;
    else
        flags &= ~Qt::WindowStaysOnTopHint;
    setWindowFlags(flags);
    // Changing the flags of a visible window hides it, so it has to be shown again.
    show();
    // The results' windows follow, so that none stays behind the dialog or above everything.
    for (ConnectivityObject *result : groupTab->results()) {
        // A result may have no window at the moment; the cast then gives null and the result is
        // skipped.
        auto *window = qobject_cast<QWidget *>(result->ui());
        if (!window)
            continue;
        // Read before the flag is changed, because the change itself hides the window. Without
        // this, either the open windows would vanish or the closed ones would appear.
        const bool shown = window->isVisible();
        window->setWindowFlag(Qt::WindowStaysOnTopHint, state);
        if (shown)
            window->show();
    }
}

void Weftmap::showHelp()
{
    // Made on the first request, from the button or F1, and kept as a child of the dialog. Later
    // requests reuse it, so it comes back at the page last read.
    if (!helpBrowser)
        helpBrowser = new HelpBrowser(this);
    windows::placeWindow(helpBrowser, btn_Help);
}

// ---- Group Analysis tab ----

void Weftmap::subjects_OpenSelected(QModelIndex index)
{
    if (verbose())
        qDebug() << WEFTMAP_FUNCTION_SIGNATURE().constData();
    // Takes the item that was double-clicked, whatever else is selected.
    groupTab->openAt(index);
}

void Weftmap::subjects_OpenSelected()
{
    if (verbose())
        qDebug() << WEFTMAP_FUNCTION_SIGNATURE().constData();
    groupTab->openSelected();
}

void Weftmap::subjects_ReleaseSelected()
{
    if (verbose())
        qDebug() << WEFTMAP_FUNCTION_SIGNATURE().constData();
    // The tab asks the user first. If results are released, its resultsReleased signal brings
    // control back to the dialog, so nothing needs refreshing here.
    groupTab->releaseSelected();
}

void Weftmap::subjects_ReleaseAll()
{
    if (verbose())
        qDebug() << WEFTMAP_FUNCTION_SIGNATURE().constData();
    // Ends in the same signal as releasing the selection, and so in the same refresh.
    groupTab->releaseAll();
}

void Weftmap::group_ComputeDistance()
{
    if (verbose())
        qDebug() << WEFTMAP_FUNCTION_SIGNATURE().constData();
    groupTab->computeDistance();
}

void Weftmap::group_SelectedSubjects()
{
    // The count is taken only for the debug output; the buttons are updated either way.
    if (verbose()) {
        qDebug() << WEFTMAP_FUNCTION_SIGNATURE().constData();
        qDebug() << "select subjects = " << groupTab->selectedCount();
    }
    // Runs on each change of the selection and again after a release, so it must cope with an
    // empty list.
    groupTab->followSelection();
}

// ---- Functional Connectivity tab ----

void Weftmap::disableUnavailableOptions()
{
    connectivityTab->disableUnavailableOptions();
}

void Weftmap::subjectProfile_Changed(int index)
{
    // The profile must be selected first: both the region list and the controls are then filled
    // from the tab's current profile.
    connectivityTab->selectProfile(index);
    setVOIsList();
    connectivityTab->showProfile();
}

void Weftmap::setVOIsList()
{
    // listVoxelRegions is called for its effect, filling the list, and has to stay the left
    // operand. With verbose() tested first, a quiet session would skip the call and leave the
    // regions unlisted.
    if (!connectivityTab->listVoxelRegions() || !verbose())
        return;
    // Reached only if the regions were listed and debug output is on; the rest of the method is
    // output alone.
    const Subject &s = connectivityTab->profile();
    qDebug() << s.infoText();
    qDebug() << WEFTMAP_FUNCTION_SIGNATURE().constData() << s.voiNames();
}

void Weftmap::configurationSeedToSeedVOIs(bool)
{
    if (verbose())
        qDebug() << WEFTMAP_FUNCTION_SIGNATURE().constData();
    connectivityTab->chooseSeeds();
}

void Weftmap::click_VoxelToVoxel()
{
    connectivityTab->setVoxelToVoxel();
}

void Weftmap::click_SeedToSeed()
{
    connectivityTab->setSeedToSeed();
}

void Weftmap::configureVoxelToVoxel(int index)
{
    // The index is the entry the user picked; being connected by activated, picking the same entry
    // again also gets here.
    connectivityTab->chooseVoxelRegion(index);
}

void Weftmap::click_MeasureCorrelation()
{
    // The four measure buttons write one setting of the current profile, each with its own fixed
    // value, so a new measure needs a button, a slot and a connection in connectForm.
    connectivityTab->setMeasure(core::Measure::Correlation);
}

void Weftmap::click_MeasurePartCorrelation()
{
    connectivityTab->setMeasure(core::Measure::PartialCorrelation);
}

void Weftmap::click_MeasureCovariance()
{
    connectivityTab->setMeasure(core::Measure::Covariance);
}

void Weftmap::click_MeasureTangent()
{
    connectivityTab->setMeasure(core::Measure::Tangent);
}

void Weftmap::click_LedoitWolf(bool state)
{
    // The check box passes its new state, so the setting follows the box instead of being flipped
    // here.
    connectivityTab->setLedoitWolf(state);
}

void Weftmap::click_FisherZ(bool state)
{
    connectivityTab->setFisherZ(state);
}

void Weftmap::click_Static()
{
    // Static and dynamic are two buttons for one flag; this one clears it and click_Dynamic sets
    // it.
    connectivityTab->setDynamic(false);
}

void Weftmap::click_Dynamic()
{
    connectivityTab->setDynamic(true);
}

void Weftmap::configureDynamic()
{
    connectivityTab->configureDynamic();
}

void Weftmap::click_MtxAbsolute()
{
    // Like the measures, the three buttons for the matrix values choose between the values of one
    // enum.
    connectivityTab->setValues(core::MatrixValues::Absolute);
}

void Weftmap::click_MtxPositive()
{
    connectivityTab->setValues(core::MatrixValues::Positive);
}

void Weftmap::click_MtxNegative()
{
    connectivityTab->setValues(core::MatrixValues::Negative);
}

void Weftmap::click_FilterMst(bool state)
{
    // The box reports its state after the click, so ticking it passes true.
    connectivityTab->setComputeMst(state);
}
