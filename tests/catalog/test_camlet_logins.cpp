// A camlet's login: the address keeps the user name, the keyring the password
// (one item per camlet, labelled with its name, apart for each catalogue),
// and the request that goes out is byte for byte the one an address with the
// password in it sends. Runs inside its own D-Bus session with a keyring (see
// tests/settings/with-keyring.sh); the keyring cases skip without one.
#include "CamletLogins.h"

#include "CamletRecord.h"
#include "CatalogFixture.h"
#include "PictureFetch.h"
#include "Registry.h"
#include "TestHttpServer.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>
#include <libsecret/secret.h>

#include <cstdlib>

namespace {

TEST(CamletLoginAddress, theUserInfoComesApartAndBackAsTheDownloadReadsIt)
{
    const struct
    {
        const char *what;
        QString stored;
        QString address;
        QString user;
        QString password;
        bool hasPassword;
    } cases[] = {
        {"none", QStringLiteral("http://cam.example/a.jpg"), QStringLiteral("http://cam.example/a.jpg"), {}, {}, false},
        {"user and password", QStringLiteral("http://cam:pw@cam.example:81/a.jpg?x=1"),
         QStringLiteral("http://cam.example:81/a.jpg?x=1"), QStringLiteral("cam"), QStringLiteral("pw"), true},
        {"user only",
         QStringLiteral("https://cam@10.0.0.9/a"),
         QStringLiteral("https://10.0.0.9/a"),
         QStringLiteral("cam"),
         {},
         false},
        {"encoded and '@' inside", QStringLiteral("http://c%20m:p@ss%3Aw@h/x@y"), QStringLiteral("http://h/x@y"),
         QStringLiteral("c m"), QStringLiteral("p@ss:w"), true},
        {"'@' in the query only",
         QStringLiteral("http://h/cgi?u=a:b@c"),
         QStringLiteral("http://h/cgi?u=a:b@c"),
         {},
         {},
         false},
    };
    for (const auto &c : cases) {
        const CamletLogins::Login login = CamletLogins::split(c.stored);
        EXPECT_EQ(login.address, c.address) << c.what;
        EXPECT_EQ(login.user, c.user) << c.what;
        EXPECT_EQ(login.password, c.password) << c.what;
        EXPECT_EQ(login.hasPassword, c.hasPassword) << c.what;
        // Back together, the parts read the same again.
        const CamletLogins::Login again = CamletLogins::split(CamletLogins::joined(c.address, c.user, c.password));
        EXPECT_EQ(again.address, c.address) << c.what;
        EXPECT_EQ(again.user, c.user) << c.what;
        EXPECT_EQ(again.password, c.password) << c.what;
    }
}

TEST(CamletLoginAddress, anExportedRowKeepsTheUserNameAndLosesThePassword)
{
    QVariantList withPassword(CamletRecord::AssignableFieldCount);
    withPassword[CamletRecord::PictureURL] = QStringLiteral("http://cam:s3cret@h/a.jpg");
    EXPECT_TRUE(CamletLogins::withoutPassword(withPassword));
    EXPECT_EQ(withPassword[CamletRecord::PictureURL].toString(), QStringLiteral("http://cam@h/a.jpg"));

    QVariantList userOnly(CamletRecord::AssignableFieldCount);
    userOnly[CamletRecord::PictureURL] = QStringLiteral("http://cam@h/a.jpg");
    EXPECT_TRUE(CamletLogins::withoutPassword(userOnly));
    EXPECT_EQ(userOnly[CamletRecord::PictureURL].toString(), QStringLiteral("http://cam@h/a.jpg"));

    QVariantList none(CamletRecord::AssignableFieldCount);
    none[CamletRecord::PictureURL] = QStringLiteral("http://h/a.jpg");
    EXPECT_FALSE(CamletLogins::withoutPassword(none));
}

class KeyringLogins : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!std::getenv("DBUS_SESSION_BUS_ADDRESS"))
            GTEST_SKIP() << "no session bus with a keyring";
        ASSERT_TRUE(dir.isValid());
        makeCatalog(dir.filePath(QStringLiteral("one")), {{QStringLiteral("Gate"), QStringLiteral("World")},
                                                          {QStringLiteral("Yard"), QStringLiteral("World")}});
        makeCatalog(dir.filePath(QStringLiteral("two")), {{QStringLiteral("Gate"), QStringLiteral("World")}});
        one = CatalogSchema::tableFile(dir.filePath(QStringLiteral("one")), QStringLiteral("Glimdeck"));
        two = CatalogSchema::tableFile(dir.filePath(QStringLiteral("two")), QStringLiteral("Glimdeck"));
        ASSERT_TRUE(CamletLogins(one).keepsPasswordsInKeyring());
    }

    // The labels of the program's items in the keyring for the first catalogue.
    QStringList labels() const
    {
        const QByteArray scope = one.toUtf8();
        GHashTable *attributes = g_hash_table_new(g_str_hash, g_str_equal);
        g_hash_table_insert(attributes, const_cast<char *>("application"), const_cast<char *>("Glimmerscope"));
        g_hash_table_insert(attributes, const_cast<char *>("scope"), const_cast<char *>(scope.constData()));
        static const SecretSchema schema = {"org.quillfen.Glimmerscope.Setting",
                                            SECRET_SCHEMA_DONT_MATCH_NAME,
                                            {{"application", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                             {"scope", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                             {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                            0,
                                            nullptr,
                                            nullptr,
                                            nullptr,
                                            nullptr,
                                            nullptr,
                                            nullptr,
                                            nullptr};
        GList *found = secret_password_searchv_sync(&schema, attributes, SECRET_SEARCH_ALL, nullptr, nullptr);
        QStringList names;
        for (GList *at = found; at; at = at->next) {
            gchar *label = secret_retrievable_get_label(static_cast<SecretRetrievable *>(at->data));
            names << QString::fromUtf8(label);
            g_free(label);
        }
        g_list_free_full(found, g_object_unref);
        g_hash_table_unref(attributes);
        names.sort();
        return names;
    }

    QTemporaryDir dir;
    QString one;
    QString two;
};

TEST_F(KeyringLogins, thePasswordGoesToTheKeyringLabelledWithTheCamletsName)
{
    CamletLogins logins(one);
    const QString stored = logins.store(1, QStringLiteral("Harbour gate"), QStringLiteral("http://h:81/a.jpg"),
                                        QStringLiteral("cam"), QStringLiteral("s3cret"));
    EXPECT_EQ(stored, QStringLiteral("http://cam@h:81/a.jpg")) << "the password reached the catalogue";
    EXPECT_EQ(logins.password(1), QStringLiteral("s3cret"));
    EXPECT_EQ(labels(), QStringList{QStringLiteral("Harbour gate")});
    EXPECT_EQ(logins.requestAddress(1, stored), QStringLiteral("http://cam:s3cret@h:81/a.jpg"));
    // Another catalogue's camlet 1 is another camlet.
    EXPECT_EQ(CamletLogins(two).password(1), std::nullopt);
    EXPECT_EQ(CamletLogins(two).requestAddress(1, stored), stored);
    // An address with its own password, or none, is sent as stored.
    EXPECT_EQ(logins.requestAddress(1, QStringLiteral("http://cam:other@h/a.jpg")),
              QStringLiteral("http://cam:other@h/a.jpg"));
    EXPECT_EQ(logins.requestAddress(1, QStringLiteral("http://h/a.jpg")), QStringLiteral("http://h/a.jpg"));

    // A renamed camlet relabels its item; an emptied password removes it.
    logins.store(1, QStringLiteral("Harbour"), QStringLiteral("http://h:81/a.jpg"), QStringLiteral("cam"),
                 QStringLiteral("n3w"));
    EXPECT_EQ(labels(), QStringList{QStringLiteral("Harbour")});
    EXPECT_EQ(logins.store(1, QStringLiteral("Harbour"), QStringLiteral("http://h:81/a.jpg"), QStringLiteral("cam"),
                           QString()),
              QStringLiteral("http://cam@h:81/a.jpg"));
    EXPECT_EQ(logins.password(1), std::nullopt);
    EXPECT_TRUE(labels().isEmpty());
}

TEST_F(KeyringLogins, deletedAndOrphanedCamletsLoseTheirItemsAndNoOtherCatalogueDoes)
{
    CamletLogins logins(one);
    CamletLogins other(two);
    for (const qint64 id : {1, 2, 7})
        logins.store(id, QStringLiteral("Cam %1").arg(id), QStringLiteral("http://h/"), QStringLiteral("u"),
                     QStringLiteral("p%1").arg(id));
    other.store(7, QStringLiteral("Elsewhere"), QStringLiteral("http://h/"), QStringLiteral("u"), QStringLiteral("q"));

    logins.remove(2);
    EXPECT_EQ(logins.password(2), std::nullopt);
    EXPECT_EQ(logins.password(1), QStringLiteral("p1"));

    // Camlet 7 is in neither catalogue's rows: only this catalogue's goes.
    EXPECT_EQ(logins.removeOrphans(), 1);
    EXPECT_EQ(logins.password(7), std::nullopt);
    EXPECT_EQ(logins.password(1), QStringLiteral("p1"));
    EXPECT_EQ(other.password(7), QStringLiteral("q"));
    EXPECT_EQ(logins.removeOrphans(), 0);
}

TEST_F(KeyringLogins, importedPasswordsMoveToTheKeyring)
{
    CatalogTable table;
    table.open(dir.filePath(QStringLiteral("one")), QStringLiteral("Glimdeck"));
    QVariantList row = {QStringLiteral("Imported"),
                        QStringLiteral("http://cam:s3cret@h/i.jpg"),
                        QString(),
                        30,
                        QStringLiteral("World"),
                        QStringLiteral("Europe"),
                        QString(),
                        false,
                        QString(),
                        QString(),
                        0,
                        QStringLiteral("France"),
                        QString(),
                        false,
                        false,
                        false,
                        0};
    table.insertRows({row});
    CamletLogins logins(one);
    logins.movePasswordsToKeyring(table, {row});
    const QVariant id = table.lookup(QStringLiteral("Name"), QStringLiteral("Imported"), QStringLiteral("ID"));
    ASSERT_TRUE(id.isValid());
    EXPECT_EQ(table.lookup(QStringLiteral("ID"), id, QStringLiteral("PictureURL")).toString(),
              QStringLiteral("http://cam@h/i.jpg"));
    EXPECT_EQ(logins.password(id.toLongLong()), QStringLiteral("s3cret"));
    EXPECT_EQ(labels(), QStringList{QStringLiteral("Imported")});
}

// The camera sees the very request an address with the password in it made.
TEST_F(KeyringLogins, theRequestIsByteForByteTheOneWithThePasswordInTheAddress)
{
    int argc = 1;
    char name[] = "test";
    char *argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    const QString settings = config.filePath(QStringLiteral("settings.sqlite"));
    Registry(settings).writeDefaults();
    TestHttpServer camera;
    ASSERT_TRUE(camera.listen());
    camera.setReply(TestHttpServer::Reply::http(200, "OK", {"Content-Type: image/jpeg"}, "picture"));
    const QString password = QStringLiteral("p@ss:w/rd \u00e9");
    const QString typed =
        QStringLiteral("http://cam:p%40ss%3Aw%2Frd%20%C3%A9@127.0.0.1:%1/snap.jpg?res=hi").arg(camera.port());
    CamletLogins logins(one);
    const QString stored =
        logins.store(1, QStringLiteral("Gate"), CamletLogins::split(typed).address, QStringLiteral("cam"), password);
    EXPECT_FALSE(stored.contains(QLatin1String("p%40ss"))) << stored.toStdString();

    const auto fetched = [&](const QString &url) {
        PictureFetch fetch(nullptr, settings);
        bool ended = false;
        QObject::connect(&fetch, &PictureFetch::finished, [&](bool ok, const QString &failure) {
            EXPECT_TRUE(ok) << failure.toStdString();
            ended = true;
        });
        fetch.start(url, QString());
        EXPECT_TRUE(QTest::qWaitFor([&] { return ended; }, 20000));
    };
    fetched(typed);
    fetched(logins.requestAddress(1, stored));
    ASSERT_EQ(camera.requests().size(), 2);
    EXPECT_TRUE(camera.requests()[0].contains("Authorization: Basic ")) << camera.requests()[0].constData();
    EXPECT_EQ(camera.requests()[1], camera.requests()[0]);
}

} // namespace
