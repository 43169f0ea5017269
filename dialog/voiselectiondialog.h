#pragma once

#include <QAbstractItemView>
#include <QDialog>
#include <QStringList>
#include <QVector>

class QListWidget;
class QPushButton;

// The modal "Select VOIs" dialog: picks 2 to 10 seed regions of one subject.
// At 10 selected regions the list stops selecting; a click on an item switches
// it back, so an eleventh region can be chosen deliberately (which disables OK).
class VoiSelectionDialog : public QDialog
{
    Q_OBJECT

public:
    // names: the regions in file order; seeds: indices selected at the start.
    VoiSelectionDialog(const QStringList &names, const QVector<int> &seeds, QWidget *parent = nullptr);

    // Region indices of the selected items, in the VOI file's order.
    QVector<int> selectedSeeds() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void applySelectionRules();
    void switchBackToSelecting();

    QListWidget *list = nullptr;
    QPushButton *okButton = nullptr;
    // A click toggles back only when its press met a full list; the press that
    // fills the list must not undo the stop at once on its release.
    bool pressedWhileFull = false;
};
