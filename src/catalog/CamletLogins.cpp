#include "CamletLogins.h"

#include "CamletRecord.h"
#include "CatalogSchema.h"
#include "CatalogTable.h"
#include "SecretKeyring.h"
#include "SqliteDatabase.h"
#include "SqliteStatement.h"

#include <QFileInfo>
#include <QSet>
#include <QUrl>

namespace {

const QString ItemPrefix = QStringLiteral("Camlet ");

QString itemOf(qint64 id)
{
    return ItemPrefix + QString::number(id);
}

// Where the authority of an address starts and ends, as the download cuts
// it: after "://", up to the first '/', '?' or '#'.
bool authorityOf(const QString &address, qsizetype *start, qsizetype *end)
{
    const qsizetype scheme = address.indexOf(QLatin1String("://"));
    if (scheme <= 0)
        return false;
    *start = scheme + 3;
    *end = address.size();
    for (const QChar stop : {u'/', u'?', u'#'}) {
        const qsizetype at = address.indexOf(stop, *start);
        if (at >= 0 && at < *end)
            *end = at;
    }
    return true;
}

QString decoded(const QString &text)
{
    return QString::fromUtf8(QByteArray::fromPercentEncoding(text.toUtf8()));
}

QString encoded(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

} // namespace

CamletLogins::Login CamletLogins::split(const QString &address)
{
    Login login{address, {}, {}, false};
    qsizetype start = 0;
    qsizetype end = 0;
    if (!authorityOf(address, &start, &end))
        return login;
    const qsizetype at = address.lastIndexOf(u'@', end - 1);
    if (at < start)
        return login;
    const QString userInfo = address.mid(start, at - start);
    const qsizetype colon = userInfo.indexOf(u':');
    login.user = decoded(colon >= 0 ? userInfo.left(colon) : userInfo);
    login.hasPassword = colon >= 0;
    login.password = colon >= 0 ? decoded(userInfo.mid(colon + 1)) : QString();
    login.address = address.left(start) + address.mid(at + 1);
    return login;
}

QString CamletLogins::joined(const QString &address, const QString &user, const QString &password)
{
    qsizetype start = 0;
    qsizetype end = 0;
    if (user.isEmpty() || !authorityOf(address, &start, &end))
        return address;
    QString userInfo = encoded(user);
    if (!password.isEmpty())
        userInfo += u':' + encoded(password);
    return address.left(start) + userInfo + u'@' + address.mid(start);
}

namespace {

QString &programCatalogFile()
{
    static QString file;
    return file;
}

} // namespace

void CamletLogins::setProgramCatalog(const QString &catalogFile)
{
    programCatalogFile() = catalogFile.isEmpty() ? QString() : QFileInfo(catalogFile).absoluteFilePath();
}

void CamletLogins::adoptProgramCatalog(const QString &catalogFolder)
{
    setProgramCatalog(CatalogSchema::tableFile(catalogFolder, CatalogSchema::catalogTableName()));
    CamletLogins().removeOrphans();
}

QString CamletLogins::programCatalog()
{
    return programCatalogFile();
}

bool CamletLogins::withoutPassword(QVariantList &row)
{
    if (row.size() <= CamletRecord::PictureURL)
        return false;
    const Login login = split(row[CamletRecord::PictureURL].toString());
    if (login.user.isEmpty())
        return false;
    if (login.hasPassword)
        row[CamletRecord::PictureURL] = joined(login.address, login.user, QString());
    return true;
}

CamletLogins::CamletLogins(const QString &catalogFile)
    : m_catalogFile(catalogFile.isEmpty() ? QString() : QFileInfo(catalogFile).absoluteFilePath()),
      m_keyring(std::make_unique<SecretKeyring>(QStringLiteral("Glimmerscope"), m_catalogFile))
{
}

CamletLogins::~CamletLogins() = default;

bool CamletLogins::keepsPasswordsInKeyring() const
{
    // Items of no known catalogue could never be told apart from another's.
    return !m_catalogFile.isEmpty() && m_keyring->isRunning();
}

std::optional<QString> CamletLogins::password(qint64 id) const
{
    if (m_catalogFile.isEmpty())
        return std::nullopt;
    return m_keyring->lookup(itemOf(id));
}

QString CamletLogins::requestAddress(qint64 id, const QString &stored) const
{
    const Login login = split(stored);
    if (login.user.isEmpty() || login.hasPassword)
        return stored;
    const std::optional<QString> kept = password(id);
    if (!kept || kept->isEmpty())
        return stored;
    // Only the user-info changes: the rest of the address stays as written.
    return joined(login.address, login.user, *kept);
}

QString CamletLogins::store(qint64 id, const QString &name, const QString &address, const QString &user,
                            const QString &password)
{
    if (user.isEmpty() || password.isEmpty()) {
        remove(id);
        return joined(address, user, password);
    }
    if (keepsPasswordsInKeyring() && m_keyring->store(itemOf(id), password, name))
        return joined(address, user, QString());
    return joined(address, user, password);
}

QString CamletLogins::movePasswordToKeyring(qint64 id, const QString &name, const QString &stored)
{
    const Login login = split(stored);
    if (login.user.isEmpty() || login.password.isEmpty())
        return stored;
    const QString kept = store(id, name, login.address, login.user, login.password);
    // Unchanged when the keyring did not take it: the row stays as it came.
    return kept == joined(login.address, login.user, login.password) ? stored : kept;
}

void CamletLogins::movePasswordsToKeyring(CatalogTable &table, const std::vector<QVariantList> &rows)
{
    if (!keepsPasswordsInKeyring())
        return;
    const QString field = QStringLiteral("PictureURL");
    for (const QVariantList &row : rows) {
        const QString stored = row.value(CamletRecord::PictureURL).toString();
        const Login login = split(stored);
        if (login.user.isEmpty() || login.password.isEmpty())
            continue;
        const QVariant id = table.lookup(field, stored, QStringLiteral("ID"));
        if (!id.isValid() || id.isNull() || !table.moveToId(id.toLongLong()))
            continue;
        const QString kept = movePasswordToKeyring(id.toLongLong(), row.value(CamletRecord::Name).toString(), stored);
        if (kept == stored)
            continue;
        table.edit();
        table.setFieldValue(field, kept);
        table.post();
    }
}

void CamletLogins::remove(qint64 id)
{
    if (!m_catalogFile.isEmpty() && m_keyring->isAvailable())
        m_keyring->store(itemOf(id), QString());
}

int CamletLogins::removeOrphans()
{
    const std::optional<QStringList> items = m_catalogFile.isEmpty() ? std::nullopt : m_keyring->items();
    if (!items || items->isEmpty())
        return 0;
    QSet<qint64> ids;
    {
        SqliteDatabase db(m_catalogFile, SqliteDatabase::Mode::ReadWriteExisting);
        SqliteStatement q(db, QStringLiteral("SELECT \"ID\" FROM \"%1\"").arg(CatalogSchema::catalogTableName()));
        while (q.step())
            ids.insert(q.integer(0));
    }
    int removed = 0;
    for (const QString &item : *items) {
        bool ok = false;
        const qint64 id = item.startsWith(ItemPrefix) ? item.mid(ItemPrefix.size()).toLongLong(&ok) : 0;
        if (ok && !ids.contains(id) && m_keyring->store(item, QString()))
            ++removed;
    }
    return removed;
}
