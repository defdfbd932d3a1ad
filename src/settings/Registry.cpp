#include "Registry.h"

#include "SecretKeyring.h"
#include "SettingsError.h"
#include "SettingsKeys.h"
#include "SqliteError.h"

namespace {

QString failedToGet(const QString &name)
{
    return QStringLiteral("Failed to get data for '%1'").arg(name);
}

QString failedToSet(const QString &name)
{
    return QStringLiteral("Failed to set data for '%1'").arg(name);
}

} // namespace

Registry::Registry(const QString &storeFile)
    : m_file(storeFile), m_keyring(std::make_unique<SecretKeyring>(QStringLiteral("Glimmerscope")))
{
}

Registry::~Registry()
{
    closeKey();
}

void Registry::setRootKey(RootKey)
{
    // The user's own tree is the only root the program uses.
}

bool Registry::openKey(const QString &path, bool canCreate)
{
    try {
        if (canCreate)
            m_file.createKey(path);
        else if (!m_file.keyExists(path))
            return false;
    } catch (const SqliteError &) {
        return false;
    }
    m_currentKey = path;
    return true;
}

void Registry::closeKey()
{
    m_currentKey.clear();
    m_file.release();
}

bool Registry::isPassword(const QString &name) const
{
    return m_currentKey.compare(QLatin1String(SettingsKeys::Proxy), Qt::CaseInsensitive) == 0 &&
           name.compare(QLatin1String("Password"), Qt::CaseInsensitive) == 0;
}

std::optional<SettingsFile::Value> Registry::stored(const QString &name) const
{
    try {
        return m_file.readValue(m_currentKey, name);
    } catch (const SqliteError &) {
        throw SettingsError(failedToGet(name));
    }
}

QString Registry::readString(const QString &name) const
{
    if (!hasCurrentKey())
        return {};
    if (isPassword(name)) {
        if (const auto secret = m_keyring->lookup(QStringLiteral("Proxy Password")))
            return *secret;
    }
    const auto value = stored(name);
    if (!value)
        return {};
    if (value->type == SettingsFile::Type::Flag)
        throw SettingsError(QStringLiteral("Invalid data type for '%1'").arg(name));
    return value->data.toString();
}

bool Registry::readBool(const QString &name) const
{
    if (!hasCurrentKey())
        throw SettingsError(failedToGet(name));
    const auto value = stored(name);
    if (!value)
        throw SettingsError(failedToGet(name));
    if (value->type != SettingsFile::Type::Flag)
        throw SettingsError(QStringLiteral("Invalid data type for '%1'").arg(name));
    return value->data.toLongLong() != 0;
}

void Registry::writeString(const QString &name, const QString &value)
{
    if (isPassword(name) && m_keyring->store(QStringLiteral("Proxy Password"), value)) {
        write(name, {SettingsFile::Type::Text, QString()});
        return;
    }
    write(name, {SettingsFile::Type::Text, value});
}

void Registry::writeBool(const QString &name, bool value)
{
    write(name, {SettingsFile::Type::Flag, qint64(value ? 1 : 0)});
}

void Registry::write(const QString &name, const SettingsFile::Value &value)
{
    if (!hasCurrentKey())
        throw SettingsError(failedToSet(name));
    try {
        m_file.writeValue(m_currentKey, name, value);
    } catch (const SqliteError &) {
        throw SettingsError(failedToSet(name));
    }
}
