#include "CatalogLookup.h"

#include "CamletRecord.h"
#include "SqliteDatabase.h"
#include "SqliteStatement.h"

CatalogLookup::CatalogLookup(SqliteDatabase &db, const QString &table) : m_db(db), m_table(table) {}

CatalogLookup::~CatalogLookup() = default;

QVariant CatalogLookup::value(int keyField, const QVariant &keyValue, int resultField)
{
    std::unique_ptr<SqliteStatement> &prepared = m_statements[{keyField, resultField}];
    if (!prepared) {
        prepared = std::make_unique<SqliteStatement>(
            m_db, QStringLiteral("SELECT %1 FROM \"%2\" WHERE %3 = ?1 ORDER BY \"ID\" LIMIT 1")
                      .arg(CamletRecord::quotedName(resultField), m_table, CamletRecord::quotedName(keyField)));
    }
    SqliteStatement &query = *prepared;
    const SqliteStatement::ResetOnExit done{query};
    query.bind(1, keyValue);
    if (!query.step())
        return {};
    const QVariant value = query.value(0);
    if (CamletRecord::Fields[resultField].type == CamletRecord::FieldType::Boolean && !value.isNull())
        return value.toLongLong() != 0 ? QStringLiteral("True") : QStringLiteral("False");
    return value.isNull() ? QVariant(QString()) : value;
}
