#include "SecretKeyring.h"

#include <libsecret/secret.h>

#include <cstdlib>

namespace {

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

bool SecretKeyring::store(const QString &item, const QString &secret)
{
    if (!isAvailable())
        return false;
    const QByteArray app = m_application.toUtf8();
    const QByteArray key = item.toUtf8();
    GError *error = nullptr;
    gboolean ok;
    if (secret.isEmpty()) {
        secret_password_clear_sync(schema(), nullptr, &error, "application", app.constData(), "item", key.constData(),
                                   nullptr);
        ok = error == nullptr;
    } else {
        const QByteArray label = (m_application + QStringLiteral(" ") + item).toUtf8();
        ok = secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.constData(),
                                        secret.toUtf8().constData(), nullptr, &error, "application", app.constData(),
                                        "item", key.constData(), nullptr);
    }
    if (error)
        g_error_free(error);
    return ok;
}

std::optional<QString> SecretKeyring::lookup(const QString &item) const
{
    if (!isAvailable())
        return std::nullopt;
    GError *error = nullptr;
    gchar *password =
        secret_password_lookup_sync(schema(), nullptr, &error, "application", m_application.toUtf8().constData(),
                                    "item", item.toUtf8().constData(), nullptr);
    if (error) {
        g_error_free(error);
        return std::nullopt;
    }
    if (!password)
        return std::nullopt;
    QString result = QString::fromUtf8(password);
    secret_password_free(password);
    return result;
}
