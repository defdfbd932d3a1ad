#include "DesktopLinks.h"
#include "ErrorBox.h"
#include "HelpSystem.h"
#include "PictureArea.h"
#include "PrivateTempFolder.h"
#include "ScopedSeam.h"
#include "ViewerTest.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <ostream>

inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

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

class ViewerCommands : public ViewerTest
{
protected:
    QList<int> helpContexts;
    ScopedSeam<HelpSystem::Handler> helpViewer{&HelpSystem::setHandler,
                                               [this](const QString &, int context) { helpContexts << context; }};

    void SetUp() override
    {
        ViewerTest::SetUp();
        picture = jpeg(320, 240, QColor(200, 120, 30));
        server.setReply(TestHttpServer::Reply::http(200, "OK", {"Content-Type: image/jpeg"}, picture));
    }

    TfrView *open(const Row &row)
    {
        viewer = openViewer({row.name, server.url(QStringLiteral("/cam.jpg")), QString(), 60, QStringLiteral("World"),
                             QStringLiteral("Europe"), QString(), false, row.homepage, row.email, row.icq},
                            row.name);
        return viewer;
    }
    TfrView *openWithPicture(const Row &row = {})
    {
        open(row);
        EXPECT_TRUE(QTest::qWaitFor(
            [this] {
                return action("SavePicture")->isEnabled() &&
                       viewer->findChild<PictureArea *>(QStringLiteral("Image1"))->hasPicture();
            },
            10'000));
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

TEST_F(ViewerCommands, f1OpensTheViewersHelpTopic)
{
    open({QStringLiteral("Cam")});
    viewer->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(viewer));
    QTest::keyClick(viewer, Qt::Key_F1);
    EXPECT_EQ(helpContexts, QList<int>{10});
}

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

// What the send-ICQ dialog is filled in with; the main window shows it.
struct IcqRequest
{
    int count = 0;
    QString from, mail, caption, to;
};

void recordIcqRequests(TfrView *viewer, IcqRequest &request)
{
    QObject::connect(viewer, &TfrView::icqMessageRequested, viewer,
                     [&request](const QString &from, const QString &mail, const QString &caption, const QString &to) {
                         request = {request.count + 1, from, mail, caption, to};
                     });
}

TEST_F(ViewerCommands, sendIcqAsksForAMessageFromTheSettingsToTheCamlet)
{
    {
        Registry store(settings);
        Registry::Key r = store.openKey(QString::fromLatin1(SettingsKeys::UserInformation), true);
        r.writeString(QStringLiteral("ICQ"), QStringLiteral("111"));
        r.writeString(QStringLiteral("Email"), QStringLiteral("me@example.org"));
    }
    open({QStringLiteral("Joe's Cam"), 222});
    IcqRequest request;
    recordIcqRequests(viewer, request);
    action("SendICQ")->trigger();
    EXPECT_EQ(request.count, 1);
    EXPECT_EQ(request.caption, QStringLiteral("Joe's Cam"));
    EXPECT_EQ(request.to, QStringLiteral("222"));
    EXPECT_EQ(request.from, QStringLiteral("111"));
    EXPECT_EQ(request.mail, QStringLiteral("me@example.org"));
}

TEST_F(ViewerCommands, missingSenderDetailsLeaveTheSenderFieldsEmpty)
{
    open({QStringLiteral("Cam"), QVariant()});
    IcqRequest request{0, QStringLiteral("<unread>"), QStringLiteral("<unread>"), QString(),
                       QStringLiteral("<unread>")};
    recordIcqRequests(viewer, request);
    action("SendICQ")->trigger();
    EXPECT_EQ(request.count, 1);
    EXPECT_EQ(request.from, QString());
    EXPECT_EQ(request.mail, QString());
    EXPECT_EQ(request.to, QString());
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
