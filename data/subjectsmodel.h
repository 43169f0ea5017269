#pragma once

#include "data/subject.h"

#include <QAbstractTableModel>
#include <QStringList>
#include <QVector>

#include <memory>

// The subjects table: one row per subject, six columns. Only the name in
// column 0 is model data; the main dialog covers the other cells with widgets.
// Subjects are shared, so a result keeps its subject alive whatever happens here.
class SubjectsModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit SubjectsModel(QObject *parent = nullptr);
    ~SubjectsModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // Appends a default subject named "Subject <new count>"; returns the new count.
    int addSubject();
    // The caller guarantees 0 <= row < count().
    void removeSubject(int row);

    int count() const { return m_count; }
    // The caller guarantees a valid row.
    Subject &subject(int row);
    const Subject &subject(int row) const;
    std::shared_ptr<Subject> subjectHandle(int row) const;

signals:
    void subjectNameChanged(QString name, int row);

private:
    void notifyLayout();

    int m_count = 0;
    QVector<std::shared_ptr<Subject>> m_subjects;
    QStringList m_headers;
};
