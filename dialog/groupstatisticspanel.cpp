/*
 * Holds the form and the result table of a group test on connectivity results, either of two named
 * groups or of a linear model over a participants table. test reads the form into a
 * core::GroupComparison or a core::ModelTest, runs it on a worker and passes the statistics to
 * showStatistics, which fills the component table and emits the text report. shown and
 * shownParameters keep the last finished test for showComponent and summary, so later edits of the
 * form do not alter what they tell. Members are held as QPointer: a result deleted elsewhere reads
 * as null and is passed over.
 */
#include "dialog/groupstatisticspanel.h"

#include "core/modeldesign.h"
#include "core/validation.h"
#include "dialog/componentplot.h"
#include "dialog/dialogtext.h"
#include "dialog/worker.h"
#include "engine/connectivityobject.h"
#include "engine/groupcomparison.h"
#include "plugin/prompts/filefolders.h"
#include "plugin/prompts/prompts.h"
#include "plugin/windows/placewindow.h"
#include "results/graphfeatures.h"
#include "views/circular/circularplot.h"

#include "tessela/threads.h"

#include <QAction>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QToolButton>

#include <algorithm>
#include <cmath>

using tessela::groupstats::Tail;

namespace {

// The table's columns from left to right. The cells in showStatistics and the header labels in
// retranslateUi are listed in this order, and setupUi takes SignificantColumn + 1 as the column
// count, so that one must stay last.
enum ComponentColumn {
    SegmentColumn,
    NumberColumn,
    DirectionColumn,
    EdgesColumn,
    NodesColumn,
    PColumn,
    SignificantColumn
};

// As weftmap-batch writes its numbers.
QString number(double value)
{
    if (std::isnan(value))
        return QStringLiteral("nan");
    // Six significant digits, with an exponent for very small values: 0.0312345678 becomes
    // 0.0312346 and 0.00000123 becomes 1.23e-06.
    return QString::number(value, 'g', 6);
}

// Creates a child of parent under the given object name; the parent deletes it.
template <typename W>
W *named(QWidget *parent, const char *name)
{
    auto *w = new W(parent);
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// The features a group test takes: those of the graph and those per node.
QVector<const featurecatalogue::Entry *> offeredFeatures()
{
    // Pointers to the catalogue's own entries, not copies, so they hold only as long as the
    // catalogue does.
    QVector<const featurecatalogue::Entry *> offered;
    for (const featurecatalogue::Entry &entry : featurecatalogue::catalogue()) {
        // A menu action is matched by its key in setFeatures, so an entry without one could not be
        // chosen; entries marked perLevel are left out as well.
        if (!entry.feature.key.isEmpty() && !entry.perLevel)
            offered.append(&entry);
    }
    return offered;
}

} // namespace

GroupStatisticsPanel::GroupStatisticsPanel(QWidget *parent)
    : QWidget(parent)
{
    // Widgets first, then texts, then connections: adding the first item to the design box moves
    // its index from -1 to 0, and that change must not reach showDesign while the widgets it shows
    // and hides do not exist yet.
    setupUi();
    retranslateUi();

    // The panel does not know which results are selected, so the "the selected" buttons only emit
    // a request; the results come in through setGroup and setModelMembers. btn_grp_Test gets no
    // connection here: test takes the order of the results from its caller.
    connect(btn_grp_SetFirst, &QPushButton::clicked, this, [this] { emit groupRequested(0); });
    connect(btn_grp_SetModel, &QPushButton::clicked, this, &GroupStatisticsPanel::modelMembersRequested);
    connect(btn_grp_Participants, &QPushButton::clicked, this, &GroupStatisticsPanel::browseParticipants);
    connect(cbox_grp_Design, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &GroupStatisticsPanel::showDesign);
    connect(btn_grp_SetSecond, &QPushButton::clicked, this, [this] { emit groupRequested(1); });
    // currentRow is -1 while no cell is current; showComponent finds no item there and returns.
    connect(btn_grp_ShowComponent, &QPushButton::clicked, this,
            [this] { showComponent(tbl_grp_Components->currentRow()); });
    connect(tbl_grp_Components, &QTableWidget::cellDoubleClicked, this, [this](int row) { showComponent(row); });
    connect(tbl_grp_Components, &QTableWidget::itemSelectionChanged, this,
            [this] { btn_grp_ShowComponent->setEnabled(tbl_grp_Components->currentRow() >= 0); });
    // No signal has fired yet, so both are called once by hand: the member labels get their "no
    // results" and the widgets of the design not chosen are hidden.
    showGroups();
    showDesign();
}

// Builds a grid six columns wide: the design in rows 0 to 4, the parameters in rows 5 and 6, the
// buttons in row 7 and the table in row 8. Rows 1 and 2 take turns with rows 3 and 4, as
// showDesign decides. Labels and combo items start out empty and get their texts in retranslateUi.
void GroupStatisticsPanel::setupUi()
{
    setObjectName(QStringLiteral("page_Statistics"));
    gridLayout_Statistics = new QGridLayout(this);
    gridLayout_Statistics->setObjectName(QStringLiteral("gridLayout_Statistics"));
    gridLayout_Statistics->setContentsMargins(6, 6, 6, 6);
    QGridLayout *grid = gridLayout_Statistics;

    // One group's row. The widget pointers are taken by reference, so the lambda fills the panel's
    // own members. The members label spans the last three columns and wraps, as its list of names
    // can grow long.
    const auto groupRow = [&](int row, QLabel *&label, const char *labelName, QLineEdit *&name, const char *nameName,
                              const char *defaultName, QPushButton *&set, const char *setName, QLabel *&members,
                              const char *membersName) {
        label = named<QLabel>(this, labelName);
        grid->addWidget(label, row, 0);
        name = named<QLineEdit>(this, nameName);
        name->setText(QString::fromLatin1(defaultName));
        grid->addWidget(name, row, 1);
        set = named<QPushButton>(this, setName);
        grid->addWidget(set, row, 2);
        members = named<QLabel>(this, membersName);
        members->setWordWrap(true);
        grid->addWidget(members, row, 3, 1, 3);
    };
    // Row 0: the design; rows 1 and 2 the two groups, or 3 and 4 the model.
    lbl_grp_Design = named<QLabel>(this, "lbl_grp_Design");
    grid->addWidget(lbl_grp_Design, 0, 0);
    cbox_grp_Design = named<QComboBox>(this, "cbox_grp_Design");
    cbox_grp_Design->addItem(QString());
    cbox_grp_Design->addItem(QString());
    grid->addWidget(cbox_grp_Design, 0, 1);
    btn_grp_SetModel = named<QPushButton>(this, "btn_grp_SetModel");
    grid->addWidget(btn_grp_SetModel, 0, 2);
    lbl_grp_ModelMembers = named<QLabel>(this, "lbl_grp_ModelMembers");
    lbl_grp_ModelMembers->setWordWrap(true);
    grid->addWidget(lbl_grp_ModelMembers, 0, 3, 1, 3);
    groupRow(1, lbl_grp_First, "lbl_grp_First", le_grp_FirstName, "le_grp_FirstName", "group1", btn_grp_SetFirst,
             "btn_grp_SetFirst", lbl_grp_FirstMembers, "lbl_grp_FirstMembers");
    groupRow(2, lbl_grp_Second, "lbl_grp_Second", le_grp_SecondName, "le_grp_SecondName", "group2",
             btn_grp_SetSecond, "btn_grp_SetSecond", lbl_grp_SecondMembers, "lbl_grp_SecondMembers");
    lbl_grp_Participants = named<QLabel>(this, "lbl_grp_Participants");
    grid->addWidget(lbl_grp_Participants, 3, 0);
    le_grp_Participants = named<QLineEdit>(this, "le_grp_Participants");
    grid->addWidget(le_grp_Participants, 3, 1, 1, 4);
    btn_grp_Participants = named<QPushButton>(this, "btn_grp_Participants");
    grid->addWidget(btn_grp_Participants, 3, 5);
    lbl_grp_Formula = named<QLabel>(this, "lbl_grp_Formula");
    grid->addWidget(lbl_grp_Formula, 4, 0);
    le_grp_Formula = named<QLineEdit>(this, "le_grp_Formula");
    le_grp_Formula->setText(QStringLiteral("group"));
    grid->addWidget(le_grp_Formula, 4, 1);
    lbl_grp_Contrast = named<QLabel>(this, "lbl_grp_Contrast");
    grid->addWidget(lbl_grp_Contrast, 4, 2);
    le_grp_ContrastName = named<QLineEdit>(this, "le_grp_ContrastName");
    le_grp_ContrastName->setText(QStringLiteral("contrast"));
    grid->addWidget(le_grp_ContrastName, 4, 3);
    le_grp_Contrast = named<QLineEdit>(this, "le_grp_Contrast");
    // Fits the default formula "group" when that column has two levels: weight 0 for the
    // intercept, 1 for the second level against the first. Three levels would give three design
    // columns and so need three weights.
    le_grp_Contrast->setText(QStringLiteral("0 1"));
    grid->addWidget(le_grp_Contrast, 4, 4, 1, 2);

    // The parameter boxes take their starting values from the core's defaults, so a change there
    // shows up here too.
    const core::GroupStatisticsParameters defaults;
    // Puts the box in the column right of its label; the columns 0, 2 and 4 passed below thus fill
    // the six columns with three pairs.
    const auto labelled = [&](int row, int column, QLabel *&label, const char *labelName, QWidget *box) {
        label = named<QLabel>(this, labelName);
        grid->addWidget(label, row, column);
        grid->addWidget(box, row, column + 1);
    };
    dsBox_grp_Threshold = named<QDoubleSpinBox>(this, "dsBox_grp_Threshold");
    // Decimals before range and value: a QDoubleSpinBox rounds both to its decimals, and with the
    // two it starts with a minimum of 0.001 would become 0.
    dsBox_grp_Threshold->setDecimals(3);
    dsBox_grp_Threshold->setRange(0.001, 1000.0);
    dsBox_grp_Threshold->setSingleStep(0.5);
    dsBox_grp_Threshold->setValue(defaults.threshold);
    labelled(5, 0, lbl_grp_Threshold, "lbl_grp_Threshold", dsBox_grp_Threshold);
    sBox_grp_Permutations = named<QSpinBox>(this, "sBox_grp_Permutations");
    // The range comes before the value here too, as a new QSpinBox ends at 99 and would cut a
    // larger default down to that.
    sBox_grp_Permutations->setRange(core::limits::FewestPermutations, core::limits::MostPermutations);
    sBox_grp_Permutations->setSingleStep(1000);
    sBox_grp_Permutations->setValue(defaults.permutations);
    labelled(5, 2, lbl_grp_Permutations, "lbl_grp_Permutations", sBox_grp_Permutations);
    // Every whole number up to the limit is exact in a double.
    dsBox_grp_Seed = named<QDoubleSpinBox>(this, "dsBox_grp_Seed");
    // Without decimals the box holds whole numbers only, so the cast to qint64 in parametersChosen
    // drops nothing.
    dsBox_grp_Seed->setDecimals(0);
    dsBox_grp_Seed->setRange(0, double(core::limits::MostPermutationSeed));
    dsBox_grp_Seed->setValue(double(defaults.seed));
    labelled(5, 4, lbl_grp_Seed, "lbl_grp_Seed", dsBox_grp_Seed);

    // Shared by alpha and the FDR q: both stay strictly between 0 and 1, and 0.001 is the smallest
    // value above 0 that three decimals can hold.
    const auto level = [&](const char *name, double value) {
        auto *box = named<QDoubleSpinBox>(this, name);
        box->setDecimals(3);
        box->setRange(0.001, 0.999);
        box->setSingleStep(0.01);
        box->setValue(value);
        return box;
    };
    dsBox_grp_Alpha = level("dsBox_grp_Alpha", defaults.alpha);
    labelled(6, 0, lbl_grp_Alpha, "lbl_grp_Alpha", dsBox_grp_Alpha);
    dsBox_grp_FdrQ = level("dsBox_grp_FdrQ", defaults.fdrQ);
    labelled(6, 2, lbl_grp_FdrQ, "lbl_grp_FdrQ", dsBox_grp_FdrQ);
    cbox_grp_Tail = named<QComboBox>(this, "cbox_grp_Tail");
    for (int i = 0; i < 3; ++i)
        cbox_grp_Tail->addItem(QString());
    // The tail travels as item data, so parametersChosen does not depend on the items' order;
    // their texts do, since retranslateUi sets them by index. The box starts at index 0, both
    // directions.
    cbox_grp_Tail->setItemData(0, int(Tail::Both));
    cbox_grp_Tail->setItemData(1, int(Tail::FirstGreater));
    cbox_grp_Tail->setItemData(2, int(Tail::SecondGreater));
    labelled(6, 4, lbl_grp_Tail, "lbl_grp_Tail", cbox_grp_Tail);

    tbtn_grp_Features = named<QToolButton>(this, "tbtn_grp_Features");
    tbtn_grp_Features->setPopupMode(QToolButton::InstantPopup);
    // The button is given as parent because setMenu does not take ownership of the menu.
    auto *menu = new QMenu(tbtn_grp_Features);
    menu->setObjectName(QStringLiteral("menu_grp_Features"));
    for (const featurecatalogue::Entry *entry : offeredFeatures()) {
        QAction *action = menu->addAction(entry->feature.name);
        action->setCheckable(true);
        // The key identifies the feature in features and setFeatures; the name is only what the
        // user sees.
        action->setData(entry->feature.key);
        // features() reads the checks back, so setFeatures finds each action as it should be and
        // only renews the button's text and tooltip; it does not set off another toggled.
        connect(action, &QAction::toggled, this, [this] { setFeatures(features()); });
    }
    tbtn_grp_Features->setMenu(menu);
    grid->addWidget(tbtn_grp_Features, 7, 0, 1, 2);
    btn_grp_Test = named<QPushButton>(this, "btn_grp_Test");
    grid->addWidget(btn_grp_Test, 7, 2, 1, 2);
    btn_grp_ShowComponent = named<QPushButton>(this, "btn_grp_ShowComponent");
    // showStatistics disables it again for each new result; a chosen row enables it.
    btn_grp_ShowComponent->setEnabled(false);
    grid->addWidget(btn_grp_ShowComponent, 7, 4, 1, 2);

    tbl_grp_Components = named<QTableWidget>(this, "tbl_grp_Components");
    tbl_grp_Components->setColumnCount(SignificantColumn + 1);
    tbl_grp_Components->setSelectionBehavior(QAbstractItemView::SelectRows);
    tbl_grp_Components->setSelectionMode(QAbstractItemView::SingleSelection);
    tbl_grp_Components->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tbl_grp_Components->verticalHeader()->hide();
    tbl_grp_Components->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // The list of nodes takes the width the other columns leave. This must follow the line that
    // sets the mode of all columns, which would undo it.
    tbl_grp_Components->horizontalHeader()->setSectionResizeMode(NodesColumn, QHeaderView::Stretch);
    // As tall as the tab leaves room for, at least a few rows.
    tbl_grp_Components->setMinimumHeight(80);
    // Ignored in height: the table's own size hint does not count, so many components do not make
    // the tab taller; they scroll.
    tbl_grp_Components->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
    grid->addWidget(tbl_grp_Components, 8, 0, 1, 6);
}

// Sets the texts that depend on the language. Combo items are addressed by index and keep their
// data, so the indices here must match the order in which setupUi added them and, for the tail,
// the data it gave them.
void GroupStatisticsPanel::retranslateUi()
{
    lbl_grp_Design->setText(dialogtext::tr("Design"));
    cbox_grp_Design->setItemText(0, dialogtext::tr("two groups"));
    cbox_grp_Design->setItemText(1, dialogtext::tr("participants table"));
    cbox_grp_Design->setToolTip(dialogtext::tr("Two groups of results, or a linear model of the results chosen: its "
                                               "design from a BIDS participants.tsv and a formula"));
    btn_grp_SetModel->setText(dialogtext::tr("the selected"));
    btn_grp_SetModel->setToolTip(dialogtext::tr("The results selected above are the model's subjects"));
    lbl_grp_Participants->setText(dialogtext::tr("Participants"));
    le_grp_Participants->setPlaceholderText(dialogtext::tr("participants.tsv: participant_id and a column per measure"));
    btn_grp_Participants->setText(dialogtext::tr("Choose..."));
    lbl_grp_Formula->setText(dialogtext::tr("Model"));
    le_grp_Formula->setToolTip(dialogtext::tr("Columns of the table joined by +, such as \"group + age + sex\"; a:b "
                                              "an interaction, C(site) a number read as categories, \"0 + ...\" no "
                                              "intercept"));
    lbl_grp_Contrast->setText(dialogtext::tr("Contrast"));
    le_grp_ContrastName->setToolTip(dialogtext::tr("The contrast's name"));
    le_grp_Contrast->setToolTip(dialogtext::tr("A weight per design column (intercept first, then the formula's "
                                               "columns, a categorical one's levels but the first): \"0 1\" a t "
                                               "test; rows separated by ; an F test"));
    lbl_grp_First->setText(dialogtext::tr("First group"));
    lbl_grp_Second->setText(dialogtext::tr("Second group"));
    btn_grp_SetFirst->setText(dialogtext::tr("the selected"));
    btn_grp_SetFirst->setToolTip(dialogtext::tr("The results selected above form the first group"));
    btn_grp_SetSecond->setText(dialogtext::tr("the selected"));
    btn_grp_SetSecond->setToolTip(dialogtext::tr("The results selected above form the second group"));
    // showDesign sets this label again to fit the chosen design, so it has to run after this.
    lbl_grp_Threshold->setText(dialogtext::tr("|t| above"));
    dsBox_grp_Threshold->setToolTip(dialogtext::tr("The primary threshold of the network-based statistic"));
    lbl_grp_Permutations->setText(dialogtext::tr("permutations"));
    lbl_grp_Seed->setText(dialogtext::tr("seed"));
    lbl_grp_Alpha->setText(dialogtext::tr("alpha"));
    dsBox_grp_Alpha->setToolTip(dialogtext::tr("A component is significant when its p is below alpha"));
    lbl_grp_FdrQ->setText(dialogtext::tr("FDR q"));
    dsBox_grp_FdrQ->setToolTip(dialogtext::tr("The false-discovery level of the edge and feature tests"));
    lbl_grp_Tail->setText(dialogtext::tr("tail"));
    cbox_grp_Tail->setItemText(0, dialogtext::tr("both directions"));
    cbox_grp_Tail->setItemText(1, dialogtext::tr("first greater"));
    cbox_grp_Tail->setItemText(2, dialogtext::tr("second greater"));
    btn_grp_Test->setText(dialogtext::tr("Test"));
    tbl_grp_Components->setHorizontalHeaderLabels(
        {dialogtext::tr("Segment"), dialogtext::tr("Component"), dialogtext::tr("Direction"), dialogtext::tr("Edges"),
         dialogtext::tr("Nodes"), dialogtext::tr("p"), dialogtext::tr("Significant")});
    btn_grp_ShowComponent->setText(dialogtext::tr("Circular plot"));
    btn_grp_ShowComponent->setToolTip(dialogtext::tr("The chosen component in the circular plot"));
    // The button's text counts the checked features, so it is built anew from the actions as they
    // stand; their checks do not change.
    setFeatures(features());
}

// Replaces the members of one group, 0 or 1; another number changes nothing. With A and B in the
// first group, setting the second to B and C leaves only A in the first.
void GroupStatisticsPanel::setGroup(int group, const QVector<ConnectivityObject *> &members)
{
    if (group != 0 && group != 1)
        return;
    groups[group].clear();
    for (ConnectivityObject *result : members)
        groups[group].append(result);
    // A result is in one group at most: the one it was put in last.
    QVector<QPointer<ConnectivityObject>> &other = groups[1 - group];
    // True for null pointers as well, so results deleted in the meantime leave the other group
    // along with the moved ones.
    const auto moved = [&members](const QPointer<ConnectivityObject> &m) { return !m || members.contains(m.data()); };
    other.erase(std::remove_if(other.begin(), other.end(), moved), other.end());
    showGroups();
}

// Rewrites the member labels of both groups and of the model, whichever design is shown. Only
// results that still exist are counted and named: of three members with one deleted, the label
// tells "2 results".
void GroupStatisticsPanel::showGroups()
{
    QLabel *labels[2] = {lbl_grp_FirstMembers, lbl_grp_SecondMembers};
    for (int g = 0; g < 2; ++g) {
        QStringList names;
        for (const QPointer<ConnectivityObject> &result : qAsConst(groups[g])) {
            if (result)
                names.append(result->name());
        }
        const QString listed = names.join(QStringLiteral(", "));
        labels[g]->setText(names.isEmpty()      ? dialogtext::tr("no results")
                           : names.size() == 1 ? dialogtext::tr("1 result: %1").arg(listed)
                                               : dialogtext::tr("%1 results: %2").arg(names.size()).arg(listed));
    }
    QStringList names;
    for (const QPointer<ConnectivityObject> &result : qAsConst(modelMembers)) {
        if (result)
            names.append(result->name());
    }
    lbl_grp_ModelMembers->setText(names.isEmpty() ? dialogtext::tr("no results")
                                                  : dialogtext::tr("%1 results: %2")
                                                        .arg(names.size())
                                                        .arg(names.join(QStringLiteral(", "))));
}

// The model's subjects are a list of their own. Unlike setGroup this takes nothing out of the
// groups, so a result can be in a group and in the model at once, and a change of design keeps
// both choices.
void GroupStatisticsPanel::setModelMembers(const QVector<ConnectivityObject *> &members)
{
    modelMembers.clear();
    for (ConnectivityObject *result : members)
        modelMembers.append(result);
    showGroups();
}

bool GroupStatisticsPanel::usesModel() const
{
    // Index 1 is the participants table, by the order of the items in setupUi and retranslateUi.
    return cbox_grp_Design->currentIndex() == 1;
}

// Shows the widgets of the chosen design and hides those of the other. Hidden widgets keep their
// contents, so switching back and forth loses no input.
void GroupStatisticsPanel::showDesign()
{
    const bool model = usesModel();
    for (QWidget *w : std::initializer_list<QWidget *>{lbl_grp_First, le_grp_FirstName, btn_grp_SetFirst,
                                                       lbl_grp_FirstMembers, lbl_grp_Second, le_grp_SecondName,
                                                       btn_grp_SetSecond, lbl_grp_SecondMembers})
        w->setVisible(!model);
    // The first two sit in row 0 beside the design box, the others in rows 3 and 4.
    for (QWidget *w : std::initializer_list<QWidget *>{btn_grp_SetModel, lbl_grp_ModelMembers, lbl_grp_Participants,
                                                       le_grp_Participants, btn_grp_Participants, lbl_grp_Formula,
                                                       le_grp_Formula, lbl_grp_Contrast, le_grp_ContrastName,
                                                       le_grp_Contrast})
        w->setVisible(model);
    // One threshold box serves both designs; a model's contrast may be an F test, and the limit
    // then applies to F.
    lbl_grp_Threshold->setText(model ? dialogtext::tr("|t| or F above") : dialogtext::tr("|t| above"));
}

void GroupStatisticsPanel::browseParticipants()
{
    // The dialog starts from the folder of the path already in the line, as far as
    // filefolders::startFolder finds one.
    const QString chosen =
        prompts::openFileName(window(), dialogtext::tr("Participants table"),
                              filefolders::startFolder(le_grp_Participants->text()),
                              dialogtext::tr("BIDS participants tables (*.tsv);;All files (*)"));
    filefolders::remember(chosen);
    // An empty path, as after a cancelled dialog, leaves the line as it was.
    if (!chosen.isEmpty())
        le_grp_Participants->setText(chosen);
}

// Checks exactly the actions whose key is in keys and unchecks the others; a key that no action
// has is passed over silently. An empty list means that only the edges are tested.
void GroupStatisticsPanel::setFeatures(const QStringList &keys)
{
    QStringList chosen;
    for (QAction *action : tbtn_grp_Features->menu()->actions()) {
        const bool on = keys.contains(action->data().toString());
        if (action->isChecked() != on) {
            // Without the block each changed action would call setFeatures again through toggled,
            // while the later ones still have their old state.
            const QSignalBlocker quiet(action);
            action->setChecked(on);
        }
        if (on)
            chosen.append(action->text());
    }
    // The count goes to the translation as its number, which picks the plural form and fills in
    // %n.
    tbtn_grp_Features->setText(chosen.isEmpty() ? dialogtext::tr("Features: none")
                                                : dialogtext::tr("Features: %n", chosen.size()));
    tbtn_grp_Features->setToolTip(chosen.isEmpty() ? dialogtext::tr("The edges only; choose graph features to test")
                                                   : chosen.join(QStringLiteral(", ")));
}

// The keys come in the order of the menu, which is the catalogue's, not in the order they were
// checked.
QStringList GroupStatisticsPanel::features() const
{
    QStringList keys;
    for (const QAction *action : tbtn_grp_Features->menu()->actions()) {
        if (action->isChecked())
            keys.append(action->data().toString());
    }
    return keys;
}

// Puts the two-group test together. order decides which members take part and in which sequence:
// with order A, B, C, the first group holding C and the second A, the subjects are A of group 1,
// then C of group 0. A member that order does not contain is left out.
core::GroupComparison GroupStatisticsPanel::comparison(const QVector<ConnectivityObject *> &order) const
{
    core::GroupComparison comparison;
    // Trimmed, so a name of blanks counts as empty in test and "group1 " equals "group1".
    comparison.groups = QStringList{le_grp_FirstName->text().trimmed(), le_grp_SecondName->text().trimmed()};
    for (const ConnectivityObject *result : order) {
        for (int g = 0; g < 2; ++g) {
            const auto member = [result](const QPointer<ConnectivityObject> &m) { return m && m.data() == result; };
            // setGroup keeps a result out of the two groups at the same time, so one entry of
            // order adds one subject at most.
            if (result && std::any_of(groups[g].cbegin(), groups[g].cend(), member))
                comparison.subjects.append(groupcomparison::groupSubject(*result, g));
        }
    }
    comparison.features = features();
    comparison.parameters = parametersChosen();
    comparison.threads = tessela::thread_count();
    return comparison;
}

// Reads the parameter boxes for both designs; test keeps the values it ran with, since the boxes
// can change afterwards.
core::GroupStatisticsParameters GroupStatisticsPanel::parametersChosen() const
{
    core::GroupStatisticsParameters parameters;
    parameters.threshold = dsBox_grp_Threshold->value();
    parameters.permutations = sBox_grp_Permutations->value();
    parameters.seed = qint64(dsBox_grp_Seed->value());
    parameters.alpha = dsBox_grp_Alpha->value();
    parameters.fdrQ = dsBox_grp_FdrQ->value();
    parameters.tail = Tail(cbox_grp_Tail->currentData().toInt());
    return parameters;
}

// Builds the linear model from the form: members, table, formula, values, design, contrast. Each
// step uses what came before it, and the first one that fails ends the method with its error, so a
// returned test is complete.
core::Result<core::ModelTest> GroupStatisticsPanel::modelTest(const QVector<ConnectivityObject *> &order) const
{
    core::ModelTest test;
    QStringList names;
    for (const ConnectivityObject *result : order) {
        const auto member = [result](const QPointer<ConnectivityObject> &m) { return m && m.data() == result; };
        if (result && std::any_of(modelMembers.cbegin(), modelMembers.cend(), member)) {
            // Group -1: a subject of the model belongs to neither group. subjects and names grow
            // together, because the design's rows follow names and row i has to describe subject
            // i.
            test.subjects.append(groupcomparison::groupSubject(*result, -1));
            names.append(result->name());
        }
    }
    const QString path = le_grp_Participants->text().trimmed();
    if (path.isEmpty())
        return core::Error::plain(dialogtext::tr("Choose the participants table (participants.tsv) the design comes from."));
    const core::Result<core::ParticipantsTable> table = core::readParticipants(path);
    if (!table)
        return table.error();
    const core::Result<core::DesignRecipe> recipe = core::parseFormula(le_grp_Formula->text());
    if (!recipe)
        return recipe.error();
    // Only the columns that the formula reads are fetched, for the names in the order of the
    // subjects.
    const core::Result<QVector<core::ColumnValues>> values =
        core::participantValues(table.value(), names, core::columnsRead(recipe.value()));
    if (!values)
        return values.error();
    const core::Result<core::Design> design = core::buildDesign(recipe.value(), values.value(), names.size());
    if (!design) {
        // A missing value names its row of the file; the design's other faults name the file.
        return design.error().reason.contains(path) ? design.error() : core::Error::inFile(path, design.error().reason);
    }
    // The contrast comes last, as its weights are given per design column and the columns are
    // known only now.
    const core::Result<core::ModelContrast> contrast =
        core::parseContrast(le_grp_ContrastName->text().trimmed(), le_grp_Contrast->text(), design.value().columns);
    if (!contrast)
        return contrast.error();
    test.columns = design.value().columns;
    test.design = design.value().matrix;
    // A single contrast; showStatistics and summary look at the first one only.
    test.contrasts = {contrast.value()};
    test.features = features();
    test.parameters = parametersChosen();
    test.threads = tessela::thread_count();
    return test;
}

// Runs the test of the chosen design on the results in order. A refusal by the form, the model or
// the core ends in the same warning box and leaves the table, the plot and the last report as they
// were.
void GroupStatisticsPanel::test(const QVector<ConnectivityObject *> &order)
{
    QString refusal;
    // Starts as an error and is replaced by the worker's result, either the statistics or the
    // reason of a failure.
    core::Result<core::GroupStatistics> outcome = core::Error();
    core::GroupStatisticsParameters parameters;
    if (usesModel()) {
        // The worker's lambda refers to model and outcome by reference, so runOnWorker may return
        // only when the work is over.
        const core::Result<core::ModelTest> model = modelTest(order);
        if (!model)
            refusal = model.error().toString();
        else if (!runOnWorker(window(), dialogtext::tr("Testing..."), [&] { outcome = core::testModel(model.value()); }))
            return;
        // A refused model has no parameters to read; the defaults stay and are not used, since the
        // refusal returns below.
        parameters = model ? model.value().parameters : parameters;
    } else {
        const core::GroupComparison compared = comparison(order);
        for (const QString &name : compared.groups) {
            if (name.isEmpty())
                refusal = dialogtext::tr("Each group needs a name.");
        }
        // Compared only when both names are filled in, as two empty names are equal too and would
        // replace the more fitting message. Upper and lower case make a difference.
        if (refusal.isEmpty() && compared.groups.first() == compared.groups.last())
            refusal = dialogtext::tr("The two groups need different names.");
        // When runOnWorker returns false the test ends without a message, as in the model's
        // branch, and the last result stays on show.
        if (refusal.isEmpty()
            && !runOnWorker(window(), dialogtext::tr("Testing..."), [&] { outcome = core::compareGroups(compared); }))
            return;
        parameters = compared.parameters;
    }
    // With a refusal from above no work was run and outcome still holds its starting error, so it
    // is read only when there is none.
    if (refusal.isEmpty() && !outcome)
        refusal = outcome.error().reason;
    if (!refusal.isEmpty()) {
        prompts::message(window(), QMessageBox::Warning, dialogtext::tr("Group statistics"), refusal);
        return;
    }
    // Set before showStatistics, because the report it emits is written by summary from
    // shownParameters.
    shownParameters = parameters;
    showStatistics(outcome.value());
}

// Takes over a finished test: keeps a copy for showComponent, fills the table with one row per
// component, segment after segment, and emits the report.
void GroupStatisticsPanel::showStatistics(const core::GroupStatistics &statistics)
{
    shown = statistics;
    // An open plot belongs to the previous test and goes with it. The pointer is cleared so that
    // the next delete, here or in showComponent, does nothing.
    delete plotHost;
    plotHost = nullptr;
    QTableWidget *table = tbl_grp_Components;
    table->setRowCount(0);
    for (int s = 0; s < statistics.segments.size(); ++s) {
        const core::SegmentStatistics &segment = statistics.segments.at(s);
        for (int c = 0; c < segment.components.size(); ++c) {
            const core::ComponentTest &test = segment.components.at(c);
            const int row = table->rowCount();
            table->insertRow(row);
            // The contrasts may be empty, so this is checked before the first one is read.
            const bool f = !statistics.contrasts.isEmpty() && statistics.contrasts.first().contrast.f;
            // Two group names mark a comparison, where the sign tells which group is greater: for
            // patients and controls a positive direction reads "patients > controls", a negative
            // one "controls > patients". A model gets "F" for an F test, which has no direction,
            // or else the sign of its effect.
            const QString direction =
                statistics.groups.size() == 2
                    ? QStringLiteral("%1 > %2").arg(statistics.groups.value(test.component.direction > 0 ? 0 : 1),
                                                    statistics.groups.value(test.component.direction > 0 ? 1 : 0))
                : f                            ? QStringLiteral("F")
                : test.component.direction > 0 ? dialogtext::tr("positive")
                                               : dialogtext::tr("negative");
            // In the order of ComponentColumn. The component's number counts from 1 and starts
            // again in each segment.
            const QStringList cells{segment.segment,
                                    QString::number(c + 1),
                                    direction,
                                    QString::number(test.component.edges.size()),
                                    test.nodes.join(QStringLiteral(", ")),
                                    number(test.component.p),
                                    test.significant ? dialogtext::tr("yes") : dialogtext::tr("no")};
            for (int column = 0; column < cells.size(); ++column) {
                auto *item = new QTableWidgetItem(cells.at(column));
                // The indices of segment and component, by which showComponent finds the test
                // again in shown. They count from 0, unlike the number in the cell.
                item->setData(Qt::UserRole, QVariant::fromValue(QPoint(s, c)));
                table->setItem(row, column, item);
            }
        }
    }
    // The new rows have no selection yet; choosing one enables the button.
    btn_grp_ShowComponent->setEnabled(false);
    emit report(summary(statistics));
}

// Writes the report: a head line, a line of counts per segment and, under it, a line for each
// significant feature. The limits come from shownParameters, the values of the run, and not from
// the boxes.
QString GroupStatisticsPanel::summary(const core::GroupStatistics &statistics) const
{
    const core::GroupStatisticsParameters &parameters = shownParameters;
    QStringList lines;
    // value gives a default contrast for an empty list, where first would not be allowed.
    const core::ContrastTest tested = statistics.contrasts.value(0);
    // Two group names mean a comparison, as in showStatistics; a model is described by its
    // contrast, the kind of test and the design's columns.
    const QString of = statistics.groups.size() == 2
                           ? dialogtext::tr("%1 minus %2").arg(statistics.groups.value(0), statistics.groups.value(1))
                           : dialogtext::tr("contrast %1 (%2 test) of %3")
                                 .arg(tested.contrast.name, tested.contrast.f ? QStringLiteral("F") : QStringLiteral("t"),
                                      statistics.columns.join(QStringLiteral(", ")));
    lines.append(dialogtext::tr("Group statistics, %1 (%2 subjects), %3 permutations, seed %4:")
                     .arg(of)
                     .arg(statistics.subjects.size())
                     .arg(parameters.permutations)
                     .arg(parameters.seed));
    const QString passes = tested.contrast.f ? QStringLiteral("F") : QStringLiteral("|t|");
    for (const core::SegmentStatistics &segment : statistics.segments) {
        int discovered = 0, significant = 0;
        // Adding the comparison counts the edges that pass: with fdrQ 0.05, q values of 0.01, 0.04
        // and 0.2 add 2. A q of NaN compares as false and is not counted.
        for (const core::EdgeTest &edge : segment.edges)
            discovered += edge.q < parameters.fdrQ;
        for (const core::ComponentTest &test : segment.components)
            significant += test.significant;
        // Each arg fills the lowest number still open, so the calls must follow the order of the
        // numbers; %10 is read as ten, not as %1 and a zero. The supra-threshold count comes ready
        // from the core, the two others are counted above.
        lines.append(dialogtext::tr("%1: %2 of %3 edges with %4 > %5, %6 with q < %7; %8 component(s), %9 with "
                                    "p < %10")
                         .arg(segment.segment)
                         .arg(segment.supraThreshold)
                         .arg(segment.edges.size())
                         .arg(passes)
                         .arg(parameters.threshold)
                         .arg(discovered)
                         .arg(parameters.fdrQ)
                         .arg(segment.components.size())
                         .arg(significant)
                         .arg(parameters.alpha));
        for (const core::FeatureTest &test : segment.features) {
            // The core has already decided on significance; q is only printed here, not compared
            // again.
            if (!test.significant)
                continue;
            // A feature without a node belongs to the whole graph and stands alone; with one,
            // "strength" at node "A" reads "strength of A".
            const QString what = test.node.isEmpty() ? test.feature : test.feature + QStringLiteral(" of ") + test.node;
            lines.append(dialogtext::tr("  %1: %2 %3, %4 = %5, p = %6, q = %7")
                             .arg(what, statistics.groups.size() == 2 ? dialogtext::tr("difference") : dialogtext::tr("estimate"),
                                  number(test.estimate), passes == QLatin1String("F") ? QStringLiteral("F") : QStringLiteral("t"),
                                  number(test.statistic), number(test.p), number(test.q)));
        }
    }
    return lines.join(QLatin1Char('\n'));
}

// Opens the circular plot of the component in a table row, called by the button and by a double
// click. Everything comes from shown, so the plot fits the table even when the form was changed
// since.
void GroupStatisticsPanel::showComponent(int row)
{
    // item returns null for row -1 or a row that does not exist, and shown is empty before the
    // first test; both end the method without a message.
    const QTableWidgetItem *item = tbl_grp_Components->item(row, SegmentColumn);
    if (!shown || !item)
        return;
    const QPoint index = item->data(Qt::UserRole).toPoint();
    // An index outside the list gives a default segment; its list of components is empty, so the
    // next check returns.
    const core::SegmentStatistics &segment = shown->segments.value(index.x());
    if (index.y() < 0 || index.y() >= segment.components.size())
        return;
    const core::ComponentTest &test = segment.components.at(index.y());
    // The component's edges as a matrix with the segment's statistics as weights; the title gives
    // its largest absolute value, whichever sign it has.
    const Eigen::MatrixXf t = core::componentMatrix(test.component, segment.statistic);
    const QString title = dialogtext::tr("Component %1 of %2: %3 edges, p = %4 (weights |t| or F over %5)")
                              .arg(index.y() + 1)
                              .arg(segment.segment)
                              .arg(test.component.edges.size())
                              .arg(number(test.component.p))
                              .arg(number(double(t.cwiseAbs().maxCoeff())));
    // One plot at a time: the previous component's plot is deleted before the new one takes its
    // place.
    delete plotHost;
    plotHost = new ComponentPlot(title, t, shown->nodeLabels, this);
    windows::placeWindow(plotHost->plot(), tbl_grp_Components);
}
