#include "CatalogSchema.h"
#include "CatalogTable.h"
#include "DesktopLinks.h"
#include "ErrorBox.h"
#include "PrivateTempFolder.h"
#include "Registry.h"
#include "SavePictureDialog.h"
#include "SettingsKeys.h"
#include "TestHttpServer.h"
#include "TfrICQ.h"
#include "TfrView.h"

#include "ScopedSeam.h"
#include "TestApplication.h"
#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <ostream>

void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

QByteArray jpeg(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(200, 120, 30));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    return bytes;
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

struct Row
{
    QString name = QStringLiteral("Harbour Cam");
    QVariant icq = 0;
    QString email;
    QString homepage;
};

class ViewerCommands : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { ensureTestApplication(); }
    void SetUp() override
    {
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        settings = dir.filePath(QStringLiteral("settings.sqlite"));
        {
            Registry store(settings);
            Registry::Key r = store.openKey(QString::fromLatin1(SettingsKeys::Proxy), true);
            r.writeBool(QStringLiteral("UseProxy"), false);
            r = store.openKey(QString::fromLatin1(SettingsKeys::Multimedia), true);
            r.writeBool(QStringLiteral("AutoSave"), false);
            r.writeString(QStringLiteral("Mask"), QStringLiteral("Cam Name__DD_MM_YYYY__HH_MM_SS"));
            r.writeBool(QStringLiteral("PlaySound"), false);
        }
        QDir().mkpath(dir.filePath(QStringLiteral("Data")));
        CatalogSchema::create(dir.filePath(QStringLiteral("Data")), QStringLiteral("Glimdeck"));
        table.open(dir.filePath(QStringLiteral("Data")), QStringLiteral("Glimdeck"));
        ASSERT_TRUE(server.listen());
        picture = jpeg(320, 240);
        server.setReply(TestHttpServer::Reply::http(200, "OK", {"Content-Type: image/jpeg"}, picture));
    }
    void TearDown() override { delete viewer; }

    TfrView *open(const Row &row)
    {
        table.insert();
        table.setFieldValues({row.name, server.url(QStringLiteral("/cam.jpg")), QString(), 60, QStringLiteral("World"),
                              QStringLiteral("Europe"), QString(), false, row.homepage, row.email, row.icq});
        table.post();
        viewer = new TfrView(&table, settings);
        viewer->setWindowTitle(row.name);
        viewer->show();
        return viewer;
    }
    TfrView *openWithPicture(const Row &row = {})
    {
        open(row);
        EXPECT_TRUE(QTest::qWaitFor(
            [this] { return action("SavePicture")->isEnabled() && !viewer->pictureBytes().isEmpty(); }, 10'000));
        return viewer;
    }
    QAction *action(const char *name)
    {
        QAction *a = viewer->findChild<QAction *>(QLatin1String(name));
        EXPECT_NE(a, nullptr) << name;
        return a;
    }
    QString status() { return viewer->findChild<QLabel *>(QStringLiteral("Status"))->text(); }

    // Saves through a chooser that answers `typed` and records what it was offered.
    void saveAs(const QString &typed)
    {
        chooser.replace([this, typed](QWidget *, const SavePictureDialog::Request &r) {
            offered = r;
            return typed;
        });
        action("SavePicture")->trigger();
    }

    QTemporaryDir dir;
    QString settings;
    CatalogTable table;
    TestHttpServer server;
    QByteArray picture;
    QStringList errors;
    QStringList opened;
    SavePictureDialog::Request offered;
    QPointer<TfrView> viewer;
    ScopedSeam<ErrorBox::Handler> errorBox{&ErrorBox::setHandler, [this](const QString &text) { errors << text; }};
    ScopedSeam<DesktopLinks::Opener> opener{&DesktopLinks::setOpener,
                                            [this](const QString &address) { opened << address; }};
    ScopedSeam<SavePictureDialog::Chooser> chooser{&SavePictureDialog::setChooser, nullptr};
};

TEST_F(ViewerCommands, savePictureProposesTheMaskNameAndWritesTheDownloadedBytes)
{
    openWithPicture();
    saveAs(dir.filePath(QStringLiteral("typed")));
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral(R"(^Harbour Cam__\d{1,2}_\d{1,2}_\d{4}__\d{1,2}_\d{1,2}_\d{1,2}\.jpg$)"))
            .match(offered.proposedName)
            .hasMatch())
        << offered.proposedName.toStdString();
    EXPECT_EQ(readFile(dir.filePath(QStringLiteral("typed.jpg"))), picture);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("typed"))));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

TEST_F(ViewerCommands, aNameWithAnotherExtensionStillHoldsTheJpegData)
{
    openWithPicture();
    saveAs(dir.filePath(QStringLiteral("picture.bmp")));
    EXPECT_EQ(readFile(dir.filePath(QStringLiteral("picture.bmp"))), picture);
}

TEST_F(ViewerCommands, savingOverAnExistingFileReplacesItWhole)
{
    openWithPicture();
    const QString path = dir.filePath(QStringLiteral("old.jpg"));
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(100'000, 'x'));
    }
    saveAs(path);
    EXPECT_EQ(readFile(path), picture);
}

TEST_F(ViewerCommands, cancellingTheSaveWritesNothing)
{
    openWithPicture();
    const QStringList before = QDir(dir.path()).entryList(QDir::Files);
    saveAs(QString());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), before);
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(ViewerCommands, aPictureThatCannotBeWrittenIsReportedAndTheViewerGoesOn)
{
    openWithPicture();
    saveAs(dir.filePath(QStringLiteral("no such folder/picture.jpg")));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.first().contains(QStringLiteral("No such file or directory"))) << errors.first().toStdString();
    EXPECT_TRUE(viewer->isVisible());
    // The countdown goes on.
    EXPECT_TRUE(QTest::qWaitFor([this] { return status().startsWith(QStringLiteral("Please wait ")); }, 5000));
}

struct Link
{
    const char *homepage;
    const char *opened;
};

class VisitHomepage : public ViewerCommands, public ::testing::WithParamInterface<Link>
{
};

TEST_P(VisitHomepage, opensTheHomepageWithAWebScheme)
{
    open({QStringLiteral("Cam"), 0, QString(), QString::fromUtf8(GetParam().homepage)});
    ASSERT_TRUE(action("Visit")->isEnabled());
    action("Visit")->trigger();
    EXPECT_EQ(opened, QStringList{QString::fromUtf8(GetParam().opened)});
}

INSTANTIATE_TEST_SUITE_P(Homepages, VisitHomepage,
                         ::testing::Values(Link{"cam.example.org", "http://cam.example.org"},
                                           Link{"HTTP://Cam.Example.org/Live", "HTTP://Cam.Example.org/Live"},
                                           Link{"http://cam.example.org", "http://cam.example.org"},
                                           Link{"https://cam.example.org", "https://cam.example.org"},
                                           Link{"http:/", "http://http:/"}, Link{"a.b", "http://a.b"}));

TEST_F(ViewerCommands, sendEmailWritesToTheOwner)
{
    open({QStringLiteral("Cam"), 0, QStringLiteral("owner@example.org")});
    action("SendEmail")->trigger();
    EXPECT_EQ(opened, QStringList{QStringLiteral("mailto:owner@example.org")});
}

TEST_F(ViewerCommands, sendIcqFillsTheDialogFromTheSettingsAndTheCamlet)
{
    {
        Registry store(settings);
        Registry::Key r = store.openKey(QString::fromLatin1(SettingsKeys::UserInformation), true);
        r.writeString(QStringLiteral("ICQ"), QStringLiteral("111"));
        r.writeString(QStringLiteral("Email"), QStringLiteral("me@example.org"));
    }
    TfrICQ icq;
    open({QStringLiteral("Joe's Cam"), 222});
    viewer->setIcqDialog(&icq);
    icq.findChild<QLineEdit *>(QStringLiteral("Subj"))->setText(QStringLiteral("Kept from last time"));

    struct Shown
    {
        bool modal = false;
        QString info, to, from, mail, subject;
    } shown;
    QTimer::singleShot(0, &icq, [&] {
        shown.modal = icq.isModal() && icq.isVisible();
        shown.info = icq.findChild<QLabel *>(QStringLiteral("lInfo"))->text();
        shown.to = icq.findChild<QLineEdit *>(QStringLiteral("ToUIN"))->text();
        shown.from = icq.findChild<QLineEdit *>(QStringLiteral("FromUIN"))->text();
        shown.mail = icq.findChild<QLineEdit *>(QStringLiteral("Frommail"))->text();
        shown.subject = icq.findChild<QLineEdit *>(QStringLiteral("Subj"))->text();
        icq.reject();
    });
    action("SendICQ")->trigger();
    EXPECT_TRUE(shown.modal);
    EXPECT_EQ(shown.info, QStringLiteral("Sending ICQ message to 'Joe''s Cam' Camlet owner"));
    EXPECT_EQ(shown.to, QStringLiteral("222"));
    EXPECT_EQ(shown.from, QStringLiteral("111"));
    EXPECT_EQ(shown.mail, QStringLiteral("me@example.org"));
    EXPECT_EQ(shown.subject, QStringLiteral("Kept from last time"));
    EXPECT_FALSE(icq.isVisible());
}

TEST_F(ViewerCommands, missingSenderDetailsLeaveTheSenderFieldsEmpty)
{
    TfrICQ icq;
    icq.prepare(QStringLiteral("old"), QStringLiteral("old@example.org"), QStringLiteral("Old"), QStringLiteral("1"));
    open({QStringLiteral("Cam"), QVariant()});
    viewer->setIcqDialog(&icq);
    QString from = QStringLiteral("<unread>"), mail = from, to = from;
    QTimer::singleShot(0, &icq, [&] {
        from = icq.findChild<QLineEdit *>(QStringLiteral("FromUIN"))->text();
        mail = icq.findChild<QLineEdit *>(QStringLiteral("Frommail"))->text();
        to = icq.findChild<QLineEdit *>(QStringLiteral("ToUIN"))->text();
        icq.reject();
    });
    action("SendICQ")->trigger();
    EXPECT_EQ(from, QString());
    EXPECT_EQ(mail, QString());
    EXPECT_EQ(to, QString());
}

TEST_F(ViewerCommands, aViewerDeletedInMidDownloadLeavesNoTemporaryFile)
{
    server.setReply(TestHttpServer::Reply::silence());
    open({});
    ASSERT_TRUE(QTest::qWaitFor([this] { return server.connectionCount() == 1; }, 10'000));
    ASSERT_FALSE(QDir(PrivateTempFolder::path()).entryList(QDir::Files).isEmpty());
    delete viewer;
    EXPECT_TRUE(QDir(PrivateTempFolder::path()).entryList(QDir::Files).isEmpty());
}

} // namespace
