#pragma once

#include "results/graphfeatures.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QStringList>
#include <QVariant>

// The feature table of the results dialog: group title rows and feature rows,
// with the last result of each feature.
class GraphFeaturesModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit GraphFeaturesModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // A feature row when name, description or key is set, else a group row.
    // Returns the new row's number.
    int addFeature(const QString &type, const QString &name, const QString &description,
                   const QString &key, bool scalar);

    // The catalogue record stored under a key (empty record for unknown keys).
    GraphFeature featureIndex(const QString &key) const;
    // Invalid when nothing was stored for the feature yet.
    QVariant result(const GraphFeature &feature) const;
    void setResult(const GraphFeature &feature, const QVariant &value);

    bool protocolMode() const { return perInterval; }
    void setProtocolMode(bool on) { perInterval = on; }

    bool isGroupRow(int row) const { return groupRows.contains(row); }
    // The feature key of a feature row, the group title of a group row.
    QString rowKey(int row) const { return rowKeys.value(row); }

private:
    QVariant resultCell(const GraphFeature &feature) const;

    QHash<QString, GraphFeature> features;
    QList<int> groupRows;
    QHash<QString, QVariant> results;
    QStringList rowKeys;
    QStringList headers;
    bool perInterval = false;
    int featureCount = 0;
    int rowCounter = 0;
};
