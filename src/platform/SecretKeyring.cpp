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

} // namespace

SecretKeyring::SecretKeyring(QString application) : m_application(std::move(application)) {}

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

bool SecretKeyring::store(const QString &item, const QString &secret)
{
    if (!isAvailable())
        return false;
    const QByteArray app = m_application.toUtf8();
    const QByteArray key = item.toUtf8();
    ErrorSlot error;
    if (secret.isEmpty()) {
        secret_password_clear_sync(schema(), nullptr, error.out(), "application", app.constData(), "item",
                                   key.constData(), nullptr);
        return !error.failed();
    }
    const QByteArray label = (m_application + QStringLiteral(" ") + item).toUtf8();
    return secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.constData(),
                                      secret.toUtf8().constData(), nullptr, error.out(), "application", app.constData(),
                                      "item", key.constData(), nullptr) &&
           !error.failed();
}

std::optional<QString> SecretKeyring::lookup(const QString &item) const
{
    if (!isAvailable())
        return std::nullopt;
    ErrorSlot error;
    const OwnedSecret password(secret_password_lookup_sync(schema(), nullptr, error.out(), "application",
                                                           m_application.toUtf8().constData(), "item",
                                                           item.toUtf8().constData(), nullptr));
    if (error.failed() || !password)
        return std::nullopt;
    return QString::fromUtf8(password.get());
}
