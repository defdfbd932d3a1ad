#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <vector>

// The search dialog's results: a camlet's name and its category as stored,
// with the key of the row they were found in, so that a result leads back to
// its own row even where another name differs from it only in letter case.
// Kept as a flat list so that a search over every camlet shows at once.
class SearchResultList final : public QAbstractTableModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SearchResultList)

public:
    enum Column { NameColumn, CategoryColumn, ColumnCount };
    struct Result
    {
        QString name;
        QString category;
        qint64 id = -1;
    };

    explicit SearchResultList(QObject *parent = nullptr);

    void setResults(std::vector<Result> results);
    void clear() { setResults({}); }
    const Result &resultAt(int row) const { return m_results.at(std::size_t(row)); }

    // Ascending by the column's text with a-z and A-Z taken as equal; results
    // that compare equal keep their order.
    void sortAscending(int column);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    std::vector<Result> m_results;
};
