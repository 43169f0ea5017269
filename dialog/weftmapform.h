/*
 * Builds the widget tree of a three-tab Qt dialog for loading subjects, choosing how connectivity
 * is computed and comparing results between subjects. setupUi() creates the tab widget first,
 * because three private helpers fill one page apiece and add it through that shared pointer. It
 * then adds the bottom button row and calls retranslateUi(), which needs the widgets, tabs and
 * combo box entries to exist. The owner works through the public pointers, which hold nothing
 * usable before setupUi() has run. No signal is connected here, so reacting to clicks and enabling
 * the controls that start disabled is up to the owner.
 */
#pragma once

// The main dialog's widget set, built in code the way a UI compiler would emit
// it: named widget pointers, one setupUi() that builds the tree and one
// retranslateUi() that sets every visible text.

#include <QtCore/QVariant>
#include <QtGui/QFont>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QFrame>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QSpacerItem>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTableView>
#include <QtWidgets/QVBoxLayout>
#include <QtWidgets/QWidget>

// A plain class, not a QObject: it holds pointers and deletes nothing. The dialog passed to
// setupUi() becomes the root of the tree and destroys the widgets with itself, after which these
// pointers dangle, so the form must not be used beyond the life of its dialog.
class WeftmapForm
{
public:
    // Root layout of the dialog, with the tab widget above the button row. The numbers in layout
    // names do not follow the page order: verticalLayout_4 belongs to the third tab, while
    // verticalLayout_5 sits inside a group box of the second.
    QVBoxLayout *verticalLayout;
    QTabWidget *tabWidget;

    QWidget *tab_Data;
    QVBoxLayout *verticalLayout_2;
    QLabel *label;
    QHBoxLayout *horizontalLayout;
    QLabel *lbl_Subjects;
    QLabel *lbl_SubjectsCounter;
    QTableView *tbl_Subjects;
    QHBoxLayout *horizontalLayout_2;
    // Spacer items are not QObjects, so they have neither a parent nor an object name and
    // findChild() cannot reach them. The layout that receives one through addItem() owns it.
    QSpacerItem *horizontalSpacer;
    // The cbox_ prefix does not tell the type: this is a check box, while cbox_ConfigureVOI and
    // cbox_GraphDistance are combo boxes. Check the declaration before using isChecked() or
    // currentIndex().
    QCheckBox *cbox_UseProtocol;
    QFrame *line_2;
    QHBoxLayout *horizontalLayout_3;
    QPushButton *btn_RemoveAll;
    QSpacerItem *horizontalSpacer_2;
    QPushButton *btn_AddSubject;
    QPushButton *btn_RemoveSubject;

    QWidget *tab_Connectivity;
    QVBoxLayout *verticalLayout_3;
    QHBoxLayout *horizontalLayout_4;
    QLabel *label_4;
    // Spelled with a capital B in both the field and the object name; findChild() compares names
    // case-sensitively.
    QComboBox *cBox_connectivityProfile;
    QGroupBox *groupBox_2;
    QVBoxLayout *verticalLayout_5;
    QHBoxLayout *horizontalLayout_5;
    QRadioButton *rbtn_VoxelToVoxel;
    QComboBox *cbox_ConfigureVOI;
    QHBoxLayout *horizontalLayout_6;
    QRadioButton *rbtn_SeedToSeed;
    QPushButton *btn_ConfigureVOIs;
    QGroupBox *groupBox_3;
    QHBoxLayout *horizontalLayout_7;
    QRadioButton *rdBtn_Static;
    QRadioButton *rdBtn_Dynamic;
    QPushButton *btn_ConfigureDynamic;
    QSpacerItem *horizontalSpacer_3;
    QGroupBox *group_ConnectivityType;
    QHBoxLayout *horizontalLayout_8;
    QRadioButton *rbtn_Correlation;
    QRadioButton *rbtn_PartialCorrelation;
    QRadioButton *rbtn_Covariance;
    QRadioButton *rbtn_Tangent;
    QCheckBox *chkBox_LedoitWolf;
    QCheckBox *chkBox_FisherZ;
    // The bare name stands for the "Matrix Values" box. On the page it comes after groupBox_2
    // ("Configuration"), groupBox_3 ("Connectivity") and the "Measure" box, and before groupBox_4
    // ("Filter").
    QGroupBox *groupBox;
    QHBoxLayout *horizontalLayout_9;
    QRadioButton *rbtn_AbsoluteMtx;
    QRadioButton *rbtn_PositiveMtx;
    QRadioButton *rbtn_NegativeMtx;
    QGroupBox *groupBox_4;
    QHBoxLayout *horizontalLayout_10;
    QCheckBox *chkBox_ComputeMST;
    QSpacerItem *verticalSpacer;
    QFrame *line;
    QHBoxLayout *horizontalLayout_11;
    QCheckBox *chkBox_ShowResults;
    QSpacerItem *horizontalSpacer_4;
    QPushButton *btn_Compute;

    // The visible title of this tab is "Group Analysis", and groupBox_6 inside it carries the same
    // title.
    QWidget *tab_Graphs;
    QVBoxLayout *verticalLayout_4;
    QLabel *label_7;
    QLabel *label_5;
    QListWidget *list_ConnObjs;
    QGroupBox *groupBox_5;
    QHBoxLayout *horizontalLayout_12;
    QPushButton *btn_OpenSubject;
    QPushButton *btn_ReleaseSubject;
    QSpacerItem *horizontalSpacer_5;
    QPushButton *btn_ReleaseAllSubjects;
    QGroupBox *groupBox_6;
    QGridLayout *gridLayout;
    QLabel *label_2;
    QCheckBox *cbox_grp_useFilteredMatrix;
    QSpacerItem *horizontalSpacer_6;
    QComboBox *cbox_GraphDistance;
    QPushButton *btn_ComputeGraphDistance;
    QPlainTextEdit *plain_GraphResults;

    QHBoxLayout *horizontalLayout_13;
    QPushButton *btn_Help;
    QCheckBox *cbox_KeepOnTop;
    QSpacerItem *horizontalSpacer_7;
    QPushButton *btn_CloseDialog;

    // Call it once per dialog and before using a field. A second call on the same dialog would
    // create another set of widgets and repoint the fields while the old widgets stay alive as
    // children, and Qt would refuse to install a second top-level layout. The dialog must not be
    // null, as it is dereferenced at once. Creation order matters beyond the look, because Qt's
    // default keyboard focus order follows it.
    void setupUi(QDialog *Weftmap)
    {
        // A name the caller has already given is kept, so lookups and style sheets that rely on it
        // go on working.
        if (Weftmap->objectName().isEmpty())
            Weftmap->setObjectName(QString::fromUtf8("Weftmap"));
        // A starting size, not a limit: the user can still resize the dialog down to what its
        // layout allows.
        Weftmap->resize(533, 740);
        Weftmap->setSizeGripEnabled(false);
        // This matters when the dialog is opened with show(); exec() makes it modal regardless.
        Weftmap->setModal(false);
        // Passing the dialog installs this as its top-level layout. The nested row layouts are
        // created without a parent and get one when addLayout() inserts them.
        verticalLayout = new QVBoxLayout(Weftmap);
        // Explicit spacing and margins replace the values the widget style would supply, so the
        // gaps do not shift from one style to another.
        verticalLayout->setSpacing(6);
        verticalLayout->setContentsMargins(11, 11, 11, 11);
        verticalLayout->setObjectName(QString::fromUtf8("verticalLayout"));
        tabWidget = new QTabWidget(Weftmap);
        tabWidget->setObjectName(QString::fromUtf8("tabWidget"));
        // With dragging off, the tabs keep the order of the helper calls below: Data is index 0,
        // Functional Connectivity 1 and Group Analysis 2.
        tabWidget->setMovable(false);

        // The helpers add their pages to tabWidget, so that field must be assigned before they
        // run. The order of the calls is the order of the tabs.
        setupDataTab();
        setupConnectivityTab();
        setupGraphsTab();
        // Inserted before the button row, because a vertical box layout stacks its entries from
        // top to bottom in insertion order.
        verticalLayout->addWidget(tabWidget);

        horizontalLayout_13 = new QHBoxLayout();
        horizontalLayout_13->setSpacing(10);
        horizontalLayout_13->setObjectName(QString::fromUtf8("horizontalLayout_13"));
        btn_Help = new QPushButton(Weftmap);
        btn_Help->setObjectName(QString::fromUtf8("btn_Help"));
        horizontalLayout_13->addWidget(btn_Help);
        cbox_KeepOnTop = new QCheckBox(Weftmap);
        cbox_KeepOnTop->setObjectName(QString::fromUtf8("cbox_KeepOnTop"));
        // This sets the box alone; the window flags of the dialog are not changed here. The new
        // check box has no connected slot yet, so its toggled signal goes unheard, and the owner
        // has to read the starting state itself.
        cbox_KeepOnTop->setChecked(true);
        horizontalLayout_13->addWidget(cbox_KeepOnTop);
        // The expanding width pushes Close to the right edge while Help and the check box stay on
        // the left. The 40 is a preferred width that may shrink to 0 or grow, whereas the Minimum
        // policy makes the height of 20 a lower bound.
        horizontalSpacer_7 = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
        horizontalLayout_13->addItem(horizontalSpacer_7);
        btn_CloseDialog = new QPushButton(Weftmap);
        btn_CloseDialog->setObjectName(QString::fromUtf8("btn_CloseDialog"));
        horizontalLayout_13->addWidget(btn_CloseDialog);
        verticalLayout->addLayout(horizontalLayout_13);

        // Has to come after the helpers and the button row: it dereferences the widgets made
        // there, renames entry 0 of three combo boxes and looks up the three pages in the tab
        // widget.
        retranslateUi(Weftmap);

        // Qt has already made the first added page current; stating it last keeps Data as the
        // starting tab even if an earlier step selects another page.
        tabWidget->setCurrentIndex(0);
    }

    // Safe to repeat after a language change, since it sets texts on existing widgets and creates
    // nothing, but setupUi() must have run first. It writes its texts whatever the widgets show at
    // that moment, so labels changed at run time fall back to their starting wording. The contents
    // of the table, the list and the results box are left alone.
    void retranslateUi(QDialog *Weftmap)
    {
        Weftmap->setWindowTitle(tr("Weftmap Plugin"));

        label->setText(tr("<html><head/><body><p><span style=\" font-size:9pt;\">Begin by loading some "
                          "subject data; that is a combination of VTC/VOI files.</span></p></body></html>"));
        lbl_Subjects->setText(
            tr("<html><head/><body><p><span style=\" font-weight:600;\">Dataset</span></p></body></html>"));
        // Part of the repeatable text pass, so a later retranslation puts the counter back to "0"
        // and the owner has to write the current count again.
        lbl_SubjectsCounter->setText(tr("0"));
        cbox_UseProtocol->setText(tr("use protocol"));
        btn_RemoveAll->setText(tr("Remove All"));
        btn_AddSubject->setText(tr("Add subject"));
        btn_RemoveSubject->setText(tr("Remove selected"));
        // The tab is found by its page pointer instead of a fixed number, so reordering the helper
        // calls needs no change here. For a page that is not in the tab widget, indexOf() gives -1
        // and setTabText() does nothing.
        tabWidget->setTabText(tabWidget->indexOf(tab_Data), tr("Data"));

        label_4->setText(tr("<html><head/><body><p><span style=\" font-size:9pt;\">Estimate the connectivity "
                            "for</span></p></body></html>"));
        // Relies on the blank entry added in setupConnectivityTab(), because setItemText() renames
        // existing entries and ignores an index outside the list. Whatever stands at index 0
        // becomes "All", so code that refills the list should keep that entry first.
        cBox_connectivityProfile->setItemText(0, tr("All"));
        groupBox_2->setTitle(tr("Configuration"));
        rbtn_VoxelToVoxel->setToolTip(
            tr("<html><head/><body><p>Compute the connectivity between all the voxels within a VOI. "
               "<span style=\" font-weight:600;\">This will result into a huge matrix and any subsequent "
               "graph analysis might be computationally intense and time consuming.</span></p></body></html>"));
        // The ampersand marks the shortcut letter, here Alt+V. To show a real ampersand in a
        // button text it has to be doubled.
        rbtn_VoxelToVoxel->setText(tr("&Voxel to voxel"));
        // Entry 0 is a prompt and not a VOI, so entries appended after it start at index 1.
        cbox_ConfigureVOI->setItemText(0, tr("select"));
        cbox_ConfigureVOI->setToolTip(
            tr("<html><head/><body><p>Select a VOI, in case there are multiple ones.</p></body></html>"));
        rbtn_SeedToSeed->setToolTip(tr("Compute the connectivity between the defined VOIs."));
        rbtn_SeedToSeed->setText(tr("&Seed to seed"));
        btn_ConfigureVOIs->setText(tr("select"));
        groupBox_3->setTitle(tr("Connectivity"));
        rdBtn_Static->setText(tr("Static"));
        rdBtn_Dynamic->setText(tr("&Dynamic"));
        btn_ConfigureDynamic->setText(tr("configure"));
        group_ConnectivityType->setTitle(tr("Measure"));
        rbtn_Correlation->setText(tr("&Correlation"));
        rbtn_PartialCorrelation->setText(tr("&Partial Correlation"));
        // The shortcut letter is O because Correlation in the same group already takes Alt+C.
        rbtn_Covariance->setText(tr("C&ovariance"));
        rbtn_Tangent->setText(tr("&Tangent"));
        chkBox_LedoitWolf->setText(tr("Ledoit-Wolf shrinkage"));
        chkBox_LedoitWolf->setToolTip(tr("Derive the measure from the Ledoit-Wolf shrunk covariance"));
        chkBox_FisherZ->setText(tr("Fisher z"));
        // The tip leaves out the diagonal because a signal's correlation with itself is 1, where
        // atanh is infinite. Elsewhere values are stretched: 0.5 becomes about 0.549 and 0.9 about
        // 1.472.
        chkBox_FisherZ->setToolTip(tr("atanh of the correlations and partial correlations off the diagonal"));
        groupBox->setTitle(tr("Matrix Values"));
        rbtn_AbsoluteMtx->setText(tr("&Absolute"));
        rbtn_PositiveMtx->setText(tr("Positi&ve"));
        rbtn_NegativeMtx->setText(tr("Negat&ive"));
        groupBox_4->setTitle(tr("Filter"));
        chkBox_ComputeMST->setText(tr("compute Minimum Spanning Tree"));
        chkBox_ShowResults->setText(tr("Show Single Subject's Results Dialog"));
        btn_Compute->setText(tr("Compute All"));
        tabWidget->setTabText(tabWidget->indexOf(tab_Connectivity), tr("Functional Connectivity"));

        label_7->setText(tr("<html><head/><body><p><span style=\" font-size:9pt;\">Estimated connectivity, "
                            "graph and visualization strucrtures per subject.</span></p><p>The list contains "
                            "the individual connectivity objects estimated per subject.</p></body></html>"));
        label_5->setText(
            tr("<html><head/><body><p>Select which subjects to compare.</p></body></html>"));
        // A null string leaves a frame without a title around the three buttons, and there is no
        // text to translate.
        groupBox_5->setTitle(QString());
        btn_OpenSubject->setText(tr("Open"));
        btn_ReleaseSubject->setText(tr("Release"));
        btn_ReleaseAllSubjects->setText(tr("Release All"));
        groupBox_6->setTitle(tr("Group Analysis"));
        label_2->setText(
            tr("<html><head/><body><p>Compute a distance/similarity matrix between the given connectivity "
               "matrices of the selected subjects. The metric is based on the euclidean distance of the "
               "eigen values of the matrices. The matrices will be padded with zeros if "
               "needed.</p></body></html>"));
        cbox_grp_useFilteredMatrix->setText(tr("use filtered matrix"));
        // The form gives this combo box a single entry, so index 0 is the sole choice unless the
        // owner appends others.
        cbox_GraphDistance->setItemText(0, tr("Spectral Euclidean Distance"));
        btn_ComputeGraphDistance->setText(tr("Compute"));
        tabWidget->setTabText(tabWidget->indexOf(tab_Graphs), tr("Group Analysis"));

        btn_Help->setText(tr("Help"));
        cbox_KeepOnTop->setText(tr("Keep on top"));
        btn_CloseDialog->setText(tr("Close"));
    }

private:
    // The class does not inherit QObject, so it supplies its own tr(). Lookups use the context
    // "Weftmap", which has to match the context in the translation files; with a different one the
    // source text is returned untranslated, as it is when no translator is installed.
    static QString tr(const char *text) { return QApplication::translate("Weftmap", text); }

    // Shared look of the note labels on the first two tabs. The text colour is fixed to black
    // along with the light background, so the notes stay readable when the application palette
    // uses light text. Without a selector the rules apply to the label itself and to child widgets
    // it may have.
    static QString yellowNoteStyle()
    {
        return QString::fromUtf8("background-color: #feffbb;\npadding: 5px;\ncolor: rgb(0, 0, 0);");
    }

    // Fills the first tab from top to bottom: note, heading with counter, subject table, protocol
    // option, separator and buttons. It is the one page that starts enabled, because the work
    // begins with loading data.
    void setupDataTab()
    {
        // Created without a parent because addTab() at the end of the helper moves the page into
        // the tab widget, which owns it from then on. The other two pages follow the same pattern.
        tab_Data = new QWidget();
        tab_Data->setObjectName(QString::fromUtf8("tab_Data"));
        verticalLayout_2 = new QVBoxLayout(tab_Data);
        verticalLayout_2->setSpacing(6);
        verticalLayout_2->setContentsMargins(11, 11, 11, 11);
        verticalLayout_2->setObjectName(QString::fromUtf8("verticalLayout_2"));
        label = new QLabel(tab_Data);
        label->setObjectName(QString::fromUtf8("label"));
        label->setStyleSheet(yellowNoteStyle());
        // Forces HTML parsing instead of letting Qt judge by the content, so text set here later
        // must have its less-than signs and ampersands escaped.
        label->setTextFormat(Qt::RichText);
        label->setWordWrap(true);
        verticalLayout_2->addWidget(label);

        horizontalLayout = new QHBoxLayout();
        horizontalLayout->setSpacing(10);
        horizontalLayout->setObjectName(QString::fromUtf8("horizontalLayout"));
        lbl_Subjects = new QLabel(tab_Data);
        lbl_Subjects->setObjectName(QString::fromUtf8("lbl_Subjects"));
        lbl_Subjects->setTextFormat(Qt::RichText);
        horizontalLayout->addWidget(lbl_Subjects);
        lbl_SubjectsCounter = new QLabel(tab_Data);
        lbl_SubjectsCounter->setObjectName(QString::fromUtf8("lbl_SubjectsCounter"));
        // AlignTrailing has the same value as AlignRight in Qt, so the pair acts as one flag. In a
        // right-to-left layout Qt mirrors it to the left edge.
        lbl_SubjectsCounter->setAlignment(Qt::AlignRight | Qt::AlignTrailing | Qt::AlignVCenter);
        horizontalLayout->addWidget(lbl_SubjectsCounter);
        verticalLayout_2->addLayout(horizontalLayout);

        // No model is attached here, so the view stays empty until the owner calls setModel(). Its
        // selection model is created by that call too, so selection signals have to be connected
        // afterwards.
        tbl_Subjects = new QTableView(tab_Data);
        tbl_Subjects->setObjectName(QString::fromUtf8("tbl_Subjects"));
        // One cell at a time: the selection behaviour stays at its default of single items, so the
        // owner gets the subject's row from the selected index.
        tbl_Subjects->setSelectionMode(QAbstractItemView::SingleSelection);
        verticalLayout_2->addWidget(tbl_Subjects);

        horizontalLayout_2 = new QHBoxLayout();
        horizontalLayout_2->setSpacing(6);
        horizontalLayout_2->setObjectName(QString::fromUtf8("horizontalLayout_2"));
        horizontalSpacer = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
        horizontalLayout_2->addItem(horizontalSpacer);
        cbox_UseProtocol = new QCheckBox(tab_Data);
        cbox_UseProtocol->setObjectName(QString::fromUtf8("cbox_UseProtocol"));
        cbox_UseProtocol->setChecked(false);
        horizontalLayout_2->addWidget(cbox_UseProtocol);
        verticalLayout_2->addLayout(horizontalLayout_2);

        line_2 = new QFrame(tab_Data);
        line_2->setObjectName(QString::fromUtf8("line_2"));
        line_2->setFrameShape(QFrame::HLine);
        line_2->setFrameShadow(QFrame::Sunken);
        verticalLayout_2->addWidget(line_2);

        horizontalLayout_3 = new QHBoxLayout();
        horizontalLayout_3->setSpacing(6);
        horizontalLayout_3->setObjectName(QString::fromUtf8("horizontalLayout_3"));
        btn_RemoveAll = new QPushButton(tab_Data);
        btn_RemoveAll->setObjectName(QString::fromUtf8("btn_RemoveAll"));
        // Starts disabled, as does btn_RemoveSubject below, because a fresh dialog has no subjects
        // to remove. Nothing in this class enables them later, so the owner has to keep both in
        // step with the table.
        btn_RemoveAll->setEnabled(false);
        btn_RemoveAll->setFlat(true);
        horizontalLayout_3->addWidget(btn_RemoveAll);
        horizontalSpacer_2 = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
        horizontalLayout_3->addItem(horizontalSpacer_2);
        btn_AddSubject = new QPushButton(tab_Data);
        btn_AddSubject->setObjectName(QString::fromUtf8("btn_AddSubject"));
        btn_AddSubject->setFlat(true);
        horizontalLayout_3->addWidget(btn_AddSubject);
        btn_RemoveSubject = new QPushButton(tab_Data);
        btn_RemoveSubject->setObjectName(QString::fromUtf8("btn_RemoveSubject"));
        btn_RemoveSubject->setEnabled(false);
        btn_RemoveSubject->setFlat(true);
        horizontalLayout_3->addWidget(btn_RemoveSubject);
        verticalLayout_2->addLayout(horizontalLayout_3);

        // The title is left blank on purpose of order: retranslateUi() names the three tabs, which
        // keeps the visible wording in one place.
        tabWidget->addTab(tab_Data, QString());
    }

    // Builds the settings page as a vertical stack of group boxes with the compute row at the
    // bottom. Radio buttons exclude each other when they share a Qt parent, whatever layout they
    // are in, so the group box passed to a button's constructor decides which choices compete.
    // Giving a button another parent changes that behaviour, not just its position.
    void setupConnectivityTab()
    {
        tab_Connectivity = new QWidget();
        tab_Connectivity->setObjectName(QString::fromUtf8("tab_Connectivity"));
        // Disabling the page disables the controls created inside it as well. None of them is
        // disabled on its own, so a single setEnabled(true) on the page brings them back together.
        tab_Connectivity->setEnabled(false);
        verticalLayout_3 = new QVBoxLayout(tab_Connectivity);
        verticalLayout_3->setSpacing(6);
        verticalLayout_3->setContentsMargins(11, 11, 11, 11);
        verticalLayout_3->setObjectName(QString::fromUtf8("verticalLayout_3"));

        horizontalLayout_4 = new QHBoxLayout();
        horizontalLayout_4->setSpacing(6);
        horizontalLayout_4->setObjectName(QString::fromUtf8("horizontalLayout_4"));
        label_4 = new QLabel(tab_Connectivity);
        label_4->setObjectName(QString::fromUtf8("label_4"));
        // Keeps the word-wrapped note from being squeezed into a tall, narrow column; the 0 leaves
        // the height without a minimum.
        label_4->setMinimumSize(QSize(180, 0));
        label_4->setStyleSheet(yellowNoteStyle());
        label_4->setTextFormat(Qt::RichText);
        label_4->setWordWrap(true);
        horizontalLayout_4->addWidget(label_4);
        cBox_connectivityProfile = new QComboBox(tab_Connectivity);
        // Reserves index 0 for the text set in retranslateUi(). The first entry added to an empty
        // combo box also becomes current, so currentIndex() is 0 from the start and not -1.
        cBox_connectivityProfile->addItem(QString());
        cBox_connectivityProfile->setObjectName(QString::fromUtf8("cBox_connectivityProfile"));
        // Expanding lets the box take the spare width of the row, while Fixed holds its height at
        // the size hint. setSizePolicy() replaces the whole policy, so the height-for-width flag
        // is copied over from the current one to avoid losing it.
        QSizePolicy growing(QSizePolicy::Expanding, QSizePolicy::Fixed);
        growing.setHorizontalStretch(0);
        growing.setVerticalStretch(0);
        growing.setHeightForWidth(cBox_connectivityProfile->sizePolicy().hasHeightForWidth());
        cBox_connectivityProfile->setSizePolicy(growing);
        cBox_connectivityProfile->setMinimumSize(QSize(150, 0));
        horizontalLayout_4->addWidget(cBox_connectivityProfile);
        verticalLayout_3->addLayout(horizontalLayout_4);

        groupBox_2 = new QGroupBox(tab_Connectivity);
        groupBox_2->setObjectName(QString::fromUtf8("groupBox_2"));
        verticalLayout_5 = new QVBoxLayout(groupBox_2);
        verticalLayout_5->setSpacing(6);
        verticalLayout_5->setContentsMargins(11, 11, 11, 11);
        verticalLayout_5->setObjectName(QString::fromUtf8("verticalLayout_5"));
        horizontalLayout_5 = new QHBoxLayout();
        horizontalLayout_5->setSpacing(6);
        horizontalLayout_5->setObjectName(QString::fromUtf8("horizontalLayout_5"));
        // Shares the parent groupBox_2 with rbtn_SeedToSeed, so the two belong to one exclusive
        // set although they sit in separate rows.
        rbtn_VoxelToVoxel = new QRadioButton(groupBox_2);
        rbtn_VoxelToVoxel->setObjectName(QString::fromUtf8("rbtn_VoxelToVoxel"));
        // While a button is not checkable, clicks and setChecked(true) do not select it, so Seed
        // to seed remains the choice. To offer this mode the owner has to call setCheckable(true);
        // enabling the widget is not enough.
        rbtn_VoxelToVoxel->setCheckable(false);
        rbtn_VoxelToVoxel->setChecked(false);
        horizontalLayout_5->addWidget(rbtn_VoxelToVoxel);
        cbox_ConfigureVOI = new QComboBox(groupBox_2);
        cbox_ConfigureVOI->addItem(QString());
        cbox_ConfigureVOI->setObjectName(QString::fromUtf8("cbox_ConfigureVOI"));
        cbox_ConfigureVOI->setMinimumSize(QSize(150, 0));
        horizontalLayout_5->addWidget(cbox_ConfigureVOI);
        verticalLayout_5->addLayout(horizontalLayout_5);
        horizontalLayout_6 = new QHBoxLayout();
        horizontalLayout_6->setSpacing(6);
        horizontalLayout_6->setObjectName(QString::fromUtf8("horizontalLayout_6"));
        rbtn_SeedToSeed = new QRadioButton(groupBox_2);
        rbtn_SeedToSeed->setObjectName(QString::fromUtf8("rbtn_SeedToSeed"));
        rbtn_SeedToSeed->setChecked(true);
        horizontalLayout_6->addWidget(rbtn_SeedToSeed);
        btn_ConfigureVOIs = new QPushButton(groupBox_2);
        btn_ConfigureVOIs->setObjectName(QString::fromUtf8("btn_ConfigureVOIs"));
        horizontalLayout_6->addWidget(btn_ConfigureVOIs);
        verticalLayout_5->addLayout(horizontalLayout_6);
        verticalLayout_3->addWidget(groupBox_2);

        groupBox_3 = new QGroupBox(tab_Connectivity);
        groupBox_3->setObjectName(QString::fromUtf8("groupBox_3"));
        horizontalLayout_7 = new QHBoxLayout(groupBox_3);
        horizontalLayout_7->setSpacing(6);
        horizontalLayout_7->setContentsMargins(11, 11, 11, 11);
        horizontalLayout_7->setObjectName(QString::fromUtf8("horizontalLayout_7"));
        rdBtn_Static = new QRadioButton(groupBox_3);
        rdBtn_Static->setObjectName(QString::fromUtf8("rdBtn_Static"));
        // The radio groups on this page all start with one button checked. Without that, a group
        // would begin with no selection, and code that asks which button is checked would find
        // none.
        rdBtn_Static->setChecked(true);
        horizontalLayout_7->addWidget(rdBtn_Static);
        rdBtn_Dynamic = new QRadioButton(groupBox_3);
        rdBtn_Dynamic->setObjectName(QString::fromUtf8("rdBtn_Dynamic"));
        horizontalLayout_7->addWidget(rdBtn_Dynamic);
        btn_ConfigureDynamic = new QPushButton(groupBox_3);
        btn_ConfigureDynamic->setObjectName(QString::fromUtf8("btn_ConfigureDynamic"));
        btn_ConfigureDynamic->setFlat(true);
        horizontalLayout_7->addWidget(btn_ConfigureDynamic);
        horizontalSpacer_3 = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
        horizontalLayout_7->addItem(horizontalSpacer_3);
        verticalLayout_3->addWidget(groupBox_3);

        group_ConnectivityType = new QGroupBox(tab_Connectivity);
        group_ConnectivityType->setObjectName(QString::fromUtf8("group_ConnectivityType"));
        horizontalLayout_8 = new QHBoxLayout(group_ConnectivityType);
        horizontalLayout_8->setSpacing(6);
        horizontalLayout_8->setContentsMargins(11, 11, 11, 11);
        horizontalLayout_8->setObjectName(QString::fromUtf8("horizontalLayout_8"));
        rbtn_Correlation = new QRadioButton(group_ConnectivityType);
        rbtn_Correlation->setObjectName(QString::fromUtf8("rbtn_Correlation"));
        rbtn_Correlation->setChecked(true);
        horizontalLayout_8->addWidget(rbtn_Correlation);
        rbtn_PartialCorrelation = new QRadioButton(group_ConnectivityType);
        rbtn_PartialCorrelation->setObjectName(QString::fromUtf8("rbtn_PartialCorrelation"));
        horizontalLayout_8->addWidget(rbtn_PartialCorrelation);
        rbtn_Covariance = new QRadioButton(group_ConnectivityType);
        rbtn_Covariance->setObjectName(QString::fromUtf8("rbtn_Covariance"));
        horizontalLayout_8->addWidget(rbtn_Covariance);
        rbtn_Tangent = new QRadioButton(group_ConnectivityType);
        rbtn_Tangent->setObjectName(QString::fromUtf8("rbtn_Tangent"));
        horizontalLayout_8->addWidget(rbtn_Tangent);
        // This box and Fisher z share the parent of the four measure buttons but stay independent
        // of them, since check boxes are not exclusive by default. Both start unchecked and can be
        // combined with whichever measure is selected.
        chkBox_LedoitWolf = new QCheckBox(group_ConnectivityType);
        chkBox_LedoitWolf->setObjectName(QString::fromUtf8("chkBox_LedoitWolf"));
        horizontalLayout_8->addWidget(chkBox_LedoitWolf);
        chkBox_FisherZ = new QCheckBox(group_ConnectivityType);
        chkBox_FisherZ->setObjectName(QString::fromUtf8("chkBox_FisherZ"));
        horizontalLayout_8->addWidget(chkBox_FisherZ);
        verticalLayout_3->addWidget(group_ConnectivityType);

        groupBox = new QGroupBox(tab_Connectivity);
        groupBox->setObjectName(QString::fromUtf8("groupBox"));
        horizontalLayout_9 = new QHBoxLayout(groupBox);
        horizontalLayout_9->setSpacing(6);
        horizontalLayout_9->setContentsMargins(11, 11, 11, 11);
        horizontalLayout_9->setObjectName(QString::fromUtf8("horizontalLayout_9"));
        rbtn_AbsoluteMtx = new QRadioButton(groupBox);
        rbtn_AbsoluteMtx->setObjectName(QString::fromUtf8("rbtn_AbsoluteMtx"));
        rbtn_AbsoluteMtx->setChecked(true);
        horizontalLayout_9->addWidget(rbtn_AbsoluteMtx);
        rbtn_PositiveMtx = new QRadioButton(groupBox);
        rbtn_PositiveMtx->setObjectName(QString::fromUtf8("rbtn_PositiveMtx"));
        horizontalLayout_9->addWidget(rbtn_PositiveMtx);
        rbtn_NegativeMtx = new QRadioButton(groupBox);
        rbtn_NegativeMtx->setObjectName(QString::fromUtf8("rbtn_NegativeMtx"));
        horizontalLayout_9->addWidget(rbtn_NegativeMtx);
        verticalLayout_3->addWidget(groupBox);

        groupBox_4 = new QGroupBox(tab_Connectivity);
        groupBox_4->setObjectName(QString::fromUtf8("groupBox_4"));
        horizontalLayout_10 = new QHBoxLayout(groupBox_4);
        horizontalLayout_10->setSpacing(6);
        horizontalLayout_10->setContentsMargins(11, 11, 11, 11);
        horizontalLayout_10->setObjectName(QString::fromUtf8("horizontalLayout_10"));
        chkBox_ComputeMST = new QCheckBox(groupBox_4);
        chkBox_ComputeMST->setObjectName(QString::fromUtf8("chkBox_ComputeMST"));
        chkBox_ComputeMST->setChecked(true);
        horizontalLayout_10->addWidget(chkBox_ComputeMST);
        verticalLayout_3->addWidget(groupBox_4);

        // Absorbs the leftover height, which keeps the group boxes packed at the top and the
        // compute row at the bottom. The axes are swapped compared with the horizontal spacers: 20
        // wide, 40 high and growing vertically.
        verticalSpacer = new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);
        verticalLayout_3->addItem(verticalSpacer);

        line = new QFrame(tab_Connectivity);
        line->setObjectName(QString::fromUtf8("line"));
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Sunken);
        verticalLayout_3->addWidget(line);

        horizontalLayout_11 = new QHBoxLayout();
        horizontalLayout_11->setSpacing(6);
        horizontalLayout_11->setObjectName(QString::fromUtf8("horizontalLayout_11"));
        chkBox_ShowResults = new QCheckBox(tab_Connectivity);
        chkBox_ShowResults->setObjectName(QString::fromUtf8("chkBox_ShowResults"));
        chkBox_ShowResults->setChecked(true);
        horizontalLayout_11->addWidget(chkBox_ShowResults);
        horizontalSpacer_4 = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
        horizontalLayout_11->addItem(horizontalSpacer_4);
        btn_Compute = new QPushButton(tab_Connectivity);
        btn_Compute->setObjectName(QString::fromUtf8("btn_Compute"));
        // setBold() and setWeight() write the same font property, so the later value of 75 is the
        // one that counts. Family and size are not set on this font, so the button goes on
        // inheriting them.
        QFont bold;
        bold.setBold(true);
        bold.setWeight(75);
        btn_Compute->setFont(bold);
        btn_Compute->setFlat(false);
        horizontalLayout_11->addWidget(btn_Compute);
        verticalLayout_3->addLayout(horizontalLayout_11);

        tabWidget->addTab(tab_Connectivity, QString());
    }

    // Fills the third tab: two notes, the list of per-subject results, a button row acting on that
    // list, and the group comparison box. The list starts empty and the owner fills it.
    void setupGraphsTab()
    {
        tab_Graphs = new QWidget();
        tab_Graphs->setObjectName(QString::fromUtf8("tab_Graphs"));
        // Disabled as a whole page, like the connectivity tab, so the owner can release its
        // controls with one call once there are results to work on.
        tab_Graphs->setEnabled(false);
        verticalLayout_4 = new QVBoxLayout(tab_Graphs);
        verticalLayout_4->setSpacing(6);
        verticalLayout_4->setContentsMargins(11, 11, 11, 11);
        verticalLayout_4->setObjectName(QString::fromUtf8("verticalLayout_4"));
        label_7 = new QLabel(tab_Graphs);
        label_7->setObjectName(QString::fromUtf8("label_7"));
        // The same three declarations as yellowNoteStyle() in another order, which looks the same
        // because they set unrelated properties. Since they are written out here, a change to the
        // helper does not reach this label.
        label_7->setStyleSheet(
            QString::fromUtf8("background-color: #feffbb;\ncolor: rgb(0, 0, 0);\npadding: 5px;"));
        label_7->setTextFormat(Qt::RichText);
        label_7->setWordWrap(true);
        verticalLayout_4->addWidget(label_7);
        label_5 = new QLabel(tab_Graphs);
        label_5->setObjectName(QString::fromUtf8("label_5"));
        label_5->setTextFormat(Qt::RichText);
        verticalLayout_4->addWidget(label_5);
        list_ConnObjs = new QListWidget(tab_Graphs);
        list_ConnObjs->setObjectName(QString::fromUtf8("list_ConnObjs"));
        list_ConnObjs->setDropIndicatorShown(false);
        list_ConnObjs->setAlternatingRowColors(true);
        // In this mode a click toggles one item and leaves the others selected, so several
        // subjects can be picked without holding a modifier key. The owner must be ready for none,
        // one or many selected items.
        list_ConnObjs->setSelectionMode(QAbstractItemView::MultiSelection);
        verticalLayout_4->addWidget(list_ConnObjs);

        groupBox_5 = new QGroupBox(tab_Graphs);
        groupBox_5->setObjectName(QString::fromUtf8("groupBox_5"));
        horizontalLayout_12 = new QHBoxLayout(groupBox_5);
        horizontalLayout_12->setSpacing(6);
        horizontalLayout_12->setContentsMargins(11, 11, 11, 11);
        horizontalLayout_12->setObjectName(QString::fromUtf8("horizontalLayout_12"));
        btn_OpenSubject = new QPushButton(groupBox_5);
        btn_OpenSubject->setObjectName(QString::fromUtf8("btn_OpenSubject"));
        horizontalLayout_12->addWidget(btn_OpenSubject);
        btn_ReleaseSubject = new QPushButton(groupBox_5);
        btn_ReleaseSubject->setObjectName(QString::fromUtf8("btn_ReleaseSubject"));
        horizontalLayout_12->addWidget(btn_ReleaseSubject);
        horizontalSpacer_5 = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
        horizontalLayout_12->addItem(horizontalSpacer_5);
        btn_ReleaseAllSubjects = new QPushButton(groupBox_5);
        btn_ReleaseAllSubjects->setObjectName(QString::fromUtf8("btn_ReleaseAllSubjects"));
        horizontalLayout_12->addWidget(btn_ReleaseAllSubjects);
        verticalLayout_4->addWidget(groupBox_5);

        groupBox_6 = new QGroupBox(tab_Graphs);
        groupBox_6->setObjectName(QString::fromUtf8("groupBox_6"));
        gridLayout = new QGridLayout(groupBox_6);
        gridLayout->setSpacing(6);
        gridLayout->setContentsMargins(11, 11, 11, 11);
        gridLayout->setObjectName(QString::fromUtf8("gridLayout"));
        label_2 = new QLabel(groupBox_6);
        label_2->setObjectName(QString::fromUtf8("label_2"));
        label_2->setTextFormat(Qt::RichText);
        label_2->setWordWrap(true);
        // The trailing arguments are row, column, row span and column span. The grid has four
        // columns: this note covers 0 to 3 in row 0, row 1 holds the check box, spacer, combo box
        // and button, and the results box covers 0 to 3 in row 2. A fifth control in row 1 means
        // raising both spans to 5.
        gridLayout->addWidget(label_2, 0, 0, 1, 4);
        cbox_grp_useFilteredMatrix = new QCheckBox(groupBox_6);
        cbox_grp_useFilteredMatrix->setObjectName(QString::fromUtf8("cbox_grp_useFilteredMatrix"));
        gridLayout->addWidget(cbox_grp_useFilteredMatrix, 1, 0, 1, 1);
        horizontalSpacer_6 = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
        gridLayout->addItem(horizontalSpacer_6, 1, 1, 1, 1);
        cbox_GraphDistance = new QComboBox(groupBox_6);
        // Blank entry for retranslateUi() to name; without it the setItemText(0, ...) call there
        // would have no effect and the list would stay empty.
        cbox_GraphDistance->addItem(QString());
        cbox_GraphDistance->setObjectName(QString::fromUtf8("cbox_GraphDistance"));
        gridLayout->addWidget(cbox_GraphDistance, 1, 2, 1, 1);
        btn_ComputeGraphDistance = new QPushButton(groupBox_6);
        btn_ComputeGraphDistance->setObjectName(QString::fromUtf8("btn_ComputeGraphDistance"));
        gridLayout->addWidget(btn_ComputeGraphDistance, 1, 3, 1, 1);
        plain_GraphResults = new QPlainTextEdit(groupBox_6);
        plain_GraphResults->setObjectName(QString::fromUtf8("plain_GraphResults"));
        // Blocks typing but still lets the user select and copy the results, and the owner can go
        // on writing to it with setPlainText() or appendPlainText().
        plain_GraphResults->setReadOnly(true);
        gridLayout->addWidget(plain_GraphResults, 2, 0, 1, 4);
        verticalLayout_4->addWidget(groupBox_6);

        tabWidget->addTab(tab_Graphs, QString());
    }
};
