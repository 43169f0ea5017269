#pragma once

#include <QMutex>
#include <QVector>
#include <QWidget>

class HostBoundPlugin;
class QCheckBox;
class QComboBox;
class QFrame;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QSpacerItem;
class QTableView;
class QVBoxLayout;
class SubjectsModel;

// The main dialog's Data tab: one row per subject with its VMR selector and
// the VTC, VOI and PRT buttons; a row whose files are all chosen completes
// once, freezes and loads its data. The Confounds button (the run's confounds
// table, for the denoising) is optional and stays open. The dialog connects the rows' widgets
// (rowWidgets) and hands their actions to the operations below.
class DataTab : public QWidget
{
    Q_OBJECT

public:
    enum Column { NameColumn = 0, VmrColumn = 1, VtcColumn = 2, VoiColumn = 3, PrtColumn = 4, ConfoundsColumn = 5 };

    explicit DataTab(QWidget *parent = nullptr);

    void setPlugin(HostBoundPlugin *plugin) { pluginObject = plugin; }
    SubjectsModel *subjects() const { return subjectsModel; }
    // The state of "use protocol", which decides whether a row needs a PRT.
    bool useProtocol() const;

    // A new row with the open VMRs and three "select" buttons; its row.
    int addSubject();
    void removeSelected();
    void removeAll();
    // Removes one subject; the later rows' widgets move up and keep acting
    // on their own subject. Emits subjectRemoved.
    void removeRow(int row);

    // The row whose cell in column holds widget, or -1 when the widget no
    // longer sits in any row.
    int rowOf(const QObject *widget, int column) const;
    QComboBox *vmrSelector(int row) const;
    QPushButton *fileButton(int row, int column) const;

    // The file buttons: a file dialog (beside the row's VMR or files, else
    // in the last folder used), the host's check of the file, the button's
    // text; then the row completes when it can. A refused file is told in
    // a warning box.
    void openVtcFile(int row);
    void openVoiFile(int row);
    void openPrtFile(int row);
    // The same for a file chosen already (an opened workspace): the
    // refusal's text is returned instead of shown, empty when the file was
    // taken.
    QString takeVtcFile(int row, const QString &path);
    QString takeVoiFile(int row, const QString &path);
    QString takePrtFile(int row, const QString &path);
    QString takeConfoundsFile(int row, const QString &path);
    // The row's VMR selector set to the open VMR at path; false when none
    // of the open VMRs is that file.
    bool chooseVmr(int row, const QString &path);
    // The path of the VMR the row's selector shows; empty for none.
    QString vmrPath(int row) const;
    // The confounds table: read by the core at once, so that a table it
    // refuses is named now; it does not take part in completing the row.
    void openConfoundsFile(int row);
    // The host's current document follows the row's VMR selector.
    void vmrDocumentChanged(int row, int index);
    void makeRowImmutable(int row);
    // The PRT column stays in place: its buttons are offered while a
    // protocol is used (shown: "use protocol" checked); rows that wait for
    // nothing more complete.
    void showProtocolColumn(bool shown);

    QVBoxLayout *verticalLayout_2 = nullptr;
    QLabel *label = nullptr;
    QHBoxLayout *horizontalLayout = nullptr;
    QLabel *lbl_Subjects = nullptr;
    QLabel *lbl_SubjectsCounter = nullptr;
    QTableView *tbl_Subjects = nullptr;
    QHBoxLayout *horizontalLayout_2 = nullptr;
    QSpacerItem *horizontalSpacer = nullptr;
    QCheckBox *cbox_UseProtocol = nullptr;
    QFrame *line_2 = nullptr;
    QHBoxLayout *horizontalLayout_3 = nullptr;
    QPushButton *btn_RemoveAll = nullptr;
    QSpacerItem *horizontalSpacer_2 = nullptr;
    QPushButton *btn_AddSubject = nullptr;
    QPushButton *btn_RemoveSubject = nullptr;

signals:
    // The row's files are all chosen: its widgets froze; its data load next.
    void subjectCompleted(int row);
    // The subject of row is gone; the rows after it moved up by one.
    void subjectRemoved(int row);

private:
    void setupUi();
    void retranslateUi();
    // The completion step shared by the three file buttons.
    void completeIfReady(int row, bool freezeName);
    // Whether the row's PRT button is offered: a VTC chosen, the row not
    // complete, a protocol used.
    void offerProtocolButton(int row);
    // Where the row's file dialogs open.
    QString startFolder(int row) const;
    void updateSubjectsCounter();
    // The keyboard's order: the table, each row's controls, the buttons.
    void orderTabs();

    HostBoundPlugin *pluginObject = nullptr;
    SubjectsModel *subjectsModel = nullptr;
    // Held while a subject is added or removed.
    QMutex subjectsLock;
    // Per row: completed once already (a second load would append the regions again).
    QVector<bool> completed;
};
