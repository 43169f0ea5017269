/*
 * Lets the user pick seed regions from a list and returns their indices in file order. Each change
 * of the selection runs applySelectionRules, which sets the OK button and stops selecting once the
 * list is full. The event filter and switchBackToSelecting then work as a pair over one click: the
 * press notes whether the list was full, the click lifts the stop.
 */
#include "dialog/voiselectiondialog.h"

#include "dialog/keyboardfocus.h"

#include "core/validation.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

VoiSelectionDialog::VoiSelectionDialog(const QStringList &names, const QVector<int> &seeds,
                                       QWidget *parent)
    : QDialog(parent)
{
    setModal(true);
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
    setWindowTitle(tr("Select VOIs"));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(
        new QLabel(tr("Select the VOIs (max %1) to include to your analysis.").arg(core::limits::MostSeeds), this));

    list = new QListWidget(this);
    list->setSelectionMode(QAbstractItemView::MultiSelection);
    layout->addWidget(list);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    okButton = buttons->button(QDialogButtonBox::Ok);
    // Stays off until the selection first changes, since the rules are connected after the initial
    // selection is made.
    okButton->setEnabled(false);
    auto *selectNone = new QPushButton(tr("Select None"), buttons);
    selectNone->setFlat(true);
    buttons->addButton(selectNone, QDialogButtonBox::ResetRole);
    layout->addWidget(buttons);
    // Has to follow setFlat and the creation of the list, as it treats only what it finds now.
    keyboardfocus::showBelow(this);

    for (int i = 0; i < names.size(); ++i) {
        auto *item = new QListWidgetItem(names.at(i), list);
        // The region's index travels with the item, so selectedSeeds does not depend on names,
        // which may repeat.
        item->setData(Qt::UserRole, i);
        item->setSelected(seeds.contains(i));
    }

    // The rules apply to what the user changes, not to the selection shown at the start.
    connect(list, &QListWidget::itemSelectionChanged, this, &VoiSelectionDialog::applySelectionRules);
    // Mouse presses in an item view arrive at its viewport, not at the list itself.
    list->viewport()->installEventFilter(this);
    connect(list, &QListWidget::itemClicked, this, &VoiSelectionDialog::switchBackToSelecting);
    connect(selectNone, &QPushButton::clicked, list, &QListWidget::clearSelection);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

QVector<int> VoiSelectionDialog::selectedSeeds() const
{
    QVector<int> seeds;
    const QList<QListWidgetItem *> selected = list->selectedItems();
    for (const QListWidgetItem *item : selected)
        seeds.append(item->data(Qt::UserRole).toInt());
    // The VOI file's order, whatever the order of the clicks: it is the
    // order of the matrices' rows and of every export.
    std::sort(seeds.begin(), seeds.end());
    return seeds;
}

void VoiSelectionDialog::applySelectionRules()
{
    const int n = list->selectedItems().size();
    // With the limits at 2 and 10, the tenth region stops selecting and leaves OK on. The next
    // click only lifts the stop; the one after can add an eleventh, which turns OK off and stops
    // again, or drop one to 9.
    list->setSelectionMode(n < core::limits::MostSeeds ? QAbstractItemView::MultiSelection
                                                       : QAbstractItemView::NoSelection);
    okButton->setEnabled(n >= core::limits::FewestSeeds && n <= core::limits::MostSeeds);
}

bool VoiSelectionDialog::eventFilter(QObject *watched, QEvent *event)
{
    // The filter runs before the list handles the press, so it sees the mode as it was before this
    // press could fill the list.
    if (watched == list->viewport() && event->type() == QEvent::MouseButtonPress)
        pressedWhileFull = list->selectionMode() == QAbstractItemView::NoSelection;
    return QDialog::eventFilter(watched, event);
}

void VoiSelectionDialog::switchBackToSelecting()
{
    if (pressedWhileFull && list->selectionMode() == QAbstractItemView::NoSelection)
        list->setSelectionMode(QAbstractItemView::MultiSelection);
    pressedWhileFull = false;
}
