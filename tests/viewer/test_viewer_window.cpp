#include "ErrorBox.h"
#include "PictureArea.h"
#include "PictureDecodeWorker.h"
#include "PictureFetch.h"
#include "PrivateTempFolder.h"
#include "ScopedSeam.h"
#include "StatusLabel.h"
#include "ViewerTest.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QTimer>

namespace {

struct Row
{
    QString url;
    qint64 update = 1;
    QVariant icq = 0;
    QString email;
    QString homepage;
    QString name = QStringLiteral("Harbour: East/West");
};

class ViewerWindow : public ViewerTest
{
protected:
    void SetUp() override
    {
        ViewerTest::SetUp();
        picture = jpeg(640, 480);
        server.setReply(TestHttpServer::Reply::http(200, "OK", {"Content-Type: image/jpeg"}, picture));
    }

    QPointer<TfrView> open(const Row &row)
    {
        return openViewer({row.name, row.url.isEmpty() ? server.url(QStringLiteral("/cam.jpg")) : row.url, QString(),
                           row.update, QStringLiteral("World"), QStringLiteral("Europe"), QString(), false,
                           row.homepage, row.email, row.icq});
    }
    static bool waitFor(const std::function<bool()> &condition, int ms = 10000)
    {
        return QTest::qWaitFor(condition, ms);
    }
    // The viewer's widgets and parts as a user or the system meets them: by name.
    template <class T> static T *child(TfrView *v, const char *name)
    {
        T *found = v->findChild<T *>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    static ViewUi ui(TfrView *v)
    {
        ViewUi u{};
        u.Zoom = child<QMenu>(v, "Zoom");
        u.SavePicture = child<QAction>(v, "SavePicture");
        u.SendICQ = child<QAction>(v, "SendICQ");
        u.SendEmail = child<QAction>(v, "SendEmail");
        u.Visit = child<QAction>(v, "Visit");
        u.CloseWindow = child<QAction>(v, "CloseWindow");
        u.Stopupdate = child<QAction>(v, "Stopupdate");
        u.UpdateNow = child<QAction>(v, "UpdateNow");
        for (int i = 0; i < ZoomMath::StepCount; ++i)
            u.pc[i] = child<QAction>(
                v, (QByteArray("pc") + QByteArray(ZoomMath::caption(ZoomMath::stepAt(i))).chopped(1)).constData());
        u.Image1 = child<PictureArea>(v, "Image1");
        u.Status = child<StatusLabel>(v, "Status");
        return u;
    }
    static QTimer *countdown(TfrView *v) { return child<QTimer>(v, "Timer"); }
    static PictureFetch *http(TfrView *v) { return child<PictureFetch>(v, "Http"); }
    static QString status(TfrView *v) { return ui(v).Status->text(); }

    QByteArray picture;
    QStringList errors;
    ScopedSeam<ErrorBox::Handler> errorBox{&ErrorBox::setHandler, [this](const QString &text) { errors << text; }};
};

TEST_F(ViewerWindow, firstCycleShowsThePictureAtFullSizeAndCountsDown)
{
    QPointer<TfrView> v = open({});
    EXPECT_EQ(status(v), QStringLiteral("Connecting..."));
    EXPECT_FALSE(ui(v).UpdateNow->isEnabled());
    EXPECT_TRUE(ui(v).Stopupdate->isEnabled());
    EXPECT_FALSE(ui(v).Zoom->isEnabled());
    EXPECT_FALSE(ui(v).SavePicture->isEnabled());
    EXPECT_EQ(server.connectionCount(), 0); // half a second before the first download

    ASSERT_TRUE(waitFor([&] { return ui(v).Image1->hasPicture(); }));
    EXPECT_EQ(status(v), QStringLiteral("OK"));
    EXPECT_TRUE(ui(v).Zoom->isEnabled());
    EXPECT_TRUE(ui(v).UpdateNow->isEnabled());
    EXPECT_TRUE(ui(v).SavePicture->isEnabled());
    EXPECT_TRUE(ui(v).pc[int(ZoomMath::Step::pc100)]->isChecked());
    EXPECT_EQ(ui(v).Image1->size(), QSize(640, 480));
    EXPECT_EQ(v->centralWidget()->size(), QSize(640, 497));
    EXPECT_EQ(ui(v).Status->y(), 497 - 15);
    EXPECT_EQ(savedPicture(v), picture);
    EXPECT_TRUE(waitFor([] { return QDir(PrivateTempFolder::path()).entryList(QDir::Files).isEmpty(); }))
        << "the temporary file was left behind";
    EXPECT_TRUE(server.requests().first().startsWith("GET /cam.jpg HTTP/1.0\r\n"));

    // Update = 1: "Please wait 0 seconds for update", then the next download two
    // countdown ticks after the picture arrived. Timed from the server's side:
    // the picture left it just after the first accept, and a timer never fires
    // more than 5% early, however busy the machine is.
    ASSERT_TRUE(waitFor([&] { return status(v) == QStringLiteral("Please wait 0 seconds for update"); }));
    ASSERT_TRUE(waitFor([&] { return server.connectionCount() == 2; }));
    const QList<qint64> accepted = server.acceptTimes();
    EXPECT_GE(accepted[1] - accepted[0], 1900);
    EXPECT_LE(accepted[1] - accepted[0], 8000);
    delete v;
}

TEST_F(ViewerWindow, creationCopiesTheRowAndItsCommandStates)
{
    QPointer<TfrView> a =
        open({QStringLiteral("http://127.0.0.1:9/x.jpg"), 0, 0, QString(), QStringLiteral("cam.example")});
    EXPECT_FALSE(ui(a).SendICQ->isEnabled());
    EXPECT_FALSE(ui(a).SendEmail->isEnabled());
    EXPECT_TRUE(ui(a).Visit->isEnabled());
    QPointer<TfrView> b = open({QStringLiteral("http://127.0.0.1:9/x.jpg"), 7, QVariant(),
                                QStringLiteral("o@example.org"), QString(), QStringLiteral("Other")});
    EXPECT_TRUE(ui(b).SendICQ->isEnabled()); // no ICQ value at all is not "0"
    EXPECT_TRUE(ui(b).SendEmail->isEnabled());
    EXPECT_FALSE(ui(b).Visit->isEnabled());
    // Before any picture the empty 242 x 138 area decides the size, as any picture would.
    EXPECT_EQ(b->centralWidget()->size(), QSize(242, 138 + 17));
    delete a;
    delete b;
}

TEST_F(ViewerWindow, unsetAndGivenIntervalsCountDownFromTheirOwnLength)
{
    QPointer<TfrView> unset = open({server.url(QStringLiteral("/cam.jpg")), 0});
    QPointer<TfrView> seven =
        open({server.url(QStringLiteral("/cam.jpg")), 7, 0, QString(), QString(), QStringLiteral("Seven")});
    EXPECT_TRUE(waitFor([&] { return status(unset) == QStringLiteral("Please wait 14 seconds for update"); }));
    EXPECT_TRUE(waitFor([&] { return status(seven) == QStringLiteral("Please wait 6 seconds for update"); }));
    delete unset;
    delete seven;
}

TEST_F(ViewerWindow, stopUpdateDuringCountdownAndDuringDownload)
{
    QPointer<TfrView> v = open({});
    ASSERT_TRUE(waitFor([&] { return ui(v).Image1->hasPicture(); }));
    ui(v).Stopupdate->trigger();
    EXPECT_EQ(status(v), QStringLiteral("Update canceled"));
    EXPECT_FALSE(countdown(v)->isActive());
    EXPECT_FALSE(ui(v).Stopupdate->isEnabled());
    EXPECT_TRUE(ui(v).UpdateNow->isEnabled());

    server.setReply(TestHttpServer::Reply::silence());
    ui(v).UpdateNow->trigger();
    EXPECT_FALSE(ui(v).UpdateNow->isEnabled());
    ASSERT_TRUE(waitFor([&] { return server.connectionCount() == 2; }));
    ui(v).Stopupdate->trigger();
    ASSERT_TRUE(waitFor([&] { return status(v) == QStringLiteral("Connection aborted"); }));
    EXPECT_FALSE(ui(v).Stopupdate->isEnabled());
    EXPECT_TRUE(ui(v).UpdateNow->isEnabled());
    EXPECT_TRUE(ui(v).Image1->hasPicture()); // the old picture stays
    delete v;
}

TEST_F(ViewerWindow, updateNowBeforeTheFirstDownloadStartsOnlyOne)
{
    // A slow server: the picture comes a second after the request.
    server.setReply(TestHttpServer::Reply().then("HTTP/1.0 200 OK\r\n\r\n").then(picture, 1000));
    QPointer<TfrView> v = open({});
    ui(v).Stopupdate->trigger();
    ui(v).UpdateNow->trigger(); // within the first half second
    ASSERT_TRUE(waitFor([&] { return ui(v).Image1->hasPicture(); }));
    EXPECT_EQ(server.connectionCount(), 1);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    EXPECT_EQ(status(v), QStringLiteral("OK"));
    // The download's end, just after the picture, removes its file.
    EXPECT_TRUE(waitFor([] { return QDir(PrivateTempFolder::path()).entryList(QDir::Files).isEmpty(); }));
    delete v;
}

TEST_F(ViewerWindow, closingDuringDownloadWaitsForTheAbort)
{
    server.setReply(TestHttpServer::Reply::silence());
    QPointer<TfrView> v = open({});
    ASSERT_TRUE(waitFor([&] { return server.connectionCount() == 1; }));
    ASSERT_TRUE(http(v)->isRunning());
    ui(v).CloseWindow->trigger();
    EXPECT_FALSE(v.isNull()); // still there until the aborted download has ended
    ASSERT_TRUE(waitFor([&] { return v.isNull(); }));

    server.setReply(TestHttpServer::Reply::http(200, "OK", {}, picture));
    QPointer<TfrView> w = open({});
    ASSERT_TRUE(waitFor([&] { return ui(w).Image1->hasPicture(); }));
    w->close(); // counting down: gone at once
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.isNull());
}

TEST_F(ViewerWindow, failuresAndBrokenPicturesLeaveTheOldPicture)
{
    QPointer<TfrView> v = open({});
    ASSERT_TRUE(waitFor([&] { return ui(v).Image1->hasPicture(); }));
    const QImage first = ui(v).Image1->picture();

    server.setReply(TestHttpServer::Reply::http(200, "OK", {}, QByteArray("<html>not a picture</html>")));
    ui(v).UpdateNow->trigger();
    ASSERT_TRUE(waitFor([&] { return status(v).startsWith(QStringLiteral("Not a picture")); }));
    EXPECT_TRUE(countdown(v)->isActive()); // the countdown goes on
    EXPECT_EQ(ui(v).Image1->picture(), first);
    EXPECT_EQ(savedPicture(v), picture);

    server.setReply(TestHttpServer::Reply::http(404, "Not Found"));
    ui(v).UpdateNow->trigger();
    ASSERT_TRUE(waitFor(
        [&] { return !http(v)->isRunning() && ui(v).UpdateNow->isEnabled() && !ui(v).Stopupdate->isEnabled(); }));
    EXPECT_EQ(status(v), QStringLiteral("File not found"));
    EXPECT_FALSE(countdown(v)->isActive()); // resting until Update Now
    EXPECT_EQ(ui(v).Image1->picture(), first);
    EXPECT_TRUE(errors.isEmpty());
    delete v;
}

TEST_F(ViewerWindow, byteCountsAreShownInTurnAndNoneOutlivesTheTextAfterThem)
{
    // The picture in three pieces, each sent only once the count of the one
    // before is on the status line: a count that came too soon after another
    // waits for its turn, and the picture arrives only if it is shown then.
    const qsizetype third = picture.size() / 3;
    const auto count = [&](qsizetype bytes) {
        return QStringLiteral("%1 bytes of total %2 recieved").arg(bytes).arg(picture.size());
    };
    QPointer<TfrView> v;
    TestHttpServer::Reply reply;
    reply
        .then("HTTP/1.0 200 OK\r\nContent-Type: image/jpeg\r\nContent-Length: " + QByteArray::number(picture.size()) +
              "\r\n\r\n" + picture.left(third))
        .thenWhen([&] { return v && status(v) == count(third); }, picture.mid(third, third))
        .thenWhen([&] { return v && status(v) == count(2 * third); }, picture.mid(2 * third));
    server.setReply(reply);
    QStringList shown; // the texts of the status line, in turn, as often as they are looked at
    QTimer watch;
    watch.setInterval(2);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (v && (shown.isEmpty() || shown.last() != status(v)))
            shown << status(v);
    });
    v = open({});
    watch.start();
    ASSERT_TRUE(waitFor([&] { return ui(v).Image1->hasPicture(); }));
    EXPECT_EQ(savedPicture(v), picture);
    // The text after the picture stays until the countdown: no count still
    // waiting takes its place.
    ASSERT_TRUE(waitFor([&] { return status(v).startsWith(QStringLiteral("Please wait")); }));
    const qsizetype done = shown.indexOf(QStringLiteral("OK"));
    ASSERT_GE(done, 0) << shown.join(u'|').toStdString();
    for (qsizetype i = done + 1; i < shown.size(); ++i)
        EXPECT_FALSE(shown[i].endsWith(QLatin1String("recieved"))) << shown.join(u'|').toStdString();
    delete v;
}

TEST_F(ViewerWindow, serverTextsShowAsPlainTextWithoutControlCharacters)
{
    const struct
    {
        QByteArray reason;
        QString shown;
    } cases[] = {
        {"<b>x</b><img src=\"/local/file.jpg\">", QStringLiteral("<b>x</b><img src=\"/local/file.jpg\">")},
        {"<a href=\"http://elsewhere.example/\">Update</a>",
         QStringLiteral("<a href=\"http://elsewhere.example/\">Update</a>")},
        {"\x1b[31mred\x1b[0m\x07 alert", QStringLiteral("[31mred[0m alert")},
        {"&lt;tag&gt; &amp;", QStringLiteral("&lt;tag&gt; &amp;")},
    };
    for (const auto &c : cases) {
        server.setReply(TestHttpServer::Reply::http(500, c.reason));
        QPointer<TfrView> v = open({});
        ASSERT_TRUE(waitFor([&] { return ui(v).UpdateNow->isEnabled(); }));
        EXPECT_EQ(status(v), c.shown);
        EXPECT_EQ(ui(v).Status->textFormat(), Qt::PlainText);
        delete v;
    }
}

TEST_F(ViewerWindow, pictureIsDecodedOffTheWindowsThreadAndDroppedWhenTheWindowCloses)
{
    server.setReply(TestHttpServer::Reply::http(200, "OK", {}, jpeg(4096, 4096)));
    QPointer<TfrView> shown = open({});
    ASSERT_TRUE(waitFor([&] { return ui(shown).Image1->hasPicture(); }, 60000));
    EXPECT_EQ(ui(shown).Image1->picture().size(), QSize(4096, 4096));
    delete shown;

    // Closed while its picture is being decoded: the picture goes nowhere.
    QPointer<TfrView> v = open({});
    ASSERT_TRUE(waitFor([&] { return status(v) == QLatin1String("OK"); }, 60000));
    v->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(v.isNull());
    ASSERT_TRUE(PictureDecodeWorker::waitForIdle(60000));
    QCoreApplication::processEvents();
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(ViewerWindow, viewerDestroyedDuringADownloadLeavesNoTemporaryFile)
{
    server.setReply(TestHttpServer::Reply::silence());
    QPointer<TfrView> v = open({});
    ASSERT_TRUE(waitFor([&] { return http(v)->isRunning(); }));
    const QStringList during = QDir(PrivateTempFolder::path()).entryList(QDir::Files);
    ASSERT_EQ(during.size(), 1);
    delete v;
    EXPECT_FALSE(QFileInfo::exists(PrivateTempFolder::path() + u'/' + during.first()));
}

TEST_F(ViewerWindow, autosaveWritesTheDownloadedBytesUnderTheMask)
{
    const QString folder = dir.filePath(QStringLiteral("pictures"));
    QDir().mkpath(folder);
    multimedia([&](Registry::Key &r) {
        r.writeBool(QStringLiteral("AutoSave"), true);
        r.writeString(QStringLiteral("Directory"), folder + u'/');
        r.writeString(QStringLiteral("Mask"), QStringLiteral("Cam Name__DD_HH_MM_SS_MsMs"));
    });
    QPointer<TfrView> v = open({});
    ASSERT_TRUE(waitFor([&] { return ui(v).Image1->hasPicture(); }));
    const QStringList saved = QDir(folder).entryList(QDir::Files);
    ASSERT_EQ(saved.size(), 1);
    EXPECT_TRUE(saved.first().startsWith(QStringLiteral("Harbour- East-West__")));
    EXPECT_EQ(saved.first().count(u'_'), 2 + 4);
    QFile file(folder + u'/' + saved.first());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), picture);
    ui(v).Stopupdate->trigger();

    // A folder that cannot be made (a missing one is): a clear text, and the
    // cycle goes on. A path through a file fails for root too.
    QFile plain(dir.filePath(QStringLiteral("plain")));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    multimedia([&](Registry::Key &r) {
        r.writeString(QStringLiteral("Directory"), dir.filePath(QStringLiteral("plain/missing")));
    });
    ui(v).UpdateNow->trigger();
    ASSERT_TRUE(waitFor([&] { return status(v).startsWith(QStringLiteral("Autosave failed")); }));
    EXPECT_TRUE(countdown(v)->isActive());
    delete v;
}

TEST_F(ViewerWindow, aNameNoFileNameCanHoldStillViewsAndAutosavesUnderItsCutName)
{
    const QString folder = dir.filePath(QStringLiteral("pictures"));
    QDir().mkpath(folder);
    multimedia([&](Registry::Key &r) {
        r.writeBool(QStringLiteral("AutoSave"), true);
        r.writeString(QStringLiteral("Directory"), folder);
        r.writeString(QStringLiteral("Mask"), QStringLiteral("Cam Name__DD_HH_MM_SS_MsMs"));
    });
    const struct
    {
        QString name;
        QString savedStart;
    } cases[] = {
        {QString(1 << 20, u'n'), QString(200, u'n')},
        {QStringLiteral("Harbour") + QChar(u'\0') + QStringLiteral("Cam"), QStringLiteral("HarbourCam__")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.savedStart.left(20).toStdString());
        QElapsedTimer clock;
        clock.start();
        Row row;
        row.name = c.name;
        QPointer<TfrView> v = open(row);
        ASSERT_TRUE(waitFor([&] { return ui(v).Image1->hasPicture(); }));
        EXPECT_LT(clock.elapsed(), 8000);
        EXPECT_EQ(status(v), QStringLiteral("OK"));
        EXPECT_TRUE(errors.isEmpty()) << errors.value(0).left(300).toStdString();
        const QStringList saved = QDir(folder).entryList(QDir::Files);
        ASSERT_EQ(saved.size(), 1);
        EXPECT_TRUE(saved.first().startsWith(c.savedStart)) << saved.first().left(40).toStdString();
        EXPECT_LE(QFile::encodeName(saved.first()).size(), 255);
        QFile::remove(folder + u'/' + saved.first());
        delete v;
    }
}

TEST_F(ViewerWindow, zoomStaysInForceAcrossRefreshes)
{
    QPointer<TfrView> v = open({});
    ASSERT_TRUE(waitFor([&] { return ui(v).Image1->hasPicture(); }));
    ui(v).Stopupdate->trigger();

    ui(v).pc[int(ZoomMath::Step::pc10)]->trigger(); // 640 / 3.14, 480 / 3.14, truncated
    EXPECT_EQ(ui(v).Image1->size(), QSize(203, 152));
    // Narrower than 240: the window is 250 wide; 152 is high enough to decide the height.
    EXPECT_EQ(v->frameGeometry().width(), 250);
    EXPECT_EQ(v->centralWidget()->height(), 152 + 17);
    // Centred: as much room on the left as on the right.
    const int left = ui(v).Image1->x();
    EXPECT_LE(std::abs(left - (v->centralWidget()->width() - left - 203)), 1);

    ui(v).pc[int(ZoomMath::Step::pc50)]->trigger();
    EXPECT_EQ(ui(v).Image1->size(), QSize(457, 342));
    EXPECT_EQ(v->centralWidget()->size(), QSize(457, 342 + 17));
    ui(v).UpdateNow->trigger();
    ASSERT_TRUE(waitFor([&] { return server.connectionCount() == 2 && status(v) == QStringLiteral("OK"); }));
    // The new picture is drawn into the same area; 100% does not come back by itself.
    EXPECT_EQ(ui(v).Image1->size(), QSize(457, 342));
    EXPECT_TRUE(ui(v).pc[int(ZoomMath::Step::pc50)]->isChecked());
    EXPECT_FALSE(ui(v).pc[int(ZoomMath::Step::pc100)]->isChecked());
    delete v;
}

TEST_F(ViewerWindow, unknownMaskCannotCreateTheTemporaryFile)
{
    multimedia(
        [](Registry::Key &r) { r.writeString(QStringLiteral("Mask"), QStringLiteral("cam name__dd_hh_mm_ss")); });
    QPointer<TfrView> v = open({});
    ASSERT_TRUE(waitFor([&] { return !errors.isEmpty(); }));
    // The error names the mask as the cause, not what the file system makes
    // of a file without a name.
    EXPECT_EQ(errors.first(), QStringLiteral("Cannot create the picture file: the file-name mask "
                                             "\"cam name__dd_hh_mm_ss\" is none of the file-name masks; choose one in "
                                             "the preferences"));
    EXPECT_EQ(server.connectionCount(), 0);
    EXPECT_EQ(status(v), QStringLiteral("Connecting..."));
    EXPECT_FALSE(ui(v).UpdateNow->isEnabled());
    delete v;
}

TEST_F(ViewerWindow, twoViewersRefreshIndependently)
{
    TestHttpServer other;
    ASSERT_TRUE(other.listen());
    other.setReply(TestHttpServer::Reply::http(200, "OK", {}, jpeg(200, 100)));
    QPointer<TfrView> a = open({});
    QPointer<TfrView> b =
        open({other.url(QStringLiteral("/small.jpg")), 1, 0, QString(), QString(), QStringLiteral("Small")});
    ASSERT_TRUE(waitFor([&] { return ui(a).Image1->hasPicture() && ui(b).Image1->hasPicture(); }));
    ui(a).Stopupdate->trigger();
    ASSERT_TRUE(waitFor([&] { return other.connectionCount() == 2; }, 4000));
    EXPECT_EQ(server.connectionCount(), 1);
    // A small picture sits centred in a window of 250 x 200, frame included.
    EXPECT_EQ(b->frameGeometry().size(), QSize(250, 200));
    EXPECT_EQ(ui(b).Image1->size(), QSize(200, 100));
    const int left = ui(b).Image1->x();
    EXPECT_LE(std::abs(left - (b->centralWidget()->width() - left - 200)), 1);
    delete a;
    delete b;
}

} // namespace
