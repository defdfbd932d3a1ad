#include "SecretKeyring.h"

#include <libsecret/secret.h>

#include <cstdlib>
#include <memory>

namespace {

// The secret that libsecret hands out, freed on every path out.
struct SecretDeleter
{
    void operator()(gchar *password) const { secret_password_free(password); }
};
using OwnedSecret = std::unique_ptr<gchar, SecretDeleter>;

// Hands a GError** to a GLib call and frees what it reports.
class ErrorSlot final
{
public:
    ErrorSlot() = default;
    ErrorSlot(const ErrorSlot &) = delete;
    ErrorSlot &operator=(const ErrorSlot &) = delete;
    ~ErrorSlot()
    {
        if (m_error)
            g_error_free(m_error);
    }
    GError **out() { return &m_error; }
    bool failed() const { return m_error != nullptr; }

private:
    GError *m_error = nullptr;
};

const SecretSchema *schema()
{
    static const SecretSchema s = {
        "org.quillfen.Glimmerscope.Setting",
        SECRET_SCHEMA_NONE,
        {
            {"application", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"item", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"scope", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
        0,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
    };
    return &s;
}

// The attributes that name an item (or, without item, every item of the
// application and scope), kept alive for the call that reads them.
class Attributes final
{
public:
    Attributes(const QString &application, const QString &scope, const QString *item)
        : m_application(application.toUtf8()), m_scope(scope.toUtf8()), m_item(item ? item->toUtf8() : QByteArray()),
          m_table(g_hash_table_new(g_str_hash, g_str_equal))
    {
        g_hash_table_insert(m_table, const_cast<char *>("application"), m_application.data());
        if (item)
            g_hash_table_insert(m_table, const_cast<char *>("item"), m_item.data());
        if (!m_scope.isEmpty())
            g_hash_table_insert(m_table, const_cast<char *>("scope"), m_scope.data());
    }
    Attributes(const Attributes &) = delete;
    Attributes &operator=(const Attributes &) = delete;
    ~Attributes() { g_hash_table_unref(m_table); }
    GHashTable *table() const { return m_table; }

private:
    QByteArray m_application;
    QByteArray m_scope;
    QByteArray m_item;
    GHashTable *m_table;
};

} // namespace

SecretKeyring::SecretKeyring(QString application, QString scope)
    : m_application(std::move(application)), m_scope(std::move(scope))
{
}

bool SecretKeyring::isAvailable() const
{
    // Without a session bus libsecret would try to start one through X11
    // autolaunch; a desktop session always sets this.
    const char *bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    return bus && *bus;
}

bool SecretKeyring::isRunning() const
{
    if (!isAvailable())
        return false;
    // Opening a session needs an answer from the service itself (a bus
    // without one answers that the name has no owner).
    ErrorSlot error;
    SecretService *service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, error.out());
    if (service)
        g_object_unref(service);
    return service && !error.failed();
}

bool SecretKeyring::store(const QString &item, const QString &secret, const QString &label)
{
    if (!isAvailable())
        return false;
    const Attributes attributes(m_application, m_scope, &item);
    ErrorSlot error;
    if (secret.isEmpty()) {
        secret_password_clearv_sync(schema(), attributes.table(), nullptr, error.out());
        return !error.failed();
    }
    const QByteArray shown = (label.isEmpty() ? m_application + QStringLiteral(" ") + item : label).toUtf8();
    return secret_password_storev_sync(schema(), attributes.table(), SECRET_COLLECTION_DEFAULT, shown.constData(),
                                       secret.toUtf8().constData(), nullptr, error.out()) &&
           !error.failed();
}

std::optional<QString> SecretKeyring::lookup(const QString &item) const
{
    if (!isAvailable())
        return std::nullopt;
    const Attributes attributes(m_application, m_scope, &item);
    ErrorSlot error;
    const OwnedSecret password(secret_password_lookupv_sync(schema(), attributes.table(), nullptr, error.out()));
    if (error.failed() || !password)
        return std::nullopt;
    return QString::fromUtf8(password.get());
}

std::optional<QStringList> SecretKeyring::items() const
{
    if (!isAvailable())
        return std::nullopt;
    const Attributes attributes(m_application, m_scope, nullptr);
    ErrorSlot error;
    GList *found = secret_password_searchv_sync(schema(), attributes.table(), SECRET_SEARCH_ALL, nullptr, error.out());
    if (error.failed())
        return std::nullopt;
    QStringList names;
    for (GList *at = found; at; at = at->next) {
        GHashTable *itemAttributes = secret_retrievable_get_attributes(static_cast<SecretRetrievable *>(at->data));
        if (!itemAttributes)
            continue;
        // Without a scope, items that have one belong to some place else.
        const auto *scope = static_cast<const char *>(g_hash_table_lookup(itemAttributes, "scope"));
        const auto *name = static_cast<const char *>(g_hash_table_lookup(itemAttributes, "item"));
        if (name && (!m_scope.isEmpty() || !scope))
            names << QString::fromUtf8(name);
        g_hash_table_unref(itemAttributes);
    }
    g_list_free_full(found, g_object_unref);
    return names;
}
