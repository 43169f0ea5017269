/*
 * A read-only table of node names with two columns. The model supplies text for the first column
 * only; for the second it gives just the header and the alignment. Rows change solely through
 * setLabels(), which replaces the whole list.
 */
#include "results/nodesmodel.h"

NodesModel::NodesModel(QObject *parent)
    : QAbstractTableModel(parent)
    , headers{QStringLiteral("Node"), QStringLiteral("Inclusion")}
{
}

void NodesModel::setLabels(const QStringList &labels)
{
    // The list must be swapped between the two reset calls, so that attached views drop their old
    // indexes and read the row count again.
    beginResetModel();
    nodeLabels = labels;
    endResetModel();
}

int NodesModel::rowCount(const QModelIndex &parent) const
{
    // A table has no child rows, so a valid parent reports none.
    return parent.isValid() ? 0 : nodeLabels.size();
}

int NodesModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant NodesModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    if ((role == Qt::DisplayRole || role == Qt::EditRole) && index.column() == 0
        && index.row() >= 0 && index.row() < nodeLabels.size())
        return nodeLabels.at(index.row());
    if (role == Qt::TextAlignmentRole && index.column() == 1)
        return int(Qt::AlignHCenter);
    return {};
}

bool NodesModel::setData(const QModelIndex &, const QVariant &, int)
{
    // The names are the files' own; inclusion goes through the check boxes.
    return false;
}

QVariant NodesModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0
        && section < headers.size())
        return headers.at(section);
    return {};
}

Qt::ItemFlags NodesModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::ItemIsEnabled;
    // Without the editable flag views open no editor, in line with setData() refusing every
    // change.
    return QAbstractTableModel::flags(index) & ~Qt::ItemIsEditable;
}
