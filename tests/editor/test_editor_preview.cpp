/*
 * Google Test suite for the picture preview in the TfrAdd dialog. It runs the dialog against a
 * local HTTP server and checks the status text, the fitted picture, the saved file and the
 * requests that reached the server. SetUp gives every test a fresh settings file with the proxy
 * flag off, a one-category catalog, a table in Insert state and a shown dialog whose address
 * points at the server. Helpers stall a download half-way, record the order in which the download
 * ends and the dialog closes, and end with a known preview to prove no earlier click opened a
 * connection. Error boxes are diverted into `errors` so tests can count them.
 */
#include "CatalogFixture.h"
#include "CatalogSchema.h"
#include "CatalogTable.h"
#include "CertificatePins.h"
#include "ErrorBox.h"
#include "JpegEncoder.h"
#include "PictureArea.h"
#include "PictureFetch.h"
#include "PrivateTempFolder.h"
#include "SettingsFile.h"
#include "SettingsKeys.h"
#include "SqliteDatabase.h"
#include "TestCertificate.h"
#include "TestHttpServer.h"
#include "TfrAdd.h"

#include "ScopedSeam.h"
#include "StreamReply.h"
#include "TestApplication.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCryptographicHash>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>
#include <ostream>

#include <gtest/gtest.h>

// Lets Google Test print QString values as quoted text when an EXPECT_EQ on strings fails.
void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// Only the size matters to the tests; the pixel pattern wraps because the JSAMPLE casts truncate x
// and y for pictures wider or taller than one sample range.
QByteArray jpeg(int width, int height)
{
    return JpegEncoder::encode(width, height, {}, [](int x, int y, JSAMPLE *p) {
        p[0] = JSAMPLE(x);
        p[1] = JSAMPLE(y);
        p[2] = 90;
    });
}

// Where the preview's download goes: the run's private folder.
QString previewFile()
{
    return PrivateTempFolder::path() + QStringLiteral("/Preview.jpg");
}

// serveStalling uses this with the full body length while sending only half the body, so the
// client keeps waiting for the rest.
QByteArray header(qint64 length)
{
    return "HTTP/1.0 200 OK\r\nContent-Type: image/jpeg\r\nContent-Length: " + QByteArray::number(length) + "\r\n\r\n";
}

class EditorPreview : public ::testing::Test
{
protected:
    // Widgets need an application object, made once before any test of the suite.
    static void SetUpTestSuite() { ensureTestApplication(); }

    void SetUp() override
    {
        // Drops the session bus address from the environment before the dialog is built, so
        // nothing in this process finds a desktop session bus through it.
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        settings = dir.filePath(QStringLiteral("settings.sqlite"));
        {
            // The inner scope ends this SettingsFile before the dialog is given the same path.
            SettingsFile file(settings);
            const QString proxy = QString::fromLatin1(SettingsKeys::Proxy);
            file.createKey(proxy);
            file.writeValue(proxy, QStringLiteral("UseProxy"), {SettingsFile::Type::Flag, 0});
        }
        const QString folder = dir.filePath(QStringLiteral("Data"));
        // okDuringADownloadAbortsItAndStores later expects the first category index to be stored
        // as "World".
        makeCatalog(folder, {{QStringLiteral("Harbour"), QStringLiteral("World")}});
        table.open(folder, QStringLiteral("Glimdeck"));
        // ASSERT here stops the test before any dialog exists if the server cannot listen.
        ASSERT_TRUE(server.listen());

        // The row is pending from here on; tests read Browse as stored or cancelled, and Insert as
        // still pending.
        table.insert();
        dialog = std::make_unique<TfrAdd>(TfrAdd::Mode::Add, &table, settings);
        dialog->show();
        url()->setText(server.url(QStringLiteral("/cam.jpg")));
    }
    // Reset here, while errorBox and errors still exist; as members those two are declared later,
    // so they would be destroyed before the dialog.
    void TearDown() override { dialog.reset(); }

    template <typename T> T *child(const char *name) const
    {
        // A missing widget records a non-fatal failure naming it, and the pointer is still
        // returned.
        T *widget = dialog->findChild<T *>(QLatin1String(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    QLineEdit *url() const { return child<QLineEdit>("PictureURL"); }
    QCheckBox *showPreview() const { return child<QCheckBox>("chbPreview"); }
    QString status() const { return child<QLabel>("PreStatus")->text(); }
    PictureArea *picture() const { return child<PictureArea>("ShowPreview"); }
    PictureFetch *fetch() const { return child<PictureFetch>("PrHttp"); }

    // Starts a preview the way the user does and waits for the box to clear.
    bool preview()
    {
        // The click checks the box and starts the download; the dialog clears the box when the
        // preview is done. Returns false after 20 s, so callers ASSERT on it.
        showPreview()->click();
        return QTest::qWaitFor([this] { return !showPreview()->isChecked(); }, 20000);
    }
    // A picture whose body stops half-way and stays silent.
    void serveStalling(const QByteArray &body)
    {
        TestHttpServer::Reply reply;
        // Content-Length announces the whole body but only the first half is sent, and with
        // closeAtEnd off the connection stays open, so the download stays running.
        reply.then(header(body.size()) + body.left(body.size() / 2));
        reply.closeAtEnd = false;
        server.setReply(reply);
    }
    // Shows that nothing before it reached the server unseen: a preview of a
    // known address, which must be the server's connection number `expected`
    // (counting from 1).
    void expectNextConnectionIs(int expected)
    {
        // A 100×100 picture always gives the known "393%" status, which tells this preview apart
        // from anything earlier.
        server.setReply(TestHttpServer::Reply::http(200, "OK", {}, jpeg(100, 100)));
        url()->setText(server.url(QStringLiteral("/barrier.jpg")));
        ASSERT_TRUE(preview());
        EXPECT_EQ(status(), QStringLiteral("OK (Scale: 393%)"));
        // The connection count equals `expected` only if every earlier click that was meant to
        // stay off the network did so.
        EXPECT_EQ(server.connectionCount(), expected);
        ASSERT_EQ(server.requests().size(), expected);
        EXPECT_TRUE(server.requests().last().startsWith("GET /barrier.jpg HTTP/1.0\r\n"));
    }
    void startStalled()
    {
        serveStalling(jpeg(320, 240));
        showPreview()->click();
        // Progress text shows that the header and the half body arrived before the test acts on
        // the stalled download.
        ASSERT_TRUE(QTest::qWaitFor([this] { return status().contains(QStringLiteral("bytes of total")); }, 20000));
        ASSERT_TRUE(fetch()->isRunning());
    }

    // Notes, in order, the download's end (its last status text comes just
    // before its finished signal) and the dialog's close, with the table's
    // state at each.
    void watchTheEnd()
    {
        // Both connections use the dialog as context, so they are dropped if the dialog is
        // destroyed.
        QObject::connect(fetch(), &PictureFetch::statusText, dialog.get(), [this](const QString &text) {
            if (text == QLatin1String("Connection aborted"))
                ends << QStringLiteral("download ended") + stateText();
        });
        QObject::connect(dialog.get(), &QDialog::finished, dialog.get(),
                         [this] { ends << QStringLiteral("dialog closed") + stateText(); });
    }
    QString stateText() const
    {
        // Appended to each entry in `ends`, so a test can see whether the row was stored before or
        // after each event.
        return table.state() == CatalogTable::State::Browse ? QStringLiteral(", row done")
                                                            : QStringLiteral(", row pending");
    }

    // Holds the settings file and the catalog; declared first, so it is removed last.
    QTemporaryDir dir;
    QString settings;
    QStringList ends;
    CatalogTable table;
    TestHttpServer server;
    std::unique_ptr<TfrAdd> dialog;
    QStringList errors;
    // Collects the text of every ErrorBox message in `errors` for the fixture's lifetime.
    ScopedSeam<ErrorBox::Handler> errorBox{&ErrorBox::setHandler, [this](const QString &text) { errors << text; }};
};

} // namespace

TEST_F(EditorPreview, aLargePictureIsFittedCentredAndItsScaleShown)
{
    const QByteArray body = jpeg(480, 360);
    server.setReply(TestHttpServer::Reply::http(200, "OK", {"Content-Type: image/jpeg"}, body));
    ASSERT_TRUE(preview());
    EXPECT_EQ(status(), QStringLiteral("OK (Scale: 20%)"));
    // 480×360 fitted into the 240×164 box at (5,15) gives a height of 164 and a width of about
    // 219, centred at x = 5 + (240−219)/2 = 15. The scale is the shown area over the picture area:
    // 219·164 / (480·360) ≈ 0.207, shown as 20%.
    EXPECT_EQ(picture()->geometry(), QRect(15, 15, 219, 164));
    EXPECT_EQ(picture()->picture().size(), QSize(480, 360));
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_TRUE(server.requests().first().startsWith("GET /cam.jpg HTTP/1.0\r\n"));
    // The picture went through the private temporary folder.
    const QString file = previewFile();
    // The saved file must not be the shared temp folder's Preview.jpg.
    EXPECT_FALSE(file.startsWith(QDir::tempPath() + QStringLiteral("/Preview.jpg")));
    QFile saved(file);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), body);
    // Its folder is this user's alone.
    const QFile::Permissions others =
        QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    // No group or other permission bit may be set on the folder holding the preview.
    EXPECT_EQ(QFileInfo(QFileInfo(file).path()).permissions() & others, QFile::Permissions());
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

TEST_F(EditorPreview, aStreamShowsItsFirstPictureAndIsThenClosed)
{
    const QByteArray first = jpeg(480, 360);
    TestHttpServer::Reply reply;
    // Two multipart parts; only the first may be shown and saved.
    reply.then(StreamReply::head() + StreamReply::part(first, false) + StreamReply::part(jpeg(100, 100), false));
    reply.closeAtEnd = false; // a camera streams for ever
    server.setReply(reply);
    ASSERT_TRUE(preview());
    EXPECT_EQ(status(), QStringLiteral("OK (Scale: 20%)"));
    EXPECT_EQ(picture()->picture().size(), QSize(480, 360));
    QFile saved(previewFile());
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), first);
    // The server never closes the stream, so every connection closing means the client closed it.
    EXPECT_TRUE(QTest::qWaitFor([this] { return server.closedCount() == server.connectionCount(); }, 5000));
}

TEST_F(EditorPreview, aSmallPictureIsStretchedOverTheWholeBox)
{
    server.setReply(TestHttpServer::Reply::http(200, "OK", {}, jpeg(100, 100)));
    ASSERT_TRUE(preview());
    EXPECT_EQ(status(), QStringLiteral("OK (Scale: 393%)"));
    // Small pictures fill the box without keeping their aspect: 240·164 / (100·100) = 3.936, shown
    // as 393%.
    EXPECT_EQ(picture()->geometry(), QRect(5, 15, 240, 164));
}

TEST_F(EditorPreview, previewingAgainFetchesAnewAndReplacesThePicture)
{
    server.setReply(TestHttpServer::Reply::http(200, "OK", {}, jpeg(1000, 200)));
    ASSERT_TRUE(preview());
    // 1000×200 is width-bound: 240×48, centred at y = 15 + (164−48)/2 = 73.
    EXPECT_EQ(picture()->geometry(), QRect(5, 73, 240, 48));
    const QByteArray second = jpeg(120, 400);
    server.setReply(TestHttpServer::Reply::http(200, "OK", {}, second));
    ASSERT_TRUE(preview());
    EXPECT_EQ(status(), QStringLiteral("OK (Scale: 17%)"));
    // 120×400 is height-bound: about 50×164, centred at x = 5 + (240−50)/2 = 100, and 50·164 /
    // 48000 ≈ 0.17 gives 17%.
    EXPECT_EQ(picture()->geometry(), QRect(100, 15, 50, 164));
    // A second preview makes a new request instead of reusing the first picture.
    EXPECT_EQ(server.requests().size(), 2);
    QFile saved(previewFile());
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), second);
}

TEST_F(EditorPreview, aMissingPictureSaysFileNotFound)
{
    server.setReply(TestHttpServer::Reply::http(404, "Not Found", {}, "<html>gone</html>"));
    ASSERT_TRUE(preview());
    EXPECT_EQ(status(), QStringLiteral("File not found"));
    EXPECT_FALSE(fetch()->isRunning());
}

TEST_F(EditorPreview, anEmptyBodyIsAJpegError)
{
    // An empty body gives the "JPEG error" status and no error box, unlike the non-JPEG body in
    // aBodyThatIsNoJpegIsReportedAsAnErrorAndLeavesTheBoxChecked.
    server.setReply(TestHttpServer::Reply::http(200, "OK", {"Content-Length: 0"}, QByteArray()));
    ASSERT_TRUE(preview());
    EXPECT_EQ(status(), QStringLiteral("JPEG error"));
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(EditorPreview, anAddressThatIsNoWebAddressStartsNothing)
{
    // Each address is rejected at once: the status is checked right after the click, with no wait.
    for (const char *text : {"http://abcde", "ftp://127.0.0.1/cam.jpg", " http://127.0.0.1/cam.jpg"}) {
        url()->setText(QString::fromLatin1(text));
        showPreview()->click();
        EXPECT_EQ(status(), QStringLiteral("Incorrect URL format")) << text;
        EXPECT_FALSE(showPreview()->isChecked()) << text;
    }
    expectNextConnectionIs(1);
}

TEST_F(EditorPreview, highlightingBoxesDoNotPreviewWhileShowPreviewIsOff)
{
    server.setReply(TestHttpServer::Reply::http(200, "OK", {}, jpeg(100, 100)));
    // With the preview box off, toggling these boxes starts no download.
    for (const char *name : {"chbBold", "chbItalic", "chbUnderline", "chbFavorites"})
        child<QCheckBox>(name)->click();
    EXPECT_EQ(status(), QString());
    EXPECT_TRUE(child<QCheckBox>("chbBold")->isChecked());
    expectNextConnectionIs(1);
}

TEST_F(EditorPreview, uncheckingShowPreviewAbortsTheDownload)
{
    startStalled();
    // The second click unchecks the box while the stalled download is still running.
    showPreview()->click();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !fetch()->isRunning(); }, 20000));
    EXPECT_EQ(status(), QStringLiteral("Connection aborted"));
    EXPECT_FALSE(showPreview()->isChecked());
    EXPECT_FALSE(picture()->hasPicture());
}

TEST_F(EditorPreview, otherBoxesDuringADownloadStartNoSecondOne)
{
    startStalled();
    // The stalled download is connection 1, so the barrier must be connection 2.
    child<QCheckBox>("chbBold")->click();
    child<QCheckBox>("chbFavorites")->click();
    EXPECT_TRUE(fetch()->isRunning());
    EXPECT_TRUE(showPreview()->isChecked());
    EXPECT_TRUE(child<QCheckBox>("chbBold")->isChecked()); // the box itself still works
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    showPreview()->click();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !fetch()->isRunning(); }, 20000));
    expectNextConnectionIs(2);
}

TEST_F(EditorPreview, okDuringADownloadAbortsItAndStores)
{
    startStalled();
    // Name and category are filled so that the store can succeed once the abort ends.
    child<QLineEdit>("Name")->setText(QStringLiteral("Quick"));
    child<QComboBox>("Category")->setCurrentIndex(0);
    watchTheEnd();
    QSignalSpy closed(dialog.get(), &QDialog::finished);
    child<QPushButton>("bOK_Add")->click();
    // The dialog is disabled as soon as the click returns, while the download is still being
    // aborted.
    EXPECT_FALSE(dialog->isEnabled()); // while the abort runs
    ASSERT_TRUE(closed.wait(20000));
    // The abort has ended before the row is stored.
    EXPECT_EQ(ends,
              (QStringList{QStringLiteral("download ended, row pending"), QStringLiteral("dialog closed, row done")}));
    EXPECT_FALSE(fetch()->isRunning());
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(table.state(), CatalogTable::State::Browse);
    // After OK the status is cleared, whereas the close-box path keeps "Connection aborted".
    EXPECT_EQ(status(), QString());
    EXPECT_FALSE(showPreview()->isChecked());
    EXPECT_EQ(table.lookup(QStringLiteral("Name"), QStringLiteral("Quick"), QStringLiteral("Category")).toString(),
              QStringLiteral("World"));
}

TEST_F(EditorPreview, cancelDuringADownloadAbortsItFirst)
{
    startStalled();
    watchTheEnd();
    QSignalSpy closed(dialog.get(), &QDialog::finished);
    child<QPushButton>("bCancel_Add")->click();
    EXPECT_FALSE(dialog->isEnabled());
    EXPECT_TRUE(dialog->isVisible());
    ASSERT_TRUE(closed.wait(20000));
    EXPECT_EQ(ends,
              (QStringList{QStringLiteral("download ended, row pending"), QStringLiteral("dialog closed, row done")}));
    EXPECT_FALSE(fetch()->isRunning());
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_EQ(table.state(), CatalogTable::State::Browse);
    EXPECT_FALSE(picture()->hasPicture());
}

TEST_F(EditorPreview, theCloseBoxDuringADownloadAbortsItFirst)
{
    startStalled();
    watchTheEnd();
    QSignalSpy closed(dialog.get(), &QDialog::finished);
    // The close waits for the abort: the dialog goes when it has ended.
    EXPECT_FALSE(dialog->close());
    EXPECT_FALSE(dialog->isEnabled());
    EXPECT_FALSE(dialog->close()); // a second close box changes nothing
    ASSERT_TRUE(closed.wait(20000));
    // The repeated close box does not close the dialog a second time.
    EXPECT_EQ(closed.size(), 1);
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_EQ(ends,
              (QStringList{QStringLiteral("download ended, row pending"), QStringLiteral("dialog closed, row done")}));
    EXPECT_FALSE(fetch()->isRunning());
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(table.state(), CatalogTable::State::Browse);
    EXPECT_EQ(status(), QStringLiteral("Connection aborted"));
}

TEST_F(EditorPreview, aRefusedStoreAfterTheAbortLeavesTheDialogWorking)
{
    {
        // The trigger makes every insert into the table fail with "the disk said no"; the scope
        // ends the database before the dialog uses the file.
        SqliteDatabase db(CatalogSchema::tableFile(dir.filePath(QStringLiteral("Data")), QStringLiteral("Glimdeck")),
                          SqliteDatabase::Mode::ReadWriteExisting);
        db.exec("CREATE TRIGGER refuse BEFORE INSERT ON Glimdeck BEGIN SELECT RAISE(ABORT, 'the disk said no'); END");
    }
    startStalled();
    child<QLineEdit>("Name")->setText(QStringLiteral("Refused"));
    child<QComboBox>("Category")->setCurrentIndex(0);
    // The test waits on the download's end because the dialog is expected to stay open.
    QSignalSpy ended(fetch(), &PictureFetch::finished);
    child<QPushButton>("bOK_Add")->click();
    ASSERT_TRUE(ended.wait(20000));
    EXPECT_EQ(errors, QStringList{QStringLiteral("the disk said no")});
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(dialog->isEnabled());
    // The refused store leaves the row pending and the dialog enabled for another try.
    EXPECT_EQ(table.state(), CatalogTable::State::Insert);
    EXPECT_EQ(status(), QStringLiteral("Connection aborted"));
    // The user gives up: Cancel works at once, with no download left to wait for.
    child<QPushButton>("bCancel_Add")->click();
    // With no download left, Cancel hides the dialog and ends the row within the click itself.
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(table.state(), CatalogTable::State::Browse);
}

TEST_F(EditorPreview, destroyingTheDialogWhileItWaitsForTheAbortIsSafe)
{
    startStalled();
    child<QPushButton>("bCancel_Add")->click();
    ASSERT_FALSE(dialog->isEnabled());
    // A QPointer becomes null when its object is deleted, so it shows whether the download went
    // with the dialog.
    const QPointer<PictureFetch> download = fetch();
    dialog.reset();
    EXPECT_TRUE(download.isNull());
    // The abort's end was queued; it goes with the download instead of
    // reaching the dialog that is gone.
    QCoreApplication::sendPostedEvents();
    // Ends the insert from SetUp here, with no dialog left to do it.
    table.cancel();
}

TEST_F(EditorPreview, aBodyThatIsNoJpegIsReportedAsAnErrorAndLeavesTheBoxChecked)
{
    // A 10-byte body that is no JPEG raises an error box instead of an error status.
    server.setReply(TestHttpServer::Reply::http(200, "OK", {"Content-Length: 10"}, "not a jpeg"));
    showPreview()->click();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !errors.isEmpty(); }, 20000));
    EXPECT_EQ(errors.size(), 1);
    EXPECT_TRUE(showPreview()->isChecked());
    // The status stays at the last progress text.
    EXPECT_EQ(status(), QStringLiteral("10 bytes of total 10 recieved"));
    EXPECT_FALSE(fetch()->isRunning());
    // The next click only clears the box.
    showPreview()->click();
    EXPECT_FALSE(showPreview()->isChecked());
    expectNextConnectionIs(2);
    EXPECT_EQ(errors.size(), 1);
}

TEST_F(EditorPreview, connectingIsShownBeforeTheServerAnswers)
{
    // The server accepts the connection but never answers.
    server.setReply(TestHttpServer::Reply::silence());
    showPreview()->click();
    // "Connecting..." is shown as soon as the click returns, before the server has even counted
    // the connection.
    EXPECT_EQ(status(), QStringLiteral("Connecting..."));
    EXPECT_TRUE(fetch()->isRunning());
    ASSERT_TRUE(QTest::qWaitFor([this] { return server.connectionCount() == 1; }, 20000));
    // The text stays "Connecting..." after the connection is accepted, because nothing has been
    // received yet.
    EXPECT_EQ(status(), QStringLiteral("Connecting..."));
    showPreview()->click();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !fetch()->isRunning(); }, 20000));
    EXPECT_EQ(status(), QStringLiteral("Connection aborted"));
}

TEST_F(EditorPreview, aTrustedCertificateShowsThePreview)
{
    QTemporaryDir certificateDir;
    // The certificate is written under certificateDir; without one the test is skipped.
    const QSslConfiguration tls = selfSignedTls(certificateDir.path());
    if (tls.localCertificate().isNull())
        GTEST_SKIP() << "no test certificate could be made (openssl)";
    TestHttpServer secure;
    secure.useTls(tls);
    ASSERT_TRUE(secure.listen());
    secure.setReply(TestHttpServer::Reply::http(200, "OK", {}, jpeg(100, 100)));
    url()->setText(secure.url(QStringLiteral("/cam.jpg")));

    // The question comes up inside the download's end: a watcher answers it.
    QStringList questions;
    QTimer answerer;
    answerer.setInterval(20);
    // The trust question is a modal QMessageBox, so the test code cannot answer it directly. This
    // timer runs inside the event loop every 20 ms, records the box's text and clicks its "Trust"
    // button.
    QObject::connect(&answerer, &QTimer::timeout, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            questions << box->text();
            box->findChild<QPushButton *>(QStringLiteral("Trust"))->click();
        }
    });
    answerer.start();
    ASSERT_TRUE(preview());
    EXPECT_EQ(status(), QStringLiteral("OK (Scale: 393%)"));
    ASSERT_EQ(questions.size(), 1);
    // The question must name the host and the server's port.
    EXPECT_TRUE(questions[0].contains(QStringLiteral("127.0.0.1:%1").arg(secure.port()))) << questions[0].toStdString();
    // The pin saved in the settings file must be the SHA-256 digest of the server's certificate.
    EXPECT_EQ(CertificatePins::load(settings).pinFor(QStringLiteral("127.0.0.1"), secure.port()),
              tls.localCertificate().digest(QCryptographicHash::Sha256));
    // Exactly one GET reached the server.
    EXPECT_EQ(secure.requests().size(), 1);
}
