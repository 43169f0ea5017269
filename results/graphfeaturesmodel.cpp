/*
 * Serves a flat table that mixes group title rows with feature rows. The row order lives in
 * rowKeys, whose entries are a group title or a feature key, and groupRows tells which of the two
 * a row holds. Records and results sit in hashes by key, so setResult needs no row number, and
 * data() finds a row's result through its key. Rows are only appended, which keeps the row numbers
 * in groupRows valid.
 */
#include "results/graphfeaturesmodel.h"

#include <cmath>

#include <QFont>

GraphFeaturesModel::GraphFeaturesModel(QObject *parent)
    : QAbstractTableModel(parent)
    , headers{QStringLiteral("Type"), QStringLiteral("Name"), QStringLiteral("Description"),
              QString(), QStringLiteral("Result")}
{
}

int GraphFeaturesModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : rowKeys.size();
}

int GraphFeaturesModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 5;
}

QVariant GraphFeaturesModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0
        && section < headers.size())
        return headers.at(section);
    return {};
}

QVariant GraphFeaturesModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowKeys.size())
        return {};
    const int row = index.row();
    const int column = index.column();
    // This decides how the row's entry in rowKeys is read: as a title to show, or as a key to look
    // up.
    const bool group = groupRows.contains(row);

    switch (role) {
    case Qt::FontRole:
        if (group && column == 1) {
            QFont font;
            font.setWeight(75);
            return font;
        }
        return {};
    case Qt::ToolTipRole:
    case Qt::StatusTipRole:
        if (group && column == 1)
            return rowKeys.at(row);
        if (!group && column == 2)
            return features.value(rowKeys.at(row)).description;
        return {};
    case Qt::DisplayRole: {
        if (group)
            return column == 1 ? QVariant(rowKeys.at(row)) : QVariant();
        // An unknown key gives a default record, whose empty type makes resultCell return an empty
        // cell as well.
        const GraphFeature feature = features.value(rowKeys.at(row));
        switch (column) {
        case 0: return feature.type;
        case 1: return feature.name;
        case 2: return feature.description;
        case 4: return resultCell(feature);
        // Column 3 has an empty heading and no text of its own.
        default: return {};
        }
    }
    default:
        return {};
    }
}

QVariant GraphFeaturesModel::resultCell(const GraphFeature &feature) const
{
    // Only a scalar shown in the table itself; otherwise the inspect button sits here.
    if (!feature.scalar || perInterval || feature.type.isEmpty() || feature.name.isEmpty()
        || feature.key.isEmpty())
        return {};
    const QVariant stored = results.value(feature.key);
    // A graph without included nodes has no value: the cell stays empty.
    if (stored.userType() == QMetaType::Float && std::isnan(stored.toFloat()))
        return {};
    // A scalar feature without a stored result shows 0, while result() returns an invalid value
    // for it; use result() to tell "not computed" from a real zero.
    return stored.isValid() ? stored : QVariant(0.0f);
}

int GraphFeaturesModel::addFeature(const QString &type, const QString &name,
                                   const QString &description, const QString &key, bool scalar)
{
    // The new row's number is the old row count: with 4 rows present, the new one is row 4. It is
    // taken before rowKeys grows, and beginInsertRows must be told before the data changes.
    const int row = rowKeys.size();
    beginInsertRows(QModelIndex(), row, row);
    if (!name.isEmpty() || !description.isEmpty() || !key.isEmpty()) {
        // A key that is added twice replaces the first record, and both rows then show the newer
        // one.
        features.insert(key, GraphFeature{type, name, description, key, scalar});
        rowKeys.append(key);
        ++featureCount;
    } else {
        rowKeys.append(type);
        // Only the type is set here, so the title itself takes the key's place in rowKeys.
        groupRows.append(row);
    }
    ++rowCounter;
    endInsertRows();
    emit layoutAboutToBeChanged();
    emit layoutChanged();
    return row;
}

GraphFeature GraphFeaturesModel::featureIndex(const QString &key) const
{
    return features.value(key);
}

QVariant GraphFeaturesModel::result(const GraphFeature &feature) const
{
    return results.value(feature.key);
}

void GraphFeaturesModel::setResult(const GraphFeature &feature, const QVariant &value)
{
    // The result may belong to any row, so the whole layout is announced as changed instead of one
    // cell being looked up.
    emit layoutAboutToBeChanged();
    results.insert(feature.key, value);
    emit layoutChanged();
}
