#include "CatalogTable.h"

#include "CatalogBulkRows.h"
#include "CatalogError.h"
#include "CatalogListQuery.h"
#include "CatalogLookup.h"
#include "CatalogSchema.h"
#include "CatalogValues.h"
#include "SqliteDatabase.h"

#include <QMetaMethod>
#include <QScopeGuard>

#include <algorithm>

using CatalogValues::converted;

namespace {

QString stateName(CatalogTable::State state)
{
    switch (state) {
    case CatalogTable::State::Inactive:
        return QStringLiteral("closed");
    case CatalogTable::State::Browse:
        return QStringLiteral("browse");
    case CatalogTable::State::Edit:
        return QStringLiteral("edit");
    case CatalogTable::State::Insert:
        return QStringLiteral("insert");
    }
    return {};
}

} // namespace

// Runs work on the connection; SQLite's failures become the table's own errors,
// their text prefixed by the context when one is given.
template <typename Work> auto CatalogTable::translated(Work &&work, const QString &context) -> decltype(work())
{
    try {
        return work();
    } catch (const SqliteError &error) {
        throw CatalogError(context + QString::fromUtf8(error.what()));
    }
}

CatalogTable::CatalogTable(QObject *parent) : QObject(parent) {}

CatalogTable::~CatalogTable() = default;

void CatalogTable::open(const QString &folder, const QString &table)
{
    close();
    auto db = CatalogSchema::open(folder, table, m_collation);
    m_db = std::move(db);
    m_table = table;
    m_file = CatalogSchema::tableFile(folder, table);
    m_integrity = Integrity::Unchecked;
    m_rows.attach(m_db.get(), m_table);
    m_lookup = std::make_unique<CatalogLookup>(*m_db, m_table);
    m_state = State::Browse;
    m_filter.on = false;
    // Read when first needed and announced by the first filter setting.
    m_view.clear();
    m_view.expect(-1, 0);
    m_seenCounter = m_db->fileChangeCounter();
    m_seenDataVersion = translated([&] { return m_db->dataVersion(); });
}

bool CatalogTable::followOtherWriters()
{
    if (!m_db || m_state != State::Browse)
        return false;
    // The counter moves with every commit, this connection's too; only the
    // data version tells another's apart, and it costs a statement.
    const std::optional<quint32> counter = m_db->fileChangeCounter();
    if (counter && counter == m_seenCounter)
        return false;
    // The window never waits for another program's lock here: a catalogue
    // held is looked at again next time.
    qint64 version = 0;
    {
        m_db->setBusyTimeout(0);
        const auto restore = qScopeGuard([this] { m_db->setBusyTimeout(SqliteDatabase::DefaultBusyTimeoutMs); });
        try {
            version = m_db->dataVersion();
        } catch (const SqliteError &) {
            return false;
        }
    }
    m_seenCounter = counter;
    if (version == m_seenDataVersion)
        return false;
    m_seenDataVersion = version;
    afterWrite(-1);
    return true;
}

void CatalogTable::close()
{
    if (!m_db)
        return;
    m_rows.attach(nullptr, QString());
    m_lookup.reset();
    m_db.reset();
    m_state = State::Inactive;
    m_view.clear();
    m_edit.clear();
    m_currentLoadedId = -1;
    notifyData();
}

void CatalogTable::requireWritable()
{
    if (m_integrity == Integrity::Unchecked) {
        m_damage = translated([&] { return CatalogSchema::quickCheck(*m_db); });
        m_integrity = m_damage == QLatin1String("ok") ? Integrity::Sound : Integrity::Damaged;
    }
    if (m_integrity == Integrity::Damaged)
        throw CatalogError(
            QStringLiteral("Cannot write to table '%1': the file '%2' is damaged (%3)").arg(m_table, m_file, m_damage));
}

void CatalogTable::requireOpen() const
{
    if (!m_db)
        throw CatalogError(QStringLiteral("Cannot perform this operation on a closed table"));
}

void CatalogTable::requireBrowse(const char *operation) const
{
    requireOpen();
    if (m_state != State::Browse)
        throw CatalogError(QStringLiteral("Cannot %1 while the table is in %2 state")
                               .arg(QLatin1String(operation), stateName(m_state)));
}

void CatalogTable::setFilter(const QString &field, const QVariant &value)
{
    m_filter.field = requireField(field);
    m_filter.value = value;
    if (m_filter.on && m_db)
        viewChanged();
}

void CatalogTable::setFiltered(bool filtered)
{
    m_filter.on = filtered;
    if (m_db)
        viewChanged();
}

void CatalogTable::viewChanged()
{
    // The view is read when it is announced or first asked for, not at each
    // setting: a window that changes several settings at once with its
    // controls disabled gets one query.
    const qint64 before = m_view.isPending() ? -1 : currentId();
    // Another filter is another view: it starts on its first row.
    m_view.expect(-1, 0);
    notifyData();
    if (controlsDisabled())
        m_pendingCurrent = true;
    else if (currentId() != before)
        Q_EMIT currentChanged();
}

const std::vector<qint64> &CatalogTable::ids() const
{
    if (m_view.isPending())
        loadView();
    return m_view.ids();
}

void CatalogTable::loadView() const
{
    m_rows.clear();
    m_currentLoadedId = -1;
    m_view.settle(queryIds());
}

std::vector<qint64> CatalogTable::queryIds() const
{
    ++m_viewReads;
    return translated([&] { return CatalogListQuery(*m_db, m_table, m_collation).ids(m_filter); });
}

bool CatalogTable::listened() const
{
    return isSignalConnected(QMetaMethod::fromSignal(&CatalogTable::dataChanged));
}

void CatalogTable::reloadView(qint64 keepId)
{
    // A pending view starts where it was told to (a new filter: on its first row).
    const bool fresh = m_view.isPending();
    const qint64 previous = keepId >= 0 ? keepId : fresh ? m_view.keepId() : currentId();
    const int previousPos = fresh ? m_view.keepPos() : m_view.position();
    m_currentLoadedId = -1;
    m_rows.clear();
    if (controlsDisabled()) {
        // Read when the change is announced or the view first asked for: a
        // command that changes a row and then shows another category reads
        // only the view it shows.
        m_view.expect(previous, previousPos);
        return;
    }
    std::vector<qint64> ids;
    if (listened()) {
        // One query gives the view and the rows the list will ask for when
        // it hears of the change.
        m_announcedRows = queryListRows();
        m_haveAnnouncedRows = true;
        ids.reserve(m_announcedRows.size());
        for (const CamletListRow &row : m_announcedRows)
            ids.push_back(row.id);
        if (m_listOrderField >= 0)
            std::sort(ids.begin(), ids.end());
    } else {
        ids = queryIds();
    }
    m_view.settle(std::move(ids), previous, previousPos);
}

void CatalogTable::afterWrite(qint64 keepId)
{
    // A view left pending (controls disabled) is not read here to compare
    // the current row: the change of row is told on enabling.
    const qint64 before = m_view.isPending() ? -1 : currentId();
    reloadView(keepId);
    notifyData();
    if (m_view.isPending())
        m_pendingCurrent = true;
    else if (currentId() != before)
        notifyCurrent();
}

std::vector<CamletListRow> CatalogTable::listRows() const
{
    requireOpen();
    if (m_haveAnnouncedRows) {
        m_haveAnnouncedRows = false;
        return std::exchange(m_announcedRows, {});
    }
    return queryListRows();
}

void CatalogTable::setListOrder(const QString &field, Qt::SortOrder order)
{
    m_listOrderField = field.isEmpty() ? -1 : requireField(field);
    m_listOrderDescending = order == Qt::DescendingOrder;
}

std::vector<CamletListRow> CatalogTable::queryListRows() const
{
    ++m_viewReads;
    return translated([&] {
        return CatalogListQuery(*m_db, m_table, m_collation)
            .rows(m_filter, m_listOrderField, m_listOrderDescending, m_view.isPending() ? 0 : m_view.ids().size() + 1);
    });
}

void CatalogTable::setPosition(int pos)
{
    const qint64 before = currentId();
    m_view.setPosition(pos);
    if (currentId() != before)
        notifyCurrent();
}

void CatalogTable::first()
{
    requireBrowse("move");
    setPosition(ids().empty() ? -1 : 0);
}

bool CatalogTable::moveToId(qint64 id)
{
    requireBrowse("move");
    ids();
    const int index = m_view.indexOf(id);
    if (index < 0)
        return false;
    setPosition(index);
    return true;
}

qint64 CatalogTable::currentId() const
{
    ids();
    return m_view.currentId();
}

void CatalogTable::loadCurrent() const
{
    const qint64 id = currentId();
    if (id == m_currentLoadedId)
        return;
    m_current.clear();
    m_currentLoadedId = -1;
    if (id < 0)
        return;
    m_current = translated([&] { return m_rows.row(m_view.ids(), size_t(m_view.position())); });
    m_currentLoadedId = id;
}

QVariant CatalogTable::fieldValue(const QString &field) const
{
    requireOpen();
    const int index = requireField(field);
    if (m_state != State::Browse)
        return m_edit.value(index);
    loadCurrent();
    return m_current.value(index);
}

void CatalogTable::edit()
{
    requireBrowse("edit");
    if (currentId() < 0)
        throw CatalogError(QStringLiteral("Cannot edit: the table has no current row"));
    loadCurrent();
    m_edit.beginEdit(m_current);
    m_state = State::Edit;
}

void CatalogTable::insert()
{
    requireBrowse("insert");
    m_edit.beginInsert();
    m_state = State::Insert;
}

void CatalogTable::setFieldValue(const QString &field, const QVariant &value)
{
    requireOpen();
    const int index = requireField(field);
    if (m_state != State::Edit && m_state != State::Insert)
        throw CatalogError(QStringLiteral("Table is not in edit or insert state"));
    m_edit.set(index, value);
}

void CatalogTable::setFieldValues(const QVariantList &values)
{
    requireOpen();
    if (m_state != State::Edit && m_state != State::Insert)
        throw CatalogError(QStringLiteral("Table is not in edit or insert state"));
    m_edit.setValues(values);
}

void CatalogTable::post()
{
    requireOpen();
    if (m_state == State::Browse)
        return;
    requireWritable();
    const qint64 id = translated([&] {
        CatalogBulkRows rows(*m_db, m_table);
        return m_edit.store(rows, m_state == State::Insert);
    }); // a refused post leaves the row in edit or insert state
    m_state = State::Browse;
    m_edit.clear();
    afterWrite(id);
}

void CatalogTable::cancel()
{
    requireOpen();
    m_state = State::Browse;
    m_edit.clear();
}

void CatalogTable::deleteRow(qint64 id)
{
    requireBrowse("delete");
    requireWritable();
    translated([&] { CatalogBulkRows(*m_db, m_table).removeOne(id); });
    // Where the deleted row was, or on the row that was current.
    afterWrite(-1);
}

QVariant CatalogTable::lookup(const QString &keyField, const QVariant &keyValue, const QString &resultField) const
{
    requireOpen();
    const int key = requireField(keyField);
    const int result = requireField(resultField);
    const QVariant keyValueAsStored = converted(key, keyValue);
    return translated([&] { return m_lookup->value(key, keyValueAsStored, result); });
}

void CatalogTable::readRows(RowScope scope, const RowVisitor &visit) const
{
    requireOpen();
    if (scope == RowScope::Current && currentId() < 0)
        return;
    const QString filter = scope == RowScope::View      ? m_filter.clause()
                           : scope == RowScope::Current ? QStringLiteral(" WHERE \"ID\" = ?1")
                                                        : QString();
    const QVariant value = scope == RowScope::Current ? QVariant(currentId()) : m_filter.binding();
    translated([&] { CatalogBulkRows(*m_db, m_table).read(filter, value, visit); });
}

QSet<QString> CatalogTable::pictureUrls() const
{
    requireOpen();
    return translated([&] { return CatalogBulkRows(*m_db, m_table).pictureUrls(); });
}

void CatalogTable::insertRows(const std::vector<QVariantList> &rows)
{
    requireBrowse("import");
    requireWritable();
    // Converted before the transaction, so a bad value stores nothing.
    std::vector<QVariantList> stored;
    stored.reserve(rows.size());
    for (const QVariantList &row : rows)
        stored.push_back(CatalogValues::assignable(row));
    translated([&] { CatalogBulkRows(*m_db, m_table).insert(stored); });
    afterWrite(-1);
}

void CatalogTable::deleteRows(const QList<qint64> &ids)
{
    requireBrowse("delete");
    if (ids.isEmpty())
        return;
    requireWritable();
    translated([&] { CatalogBulkRows(*m_db, m_table).remove(ids); });
    afterWrite(-1);
}

void CatalogTable::moveRows(const QList<qint64> &ids, const QString &category)
{
    requireBrowse("move");
    if (ids.isEmpty())
        return;
    requireWritable();
    const QVariant value = converted(CamletRecord::Category, category);
    translated([&] { CatalogBulkRows(*m_db, m_table).setField(ids, CamletRecord::Category, value); });
    afterWrite(-1);
}

void CatalogTable::enableControls()
{
    if (m_disableCount == 0)
        return;
    if (--m_disableCount > 0)
        return;
    if (std::exchange(m_pendingData, false))
        announceData();
    if (std::exchange(m_pendingCurrent, false))
        Q_EMIT currentChanged();
}

void CatalogTable::notifyData()
{
    if (controlsDisabled())
        m_pendingData = true;
    else
        announceData();
}

void CatalogTable::announceData()
{
    // The rows are read ahead only for a view that someone will list; without
    // a listener the view stays pending until it is asked for.
    if (m_view.isPending() && m_db && listened()) {
        try {
            reloadView(-1);
        } catch (const CatalogError &) {
            // Left pending: whoever reads the view next is told the error.
        }
    }
    Q_EMIT dataChanged();
    // Rows no list took are not kept: a view can be the whole catalogue.
    m_haveAnnouncedRows = false;
    m_announcedRows = {};
}

void CatalogTable::notifyCurrent()
{
    if (controlsDisabled())
        m_pendingCurrent = true;
    else
        Q_EMIT currentChanged();
}

std::vector<CatalogTable::NameHit> CatalogTable::searchRows(const QString &text, const std::optional<QString> &category,
                                                            bool favoritesOnly) const
{
    requireOpen();
    return translated([&] { return CatalogSearch(*m_db, m_table).rows(text, category, favoritesOnly); });
}
