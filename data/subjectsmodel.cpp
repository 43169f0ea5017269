/*
 * Presents a list of shared subjects as a table and tells views and other listeners about new
 * names and changed rows. m_count and m_subjects must agree outside an insertion or removal,
 * because data() and flags() check a row against m_count and then index the list with it. Adding
 * and removing therefore change both between the begin and end calls, and raise the layout signals
 * after that.
 */
#include "data/subjectsmodel.h"

SubjectsModel::SubjectsModel(QObject *parent)
    : QAbstractTableModel(parent)
    , m_headers{QStringLiteral("Subject"), QStringLiteral("VMR"), QStringLiteral("VTC"),
                QStringLiteral("VOI"), QStringLiteral("PRT"), QStringLiteral("Confounds")}
{
}

SubjectsModel::~SubjectsModel() = default;

// Items of a table have no children; views rely on 0 for a valid parent.
int SubjectsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_count;
}

int SubjectsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_headers.size();
}

QVariant SubjectsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_count || index.column() != 0)
        return QVariant();
    // Both roles give the same text, so an editor opens with the current name.
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return QVariant();
    return m_subjects.at(index.row())->name();
}

bool SubjectsModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole)
        return true;
    const QString text = value.toString();
    // An empty text keeps the old name and sends no signal.
    if (text.isEmpty() || !index.isValid() || index.row() < 0 || index.row() >= m_count)
        return true;
    m_subjects[index.row()]->setName(text);
    emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    emit subjectNameChanged(text, index.row());
    return true;
}

QVariant SubjectsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0
        || section >= m_headers.size())
        return QVariant();
    return m_headers.at(section);
}

Qt::ItemFlags SubjectsModel::flags(const QModelIndex &index) const
{
    if (!index.isValid() || index.row() >= m_count)
        return Qt::ItemIsEnabled;
    // The base flags do not include editing, so a name can be edited only if its subject allows
    // it.
    Qt::ItemFlags result = QAbstractTableModel::flags(index);
    if (m_subjects.at(index.row())->nameEditable())
        result |= Qt::ItemIsEditable;
    return result;
}

int SubjectsModel::addSubject()
{
    // Announced as an insertion so that views keep their index widgets on the right rows.
    beginInsertRows(QModelIndex(), m_count, m_count);
    ++m_count;
    auto subject = std::make_shared<Subject>();
    // The count is already raised, so the third subject becomes "Subject 3". The number is not an
    // identity: remove one of three, and the next is "Subject 3" again.
    subject->setName(QStringLiteral("Subject %1").arg(m_count));
    m_subjects.append(subject);
    endInsertRows();
    notifyLayout();
    return m_count;
}

void SubjectsModel::removeSubject(int row)
{
    if (row < 0 || row >= m_count)
        return;
    beginRemoveRows(QModelIndex(), row, row);
    m_subjects.removeAt(row);
    --m_count;
    endRemoveRows();
    notifyLayout();
}

// Listeners of the layout notification (the main dialog's row widgets) hear of
// every change in the number of rows, after the insertion or removal itself.
void SubjectsModel::notifyLayout()
{
    emit layoutAboutToBeChanged();
    emit layoutChanged();
}

Subject &SubjectsModel::subject(int row)
{
    return *m_subjects[row];
}

const Subject &SubjectsModel::subject(int row) const
{
    return *m_subjects.at(row);
}

std::shared_ptr<Subject> SubjectsModel::subjectHandle(int row) const
{
    // A row out of range gives a null handle here, while subject() relies on its caller.
    if (row < 0 || row >= m_subjects.size())
        return nullptr;
    return m_subjects.at(row);
}
