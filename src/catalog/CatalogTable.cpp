#include "CatalogTable.h"

#include "CatalogBulkRows.h"
#include "CatalogError.h"
#include "CatalogSchema.h"
#include "ListTextPool.h"
#include "SqliteDatabase.h"
#include "SqliteStatement.h"

#include <QDir>
#include <QFileInfo>
#include <QMetaMethod>

#include <algorithm>

using CamletRecord::Fields;
using CamletRecord::FieldType;

namespace {

QString quoted(int field)
{
    return u'"' + QLatin1String(Fields[field].name) + u'"';
}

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
    if (!QFileInfo(folder).isDir())
        throw CatalogError(QStringLiteral("Cannot open table '%1': the folder '%2' does not exist").arg(table, folder));
    const QString file = CatalogSchema::tableFile(folder, table);
    if (!QFileInfo(file).isFile())
        throw CatalogError(QStringLiteral("Cannot open table '%1': the file '%2' does not exist").arg(table, file));
    auto db = translated(
        [&] {
            auto opened = std::make_unique<SqliteDatabase>(file, SqliteDatabase::Mode::ReadWriteExisting);
            opened->exec("PRAGMA synchronous = FULL");
            m_collation.registerWith(opened->handle());
            // Proves that the file is a database holding the table with every
            // field the program uses; a file that is no database fails here.
            SqliteStatement probe(
                *opened, QStringLiteral("SELECT %1 FROM \"%2\" LIMIT 0").arg(CatalogSchema::columnList(), table));
            probe.step();
            return opened;
        },
        QStringLiteral("Cannot open table '%1' in '%2': ").arg(table, file));
    m_db = std::move(db);
    m_table = table;
    m_file = file;
    m_integrity = Integrity::Unchecked;
    m_rows.attach(m_db.get(), m_table);
    m_state = State::Browse;
    m_filtered = false;
    // Read when first needed and announced by the first filter setting.
    m_ids.clear();
    m_viewPending = true;
    m_pendingKeepId = -1;
    m_pendingKeepPos = 0;
    m_pos = -1;
}

void CatalogTable::close()
{
    if (!m_db)
        return;
    m_rows.attach(nullptr, QString());
    m_lookups.clear();
    m_db.reset();
    m_state = State::Inactive;
    m_ids.clear();
    m_viewPending = false;
    m_pos = -1;
    m_buffer.clear();
    m_currentLoadedId = -1;
    notifyData();
}

void CatalogTable::requireWritable()
{
    if (m_integrity == Integrity::Unchecked) {
        translated([&] {
            SqliteStatement check(*m_db, "PRAGMA quick_check");
            check.step();
            const QString verdict = check.text(0);
            check.reset();
            m_integrity = verdict == QLatin1String("ok") ? Integrity::Sound : Integrity::Damaged;
            m_damage = verdict;
        });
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

int CatalogTable::requireField(const QString &field) const
{
    const auto index = CamletRecord::fieldIndex(field);
    if (!index)
        throw CatalogError(QStringLiteral("Field '%1' not found").arg(field));
    return *index;
}

void CatalogTable::setFilter(const QString &field, const QVariant &value)
{
    m_filterField = requireField(field);
    m_filterValue = value;
    if (m_filtered && m_db)
        viewChanged();
}

void CatalogTable::setFilterCaseInsensitive(bool caseInsensitive)
{
    m_filterCaseInsensitive = caseInsensitive;
}

void CatalogTable::setFiltered(bool filtered)
{
    m_filtered = filtered;
    if (m_db)
        viewChanged();
}

void CatalogTable::viewChanged()
{
    // The view is read when it is announced or first asked for, not at each
    // setting: a window that changes several settings at once with its
    // controls disabled gets one query.
    const qint64 before = m_viewPending ? -1 : currentId();
    m_viewPending = true;
    // Another filter is another view: it starts on its first row.
    m_pendingKeepId = -1;
    m_pendingKeepPos = 0;
    notifyData();
    if (controlsDisabled())
        m_pendingCurrent = true;
    else if (currentId() != before)
        Q_EMIT currentChanged();
}

const std::vector<qint64> &CatalogTable::ids() const
{
    if (m_viewPending)
        loadView();
    return m_ids;
}

void CatalogTable::loadView() const
{
    m_ids.clear();
    m_rows.clear();
    m_currentLoadedId = -1;
    m_ids = queryIds();
    m_viewPending = false;
    placeCurrent(m_pendingKeepId, m_pendingKeepPos);
}

std::vector<qint64> CatalogTable::queryIds() const
{
    std::vector<qint64> ids;
    const QString filter = filterClause(1);
    ++m_viewReads;
    translated([&] {
        SqliteStatement query(*m_db,
                              QStringLiteral("SELECT \"ID\" FROM \"%1\"%2 ORDER BY \"ID\"").arg(m_table, filter));
        if (!filter.isEmpty())
            query.bind(1, converted(m_filterField, m_filterValue));
        while (query.step())
            ids.push_back(query.integer(0));
    });
    return ids;
}

bool CatalogTable::listened() const
{
    return isSignalConnected(QMetaMethod::fromSignal(&CatalogTable::dataChanged));
}

void CatalogTable::reloadView(qint64 keepId)
{
    // A pending view starts where it was told to (a new filter: on its first row).
    const bool fresh = m_viewPending;
    const qint64 previous = keepId >= 0 ? keepId : fresh ? m_pendingKeepId : currentId();
    const int previousPos = fresh ? m_pendingKeepPos : m_pos;
    m_currentLoadedId = -1;
    m_rows.clear();
    if (controlsDisabled()) {
        // Read when the change is announced or the view first asked for: a
        // command that changes a row and then shows another category reads
        // only the view it shows.
        m_viewPending = true;
        m_pendingKeepId = previous;
        m_pendingKeepPos = previousPos;
        return;
    }
    if (listened()) {
        // One query gives the view and the rows the list will ask for when
        // it hears of the change.
        m_announcedRows = queryListRows();
        m_haveAnnouncedRows = true;
        m_ids.clear();
        m_ids.reserve(m_announcedRows.size());
        for (const CamletListRow &row : m_announcedRows)
            m_ids.push_back(row.id);
        if (m_listOrderField >= 0)
            std::sort(m_ids.begin(), m_ids.end());
    } else {
        m_ids = queryIds();
    }
    m_viewPending = false;
    placeCurrent(previous, previousPos);
}

void CatalogTable::placeCurrent(qint64 id, int pos) const
{
    // Stay on the same row where it is still in the view, else near where it was.
    m_pos = -1;
    if (id >= 0) {
        const auto it = std::lower_bound(m_ids.begin(), m_ids.end(), id);
        if (it != m_ids.end() && *it == id)
            m_pos = int(it - m_ids.begin());
    }
    if (m_pos < 0 && !m_ids.empty())
        m_pos = std::clamp(pos, 0, int(m_ids.size()) - 1);
    m_currentLoadedId = -1;
    m_rows.clear();
}

void CatalogTable::afterWrite(qint64 keepId)
{
    // A view left pending (controls disabled) is not read here to compare
    // the current row: the change of row is told on enabling.
    const qint64 before = m_viewPending ? -1 : currentId();
    reloadView(keepId);
    notifyData();
    if (m_viewPending)
        m_pendingCurrent = true;
    else if (currentId() != before)
        notifyCurrent();
}

QString CatalogTable::filterClause(int parameter) const
{
    if (!m_filtered || m_filterField < 0)
        return {};
    const bool text = Fields[m_filterField].type == FieldType::Text;
    return QStringLiteral(" WHERE %1 = ?%2%3")
        .arg(quoted(m_filterField))
        .arg(parameter)
        .arg(text && m_filterCaseInsensitive ? QStringLiteral(" COLLATE NOCASE") : QString());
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
    std::vector<CamletListRow> rows;
    // After a write the view keeps its size give or take a row; a new filter
    // may give any size, so the vector grows and is trimmed to it below.
    if (!m_viewPending)
        rows.reserve(m_ids.size() + 1);
    const QString filter = filterClause(1);
    ++m_viewReads;
    // The rows are sorted here, by each text's collation key made once, not
    // by SQLite, which would call the collation for every comparison of its
    // sort: in a locale other than C that is a collator's whole comparison.
    const ListText sortText = listText(m_listOrderField);
    // An empty field sorts as the empty text it is shown as.
    const QString order = m_listOrderField < 0 || sortText
                              ? QString()
                              : QStringLiteral("IFNULL(%1, '') COLLATE %2%3, ")
                                    .arg(quoted(m_listOrderField), QLatin1String(ListCollation::SqlName),
                                         m_listOrderDescending ? QStringLiteral(" DESC") : QString());
    const QString sql =
        QStringLiteral("SELECT \"ID\", \"Name\", \"Country\", \"Continent\", \"Type\", \"Favorites\","
                       " \"Bold\", \"Italic\", \"Underline\", \"Color\" FROM \"%1\"%2 ORDER BY %3\"ID\"")
            .arg(m_table, filter, order);
    translated([&] {
        SqliteStatement query(*m_db, sql);
        if (!filter.isEmpty())
            query.bind(1, converted(m_filterField, m_filterValue));
        ListTextPool repeated;
        while (query.step()) {
            CamletListRow row;
            row.id = query.integer(0);
            row.name = query.text(1);
            row.country = repeated.text(query, 2);
            row.continent = repeated.text(query, 3);
            row.type = repeated.text(query, 4);
            row.favorites = query.integer(5) != 0;
            row.bold = query.integer(6) != 0;
            row.italic = query.integer(7) != 0;
            row.underline = query.integer(8) != 0;
            row.color = qint32(query.integer(9));
            rows.push_back(std::move(row));
        }
    });
    if (sortText)
        sortInListOrder(rows, sortText);
    // The list keeps these for as long as the view is shown.
    if (rows.capacity() > rows.size() + rows.size() / 8)
        rows.shrink_to_fit();
    return rows;
}

CatalogTable::ListText CatalogTable::listText(int field)
{
    if (field < 0)
        return nullptr;
    const QLatin1String name(Fields[field].name);
    if (name == QLatin1String("Name"))
        return [](const CamletListRow &row) -> const QString & { return row.name; };
    if (name == QLatin1String("Country"))
        return [](const CamletListRow &row) -> const QString & { return row.country; };
    if (name == QLatin1String("Continent"))
        return [](const CamletListRow &row) -> const QString & { return row.continent; };
    if (name == QLatin1String("Type"))
        return [](const CamletListRow &row) -> const QString & { return row.type; };
    return nullptr; // a field the rows do not hold: SQLite sorts by it
}

void CatalogTable::sortInListOrder(std::vector<CamletListRow> &rows, ListText text) const
{
    // The rows come in ID order, which a stable sort keeps among equal texts,
    // as the query's "ORDER BY text, ID" does; an empty field is an empty text.
    const std::vector<size_t> order = m_collation.listOrder(
        rows.size(), [&](size_t i) -> const QString & { return text(rows[i]); }, m_listOrderDescending);
    std::vector<CamletListRow> sorted;
    sorted.reserve(rows.size());
    for (size_t i : order)
        sorted.push_back(std::move(rows[i]));
    rows.swap(sorted);
}

void CatalogTable::setPosition(int pos)
{
    const qint64 before = currentId();
    m_pos = pos;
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
    const auto it = std::lower_bound(m_ids.begin(), m_ids.end(), id);
    if (it == m_ids.end() || *it != id)
        return false;
    setPosition(int(it - m_ids.begin()));
    return true;
}

qint64 CatalogTable::currentId() const
{
    ids();
    if (m_pos < 0 || m_pos >= int(m_ids.size()))
        return -1;
    return m_ids[size_t(m_pos)];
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
    m_current = translated([&] { return m_rows.row(m_ids, size_t(m_pos)); });
    m_currentLoadedId = id;
}

QVariant CatalogTable::fieldValue(const QString &field) const
{
    requireOpen();
    const int index = requireField(field);
    if (m_state != State::Browse)
        return m_buffer.value(index);
    loadCurrent();
    return m_current.value(index);
}

QString CatalogTable::fieldAsString(const QString &field) const
{
    const QVariant value = fieldValue(field);
    if (value.isNull())
        return {};
    if (Fields[requireField(field)].type == FieldType::Boolean)
        return value.toLongLong() != 0 ? QStringLiteral("True") : QStringLiteral("False");
    return value.toString();
}

qint64 CatalogTable::fieldAsInteger(const QString &field) const
{
    const QVariant value = fieldValue(field);
    if (value.isNull())
        return 0;
    bool ok = false;
    const qint64 number = value.toLongLong(&ok);
    if (!ok)
        throw CatalogError(QStringLiteral("'%1' is not a valid integer value").arg(value.toString()));
    return number;
}

bool CatalogTable::fieldAsBoolean(const QString &field) const
{
    const QVariant value = fieldValue(field);
    if (value.isNull())
        return false;
    if (value.typeId() == QMetaType::QString)
        return value.toString().compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
    return value.toLongLong() != 0;
}

QVariant CatalogTable::converted(int field, const QVariant &value) const
{
    if (value.isNull())
        return {};
    const bool isText = value.typeId() == QMetaType::QString;
    switch (Fields[field].type) {
    case FieldType::Text:
        if (value.typeId() == QMetaType::Bool)
            return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        return value.toString();
    case FieldType::Integer: {
        if (isText && value.toString().trimmed().isEmpty())
            return {};
        bool ok = false;
        qint64 number = isText ? value.toString().trimmed().toLongLong(&ok) : value.toLongLong(&ok);
        if (!ok)
            throw CatalogError(QStringLiteral("'%1' is not a valid integer value").arg(value.toString()));
        if (field == CamletRecord::Color) // a 32-bit colour: 0x80000008 is a system colour code
            number = qint32(quint32(quint64(number)));
        return number;
    }
    case FieldType::Boolean: {
        if (!isText)
            return qint64(value.toBool() ? 1 : 0);
        const QString text = value.toString().trimmed();
        if (text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
            return qint64(1);
        if (text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
            return qint64(0);
        if (text.isEmpty())
            return {};
        throw CatalogError(QStringLiteral("'%1' is not a valid boolean value").arg(text));
    }
    }
    return {};
}

void CatalogTable::edit()
{
    requireBrowse("edit");
    if (currentId() < 0)
        throw CatalogError(QStringLiteral("Cannot edit: the table has no current row"));
    loadCurrent();
    m_buffer = m_current;
    m_editedFrom = m_current;
    m_state = State::Edit;
}

void CatalogTable::insert()
{
    requireBrowse("insert");
    m_buffer = QVariantList();
    for (int i = 0; i < CamletRecord::FieldCount; ++i)
        m_buffer << QVariant();
    m_state = State::Insert;
}

void CatalogTable::setFieldValue(const QString &field, const QVariant &value)
{
    requireOpen();
    const int index = requireField(field);
    if (m_state != State::Edit && m_state != State::Insert)
        throw CatalogError(QStringLiteral("Table is not in edit or insert state"));
    if (index == CamletRecord::ID)
        throw CatalogError(QStringLiteral("Field 'ID' cannot be modified"));
    m_buffer[index] = converted(index, value);
}

void CatalogTable::setFieldValues(const QVariantList &values)
{
    requireOpen();
    if (m_state != State::Edit && m_state != State::Insert)
        throw CatalogError(QStringLiteral("Table is not in edit or insert state"));
    if (values.size() > CamletRecord::AssignableFieldCount)
        throw CatalogError(QStringLiteral("Too many values: the table has %1 assignable fields")
                               .arg(CamletRecord::AssignableFieldCount));
    // Convert everything first so that a bad value leaves the row untouched.
    QVariantList buffer = m_buffer;
    for (int i = 0; i < values.size(); ++i) {
        if (values[i].isValid())
            buffer[i] = converted(i, values[i]);
    }
    m_buffer = buffer;
}

void CatalogTable::post()
{
    requireOpen();
    if (m_state == State::Browse)
        return;
    requireWritable();
    const qint64 id = translated([&] {
        if (m_state == State::Insert) {
            QString placeholders;
            for (int i = 1; i <= CamletRecord::AssignableFieldCount; ++i)
                placeholders += (i > 1 ? QStringLiteral(", ?") : QStringLiteral("?")) + QString::number(i);
            QString columns = CatalogSchema::columnList();
            columns.chop(QStringLiteral(", \"ID\"").size());
            SqliteStatement insert(
                *m_db, QStringLiteral("INSERT INTO \"%1\" (%2) VALUES (%3)").arg(m_table, columns, placeholders));
            for (int i = 0; i < CamletRecord::AssignableFieldCount; ++i)
                insert.bind(i + 1, m_buffer[i]);
            insert.step();
            return m_db->lastInsertRowId();
        }
        const qint64 edited = m_buffer[CamletRecord::ID].toLongLong();
        {
            // Only the fields that were assigned something new: a field no
            // one changed keeps its bytes and its type (a blob, text that is
            // no UTF-8) instead of going back as it was read.
            QString assignments;
            for (int i = 0; i < CamletRecord::AssignableFieldCount; ++i) {
                if (m_buffer[i] == m_editedFrom.value(i) && m_buffer[i].isNull() == m_editedFrom.value(i).isNull())
                    continue;
                assignments += (assignments.isEmpty() ? QString() : QStringLiteral(", ")) + quoted(i) +
                               QStringLiteral(" = ?") + QString::number(i + 1);
            }
            if (assignments.isEmpty()) // still finds out whether the row is there
                assignments = quoted(CamletRecord::ID) + QStringLiteral(" = ") + quoted(CamletRecord::ID);
            SqliteStatement update(*m_db, QStringLiteral("UPDATE \"%1\" SET %2 WHERE \"ID\" = ?%3")
                                              .arg(m_table, assignments)
                                              .arg(CamletRecord::AssignableFieldCount + 1));
            for (int i = 0; i < CamletRecord::AssignableFieldCount; ++i)
                update.bind(i + 1, m_buffer[i]);
            update.bind(CamletRecord::AssignableFieldCount + 1, edited);
            update.step();
            if (m_db->changes() == 0)
                throw CatalogError(QStringLiteral("Record not found: it was deleted by another user"));
        }
        return edited;
    }); // a refused post leaves the row in edit or insert state
    m_state = State::Browse;
    m_buffer.clear();
    afterWrite(id);
}

void CatalogTable::cancel()
{
    requireOpen();
    m_state = State::Browse;
    m_buffer.clear();
}

void CatalogTable::deleteRow(qint64 id)
{
    requireBrowse("delete");
    requireWritable();
    translated([&] {
        SqliteStatement remove(*m_db, QStringLiteral("DELETE FROM \"%1\" WHERE \"ID\" = ?1").arg(m_table));
        remove.bind(1, id);
        remove.step();
    });
    // Where the deleted row was, or on the row that was current.
    afterWrite(-1);
}

QVariant CatalogTable::lookup(const QString &keyField, const QVariant &keyValue, const QString &resultField) const
{
    requireOpen();
    const int key = requireField(keyField);
    const int result = requireField(resultField);
    return translated([&]() -> QVariant {
        std::unique_ptr<SqliteStatement> &prepared = m_lookups[{key, result}];
        if (!prepared) {
            prepared = std::make_unique<SqliteStatement>(
                *m_db, QStringLiteral("SELECT %1 FROM \"%2\" WHERE %3 = ?1 ORDER BY \"ID\" LIMIT 1")
                           .arg(quoted(result), m_table, quoted(key)));
        }
        SqliteStatement &query = *prepared;
        const SqliteStatement::ResetOnExit done{query};
        query.bind(1, converted(key, keyValue));
        if (!query.step())
            return {};
        const QVariant value = query.value(0);
        if (Fields[result].type == FieldType::Boolean && !value.isNull())
            return value.toLongLong() != 0 ? QStringLiteral("True") : QStringLiteral("False");
        return value.isNull() ? QVariant(QString()) : value;
    });
}

void CatalogTable::readRows(RowScope scope, const RowVisitor &visit) const
{
    requireOpen();
    QString columns = CatalogSchema::columnList();
    columns.chop(QStringLiteral(", \"ID\"").size());
    const QString filter = scope == RowScope::View      ? filterClause(1)
                           : scope == RowScope::Current ? QStringLiteral(" WHERE \"ID\" = ?1")
                                                        : QString();
    if (scope == RowScope::Current && currentId() < 0)
        return;
    translated([&] {
        SqliteStatement query(*m_db,
                              QStringLiteral("SELECT %1 FROM \"%2\"%3 ORDER BY \"ID\"").arg(columns, m_table, filter));
        if (scope == RowScope::View && !filter.isEmpty())
            query.bind(1, converted(m_filterField, m_filterValue));
        else if (scope == RowScope::Current)
            query.bind(1, currentId());
        QVariantList values;
        while (query.step()) {
            values.clear();
            for (int i = 0; i < CamletRecord::AssignableFieldCount; ++i) {
                const QVariant value = query.value(i);
                switch (Fields[i].type) {
                case FieldType::Text:
                    values.append(value.isNull() ? QString() : value.toString());
                    break;
                case FieldType::Integer:
                    values.append(value.toLongLong());
                    break;
                case FieldType::Boolean:
                    values.append(value.toLongLong() != 0);
                    break;
                }
            }
            visit(values);
        }
    });
}

QSet<QString> CatalogTable::pictureUrls() const
{
    requireOpen();
    QSet<QString> urls;
    translated([&] {
        SqliteStatement query(*m_db, QStringLiteral("SELECT \"PictureURL\" FROM \"%1\"").arg(m_table));
        while (query.step())
            urls.insert(query.text(0));
    });
    return urls;
}

void CatalogTable::insertRows(const std::vector<QVariantList> &rows)
{
    requireBrowse("import");
    requireWritable();
    // Converted before the transaction, so a bad value stores nothing.
    std::vector<QVariantList> stored;
    stored.reserve(rows.size());
    for (const QVariantList &row : rows) {
        QVariantList values;
        for (int i = 0; i < CamletRecord::AssignableFieldCount; ++i)
            values.append(converted(i, row.value(i)));
        stored.push_back(std::move(values));
    }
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

void CatalogTable::disableControls()
{
    ++m_disableCount;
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
    if (m_viewPending && m_db && listened()) {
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
