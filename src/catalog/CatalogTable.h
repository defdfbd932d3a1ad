#pragma once

#include "CamletListRow.h"
#include "CamletRecord.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <memory>
#include <optional>
#include <vector>

class SqliteDatabase;
class SqliteStatement;

// The catalogue table: the one store of camlets that the main window holds for
// the whole run. It keeps a current row, a single-field filter that every
// navigation and the record count respect, and the browse/edit/insert states
// in which windows change rows. Each post is committed to disk before it
// returns. Views follow it through dataChanged() and currentChanged(); while
// controls are disabled those are held back and sent once on enabling.
class CatalogTable : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CatalogTable)

public:
    enum class State { Inactive, Browse, Edit, Insert };
    using Bookmark = qint64;

    explicit CatalogTable(QObject *parent = nullptr);
    ~CatalogTable() override;

    // Opens "<folder>/<table>"; the folder and the table must exist.
    void open(const QString &folder, const QString &table);
    void close();
    bool isOpen() const { return m_db != nullptr; }
    State state() const { return m_state; }

    // The filter: rows whose one field equals one value.
    void setFilter(const QString &field, const QVariant &value);
    void setFilterCaseInsensitive(bool caseInsensitive);
    void setFiltered(bool filtered);
    bool isFiltered() const { return m_filtered; }

    int recordCount() const;
    bool isEmpty() const { return recordCount() == 0; }

    // Navigation over the rows that pass the filter, in ID order.
    void first();
    void next();
    bool eof() const { return m_eof; }
    bool moveToId(qint64 id);
    qint64 currentId() const;
    // Every ID of the rows that pass the filter, in order.
    const std::vector<qint64> &viewIds() const { return m_ids; }

    // Reading the current row (or the row being edited or inserted).
    QVariant fieldValue(const QString &field) const;
    QString fieldAsString(const QString &field) const;
    qint64 fieldAsInteger(const QString &field) const;
    bool fieldAsBoolean(const QString &field) const;

    void edit();
    void insert();
    void post();
    void cancel();
    void setFieldValue(const QString &field, const QVariant &value);
    // Assigns values by field position; an invalid QVariant leaves its field alone.
    void setFieldValues(const QVariantList &values);

    void deleteRow(qint64 id);

    // Searches the whole table, ignoring the filter.
    QVariant lookup(const QString &keyField, const QVariant &keyValue, const QString &resultField) const;
    // Makes the first row of the view whose field equals the value current.
    bool locate(const QString &field, const QVariant &value);

    // Every row of the view, in ID order, as the list shows it; one query.
    std::vector<CamletListRow> listRows() const;

    Bookmark bookmark() const { return currentId(); }
    void gotoBookmark(Bookmark bookmark) { moveToId(bookmark); }

    void disableControls();
    void enableControls();
    bool controlsDisabled() const { return m_disableCount > 0; }

Q_SIGNALS:
    // The rows of the view or their content changed; views reload.
    void dataChanged();
    // Another row became current.
    void currentChanged();

private:
    void requireOpen() const;
    void requireBrowse(const char *operation) const;
    int requireField(const QString &field) const;
    QVariant converted(int field, const QVariant &value) const;
    void reloadView(qint64 keepId);
    QString filterClause(int parameter) const;
    void loadCurrent() const;
    void readBlock(size_t first) const;
    void setPosition(int pos);
    void notifyData();
    void notifyCurrent();

    std::unique_ptr<SqliteDatabase> m_db;
    mutable std::unique_ptr<SqliteStatement> m_rowQuery; // prepared once: a walk reads every row
    QString m_table;
    State m_state = State::Inactive;

    int m_filterField = -1;
    QVariant m_filterValue;
    bool m_filterCaseInsensitive = false;
    bool m_filtered = false;

    std::vector<qint64> m_ids;
    int m_pos = -1;
    bool m_eof = true;

    static constexpr size_t RowBlockSize = 64;
    mutable std::vector<QVariantList> m_block; // rows of the view from m_blockStart on
    mutable size_t m_blockStart = 0;
    mutable QVariantList m_current; // the current row's values, read on demand
    mutable qint64 m_currentLoadedId = -1;
    QVariantList m_buffer; // the row being edited or inserted

    int m_disableCount = 0;
    bool m_pendingData = false;
    bool m_pendingCurrent = false;

public:
    // A row that a name search found: its key and the two texts a result shows.
    struct NameHit
    {
        qint64 id = 0;
        QString name;
        QString category;
    };
    // The rows of the whole table, ignoring the filter, in ID order, whose Name
    // contains the text with the letters a-z and A-Z taken as equal (no other
    // letters); with a category, only those whose Category equals it exactly
    // (case included); with favoritesOnly, only those whose Favorites flag is
    // set. SQLite walks the table, so a search over every camlet is one query.
    std::vector<NameHit> searchRows(const QString &text, const std::optional<QString> &category,
                                    bool favoritesOnly) const;
};
