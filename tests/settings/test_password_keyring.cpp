#include "Registry.h"
#include "SettingsKeys.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>

// Runs inside its own D-Bus session with a keyring (see with-keyring.sh).
namespace {

TEST(PasswordKeyring, thePasswordGoesToTheKeyringAndTheStoreKeepsAnEmptyText)
{
    if (!std::getenv("DBUS_SESSION_BUS_ADDRESS"))
        GTEST_SKIP() << "no session bus with a keyring";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.sqlite"));
    const QString proxy = QString::fromLatin1(SettingsKeys::Proxy);
    {
        Registry store(path);
        EXPECT_TRUE(store.keepsPasswordInKeyring());
        Registry::Key r = store.openKey(proxy, true);
        ASSERT_TRUE(r.isOpen());
        r.writeString(QStringLiteral("Password"), QStringLiteral("s3cret"));
        r.writeString(QStringLiteral("User"), QStringLiteral("cam"));
    }
    const auto stored = SettingsFile(path).readValue(proxy, QStringLiteral("Password"));
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->data.toString(), QString()) << "the secret reached the settings file";
    EXPECT_EQ(SettingsFile(path).readValue(proxy, QStringLiteral("User"))->data.toString(), QStringLiteral("cam"));

    Registry readerStore(path);
    Registry::Key reader = readerStore.openKey(proxy, false);
    ASSERT_TRUE(reader.isOpen());
    EXPECT_EQ(reader.readString(QStringLiteral("password")), QStringLiteral("s3cret"));

    // An emptied password leaves nothing behind in the keyring either.
    reader.writeString(QStringLiteral("Password"), QString());
    Registry againStore(path);
    const Registry::Key again = againStore.openKey(proxy, false);
    EXPECT_EQ(again.readString(QStringLiteral("Password")), QString());
}

} // namespace
