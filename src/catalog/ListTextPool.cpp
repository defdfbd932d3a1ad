#include "ListTextPool.h"

#include "SqliteStatement.h"

QString ListTextPool::text(const SqliteStatement &query, int column)
{
    const QByteArrayView bytes = query.utf8(column);
    if (bytes.isNull())
        return query.text(column);
    const std::string_view key(bytes.data(), size_t(bytes.size()));
    if (const auto found = m_texts.find(key); found != m_texts.end())
        return found->second;
    QString text = query.text(column);
    if (m_texts.size() < MaxTexts)
        m_texts.emplace(std::string(key), text);
    return text;
}
