#pragma once

#include "CamletListRow.h"
#include "CamletRecord.h"
#include "CatalogBulkRows.h"
#include "CatalogFilter.h"
#include "CatalogRowCache.h"
#include "CatalogRowEdit.h"
#include "CatalogSearch.h"
#include "CatalogValues.h"
#include "CatalogView.h"
#include "ListCollation.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <memory>
#include <optional>
#include <vector>

class CatalogLookup;
class SqliteDatabase;

// The catalogue table: the one store of camlets that the main window holds for
// the whole run. It keeps a current row, a single-field filter that every
// navigation and the record count respect, and the browse/edit/insert states
// in which windows change rows. Each post is committed to disk before it
// returns. Views follow it through dataChanged() and currentChanged(); while
// controls are disabled those are held back and sent once on enabling. Opening
// announces nothing: the first view is announced when a filter is set or
// switched off, so that a window that picks a category at once never loads the
// whole catalogue first.
class CatalogTable : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CatalogTable)

public:
    enum class State { Inactive, Browse, Edit, Insert };

    explicit CatalogTable(QObject *parent = nullptr);
    ~CatalogTable() override;

    // Opens "<folder>/<table>"; the folder and the table must exist.
    void open(const QString &folder, const QString &table);
    void close();
    bool isOpen() const { return m_db != nullptr; }
    State state() const { return m_state; }

    // The filter: rows whose one field equals one value.
    void setFilter(const QString &field, const QVariant &value);
    void setFilterCaseInsensitive(bool caseInsensitive) { m_filter.caseInsensitive = caseInsensitive; }
    // Switching the filter (on or off) announces the view, also the first one.
    void setFiltered(bool filtered);

    int recordCount() const { return int(ids().size()); }

    // Navigation over the rows that pass the filter, in ID order.
    void first();
    bool moveToId(qint64 id);
    qint64 currentId() const;

    // Reading the current row (or the row being edited or inserted).
    QVariant fieldValue(const QString &field) const;
    QString fieldAsString(const QString &field) const
    {
        return CatalogValues::asString(requireField(field), fieldValue(field));
    }
    qint64 fieldAsInteger(const QString &field) const { return CatalogValues::asInteger(fieldValue(field)); }
    bool fieldAsBoolean(const QString &field) const { return CatalogValues::asBoolean(fieldValue(field)); }

    void edit();
    void insert();
    void post();
    void cancel();
    void setFieldValue(const QString &field, const QVariant &value);
    // Assigns values by field position; an invalid QVariant leaves its field alone.
    void setFieldValues(const QVariantList &values);

    void deleteRow(qint64 id);
    // Many rows at once, in one transaction (all or, on a failure, none), and
    // the view read once after it; IDs the table does not hold are passed
    // over. A move sets the Category field to the text as stored.
    void deleteRows(const QList<qint64> &ids);
    void moveRows(const QList<qint64> &ids, const QString &category);

    // Another connection (a command run beside the window, a check) committed
    // to the file since the last look: the view is read again, staying on the
    // current row, and announced. An edit in progress is left alone; the next
    // look after it sees the change. Returns whether the file had changed.
    bool followOtherWriters();

    // Searches the whole table, ignoring the filter.
    QVariant lookup(const QString &keyField, const QVariant &keyValue, const QString &resultField) const;

    // Rows as exchange files take them: every assignable field in field
    // order, flags as bool, numbers as integers, absent texts empty.
    enum class RowScope { All, View, Current };
    using RowVisitor = CatalogBulkRows::RowVisitor;
    // Reads the rows of the scope in ID order, one at a time.
    void readRows(RowScope scope, const RowVisitor &visit) const;
    // Every picture address in the table, past the filter.
    QSet<QString> pictureUrls() const;
    // Stores the rows in one transaction: all of them or, on any failure, none.
    void insertRows(const std::vector<QVariantList> &rows);

    using NameHit = CatalogSearch::Hit;
    // The name search of CatalogSearch over the whole table, ignoring the filter.
    std::vector<NameHit> searchRows(const QString &text, const std::optional<QString> &category,
                                    bool favoritesOnly) const;

    // Every row of the view as the list shows it, in list order. While the
    // table announces a new view these are the rows its own query read.
    std::vector<CamletListRow> listRows() const;
    // The order of listRows(): by one field in the list's collation, rows with
    // equal texts in ID order; without a field, in ID order.
    void setListOrder(const QString &field, Qt::SortOrder order);

    // While controls are disabled, changes are held back and announced once
    // on enabling; the view is read then (or when first asked for), so that a
    // post followed by a new filter reads only the new view.
    void disableControls() { ++m_disableCount; }
    void enableControls();

    // How many times the view has been read from the file so far: each
    // reading of a view counts, whether for the list or for navigation.
    int viewReads() const { return m_viewReads; }

Q_SIGNALS:
    // The rows of the view or their content changed; views reload.
    void dataChanged();
    // Another row became current.
    void currentChanged();

private:
    template <typename Work> static auto translated(Work &&work, const QString &context = {}) -> decltype(work());
    const std::vector<qint64> &ids() const;
    void loadView() const;
    std::vector<CamletListRow> queryListRows() const;
    std::vector<qint64> queryIds() const;
    // Someone will list the view when it is announced.
    bool listened() const;
    void requireWritable();
    void requireOpen() const;
    void requireBrowse(const char *operation) const;
    static int requireField(const QString &field) { return CatalogValues::fieldIndex(field); }
    void reloadView(qint64 keepId);
    // The view after a write, staying on keepId (else near the current row).
    void afterWrite(qint64 keepId);
    void viewChanged();
    void loadCurrent() const;
    void setPosition(int pos);
    void notifyData();
    void announceData();
    void notifyCurrent();
    bool controlsDisabled() const { return m_disableCount > 0; }

    ListCollation m_collation; // known to the connection, so it outlives it
    std::unique_ptr<SqliteDatabase> m_db;
    // After the connection: its statements go first.
    mutable std::unique_ptr<CatalogLookup> m_lookup;
    QString m_table;
    QString m_file;
    // The integrity check runs before the first write of a session rather
    // than at open: it reads the whole file, and start-up need not wait for it.
    enum class Integrity { Unchecked, Sound, Damaged } m_integrity = Integrity::Unchecked;
    QString m_damage;
    State m_state = State::Inactive;

    CatalogFilter m_filter;
    int m_listOrderField = -1;
    bool m_listOrderDescending = false;

    // The view, read when first needed after open, then again on each change.
    mutable CatalogView m_view;
    mutable int m_viewReads = 0;
    // The rows the view's query read, handed to the list while it is announced.
    mutable std::vector<CamletListRow> m_announcedRows;
    mutable bool m_haveAnnouncedRows = false;

    mutable CatalogRowCache m_rows;
    mutable QVariantList m_current; // the current row's values, read on demand
    mutable qint64 m_currentLoadedId = -1;
    CatalogRowEdit m_edit;

    // What the last look at other connections' commits saw: the header's
    // counter (cheap, read first) and the connection's data version.
    std::optional<quint32> m_seenCounter;
    qint64 m_seenDataVersion = -1;

    int m_disableCount = 0;
    bool m_pendingData = false;
    bool m_pendingCurrent = false;
};
