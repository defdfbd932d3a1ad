#include "Registry.h"

#include "SecretKeyring.h"
#include "SettingsError.h"
#include "SettingsKeys.h"
#include "SqliteError.h"

#include <QStandardPaths>
#include <QStringList>
#include <sqlite3.h>
#include <type_traits>
#include <utility>

namespace {

QString failedToGet(const QString &name)
{
    return QStringLiteral("Failed to get data for '%1'").arg(name);
}

QString failedToSet(const QString &name)
{
    return QStringLiteral("Failed to set data for '%1'").arg(name);
}

// Another program holds the file's lock longer than a read or write waits.
bool inUse(const SqliteError &error)
{
    return error.code() == SQLITE_BUSY || error.code() == SQLITE_LOCKED;
}

QString inUseText(const QString &file)
{
    return QStringLiteral("The settings are in use by another program: %1. Try again once the other program has "
                          "finished.")
        .arg(file);
}

const QString PasswordSecret = QStringLiteral("Proxy Password");

} // namespace

Registry::Registry(const QString &storeFile)
    : m_file(storeFile), m_keyring(std::make_unique<SecretKeyring>(QStringLiteral("Glimmerscope")))
{
}

Registry::~Registry() = default;

Registry::Key Registry::openKey(const QString &path, bool canCreate)
{
    try {
        if (canCreate)
            m_file.createKey(path);
        else if (!m_file.keyExists(path))
            return Key(nullptr, path);
    } catch (const SqliteError &error) {
        Key closed(nullptr, path);
        if (inUse(error))
            closed.m_refusal = inUseText(m_file.path());
        return closed;
    }
    return Key(this, path);
}

Registry::Key::Key(Registry *registry, QString path) : m_registry(registry), m_path(std::move(path)) {}

Registry::Key::Key(Key &&other) noexcept
    : m_registry(std::exchange(other.m_registry, nullptr)), m_path(std::move(other.m_path)),
      m_refusal(std::move(other.m_refusal))
{
}

Registry::Key &Registry::Key::operator=(Key &&other) noexcept
{
    if (this != &other) {
        m_registry = std::exchange(other.m_registry, nullptr);
        m_path = std::move(other.m_path);
        m_refusal = std::move(other.m_refusal);
    }
    return *this;
}

// Nothing to give back: the store keeps its one connection, which caches no
// values, for its whole life.
Registry::Key::~Key() = default;

bool Registry::keepsPasswordInKeyring() const
{
    return m_keyring->isRunning();
}

QString Registry::newAutosaveFolder()
{
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    return pictures.isEmpty() ? QString() : pictures + QStringLiteral("/Glimmerscope");
}

void Registry::writeDefaults()
{
    for (const AnySetting &entry : Settings::All) {
        std::visit(
            [this](const auto *setting) {
                Key key = openKey(setting->keyPath(), true);
                if constexpr (std::is_same_v<decltype(setting), const TextSetting *>) {
                    // The one default that depends on the desktop: autosave
                    // works as soon as it is switched on.
                    if (setting == &Settings::Directory) {
                        key.write(*setting, newAutosaveFolder());
                        return;
                    }
                }
                key.write(*setting, setting->fallback());
            },
            entry);
    }
}

bool Registry::Key::holds(const char *key) const
{
    return m_path.compare(QLatin1String(key), Qt::CaseInsensitive) == 0;
}

bool Registry::Key::read(const FlagSetting &setting) const
{
    Q_ASSERT(holds(setting.key));
    if (setting.whenAbsent && (!isOpen() || !stored(setting.valueName())))
        return setting.absentValue();
    return readBool(setting.valueName());
}

QString Registry::Key::read(const TextSetting &setting) const
{
    Q_ASSERT(holds(setting.key));
    if (!setting.whenAbsent)
        return readString(setting.valueName());
    if (!isOpen())
        return setting.absentValue();
    // The program's own settings: a value of another type (another program
    // wrote a number) reads as missing, so the next save mends it instead of
    // every use failing; mistypedSettings() names it once.
    const auto value = stored(setting.valueName());
    if (!value || value->type == SettingsFile::Type::Flag)
        return setting.absentValue();
    return readString(setting.valueName());
}

QString Registry::mistypedSettings()
{
    QStringList names;
    for (const AnySetting &entry : Settings::All) {
        const auto *const *text = std::get_if<const TextSetting *>(&entry);
        if (!text || !(*text)->whenAbsent)
            continue;
        const Key key = openKey((*text)->keyPath(), false);
        if (!key.isOpen())
            continue;
        if (const auto value = key.stored((*text)->valueName()); value && value->type == SettingsFile::Type::Flag)
            names << QStringLiteral("'%1'").arg((*text)->valueName());
    }
    if (names.isEmpty())
        return {};
    const QString text = names.size() == 1 ? QStringLiteral("The setting %1 in %2 is not a text. Glimmerscope uses "
                                                            "its default until it is saved again.")
                                           : QStringLiteral("The settings %1 in %2 are not texts. Glimmerscope uses "
                                                            "their defaults until they are saved again.");
    return text.arg(names.join(QStringLiteral(", ")), m_file.path());
}

void Registry::Key::write(const FlagSetting &setting, bool value)
{
    Q_ASSERT(holds(setting.key));
    writeBool(setting.valueName(), value);
}

void Registry::Key::write(const TextSetting &setting, const QString &value)
{
    Q_ASSERT(holds(setting.key));
    writeString(setting.valueName(), value);
}

bool Registry::Key::isPassword(const QString &name) const
{
    return holds(Settings::Password.key) && name.compare(Settings::Password.valueName(), Qt::CaseInsensitive) == 0;
}

std::optional<SettingsFile::Value> Registry::Key::stored(const QString &name) const
{
    try {
        return m_registry->m_file.readValue(m_path, name);
    } catch (const SqliteError &error) {
        throw SettingsError(inUse(error) ? inUseText(m_registry->m_file.path()) : failedToGet(name));
    }
}

QString Registry::Key::readString(const QString &name) const
{
    if (!isOpen() && !m_refusal.isEmpty())
        throw SettingsError(m_refusal);
    if (!isOpen())
        return {};
    if (isPassword(name)) {
        if (const auto secret = m_registry->m_keyring->lookup(PasswordSecret))
            return *secret;
    }
    const auto value = stored(name);
    if (!value)
        return {};
    if (value->type == SettingsFile::Type::Flag)
        throw SettingsError(QStringLiteral("Invalid data type for '%1'").arg(name));
    return value->data.toString();
}

std::optional<bool> Registry::Key::flagValue(const QString &name) const
{
    if (!isOpen())
        throw SettingsError(m_refusal.isEmpty() ? failedToGet(name) : m_refusal);
    const auto value = stored(name);
    if (!value)
        throw SettingsError(failedToGet(name));
    bool isNumber = false;
    const qint64 number = value->data.toLongLong(&isNumber);
    if (value->type != SettingsFile::Type::Flag || !isNumber)
        return std::nullopt;
    return number != 0;
}

bool Registry::Key::readBool(const QString &name) const
{
    if (const auto flag = flagValue(name))
        return *flag;
    throw SettingsError(QStringLiteral("Invalid data type for '%1'").arg(name));
}

bool Registry::Key::readOrDefault(const FlagSetting &setting, QString *problem) const
{
    Q_ASSERT(holds(setting.key));
    const QString name = setting.valueName();
    if (const auto flag = flagValue(name))
        return *flag;
    if (problem) {
        *problem = QStringLiteral("The setting '%1' in %2 is not a yes/no value. Glimmerscope uses its default (%3) "
                                  "until the preferences are saved.")
                       .arg(name, m_registry->m_file.path(),
                            setting.fallback() ? QStringLiteral("yes") : QStringLiteral("no"));
    }
    return setting.fallback();
}

void Registry::Key::writeString(const QString &name, const QString &value)
{
    if (isOpen() && isPassword(name) && m_registry->m_keyring->store(PasswordSecret, value)) {
        store(name, {SettingsFile::Type::Text, QString()});
        return;
    }
    store(name, {SettingsFile::Type::Text, value});
}

void Registry::Key::writeBool(const QString &name, bool value)
{
    store(name, {SettingsFile::Type::Flag, qint64(value ? 1 : 0)});
}

void Registry::Key::store(const QString &name, const SettingsFile::Value &value)
{
    if (!isOpen())
        throw SettingsError(m_refusal.isEmpty() ? failedToSet(name) : m_refusal);
    try {
        m_registry->m_file.writeValue(m_path, name, value);
    } catch (const SqliteError &error) {
        throw SettingsError(inUse(error) ? inUseText(m_registry->m_file.path()) : failedToSet(name));
    }
}
