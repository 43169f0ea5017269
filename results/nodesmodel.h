#pragma once

#include <QAbstractTableModel>
#include <QStringList>

// The node-inclusion table of the Nodes tab: the labels, read only (they are
// the regions' names in the subject's files), and a column for the inclusion
// check boxes.
class NodesModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit NodesModel(QObject *parent = nullptr);

    void setLabels(const QStringList &labels);
    QStringList labels() const { return nodeLabels; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    QStringList nodeLabels;
    QStringList headers;
};
