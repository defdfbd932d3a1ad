#include "PictureArea.h"
#include "PictureFetch.h"
#include "StatusLabel.h"
#include "ViewerTest.h"

#include <QDir>
#include <QFontMetrics>
#include <QLabel>
#include <QTest>
#include <QTimer>

#include <limits>

namespace {

using Reply = TestHttpServer::Reply;

// Viewers through outages: a server that fails, stops and comes back, and
// pictures that change or do not.
class ViewerOutages : public ViewerTest
{
protected:
    void SetUp() override
    {
        ViewerTest::SetUp();
        server.setReply(Reply::http(200, "OK", {}, first));
    }

    QPointer<TfrView> open(qint64 update = 60, const QString &name = QStringLiteral("Harbour"),
                           const QString &path = QStringLiteral("/cam.jpg"))
    {
        return openViewer({name, server.url(path), QString(), update, QStringLiteral("World"), QStringLiteral("Europe"),
                           QString(), false, QString(), QString(), 0});
    }
    void keepTrying(bool on)
    {
        Registry store(settings);
        store.openKey(QString::fromLatin1(SettingsKeys::Options), true).writeBool(QStringLiteral("KeepTrying"), on);
    }
    // The server's answers in turn; the last one again for every later request.
    void serve(QList<Reply> replies)
    {
        server.setScript([replies, next = 0](const QByteArray &) mutable {
            return replies.at(qMin(next++, int(replies.size()) - 1));
        });
    }
    static Reply picture(const QByteArray &bytes) { return Reply::http(200, "OK", {}, bytes); }
    static Reply unavailable() { return Reply::http(503, "Service Unavailable"); }

    static bool waitFor(const std::function<bool()> &condition, int ms = 20000)
    {
        return QTest::qWaitFor(condition, ms);
    }
    template <class T> static T *child(TfrView *v, const char *name)
    {
        T *found = v->findChild<T *>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    static QString status(TfrView *v) { return child<QLabel>(v, "Status")->text(); }
    static QLabel *ageLabel(TfrView *v) { return child<QLabel>(v, "PictureAge"); }
    // The age as the status line shows it in full.
    static QString age(TfrView *v) { return ageLabel(v)->toolTip(); }
    static bool counting(TfrView *v) { return child<QTimer>(v, "Timer")->isActive(); }
    static bool downloading(TfrView *v) { return child<PictureFetch>(v, "Http")->isRunning(); }
    static void trigger(TfrView *v, const char *action) { triggerViewerAction(v, action); }
    bool showsPicture(TfrView *v) { return child<PictureArea>(v, "Image1")->hasPicture(); }

    const QByteArray first = jpeg(320, 240, QColor(30, 120, 200));
    const QByteArray second = jpeg(320, 240, QColor(200, 60, 20));
};

TEST_F(ViewerOutages, keepTryingWaitsTwoThenFourSecondsAndASuccessReturnsToTheInterval)
{
    keepTrying(true);
    serve({picture(first), unavailable(), unavailable(), picture(first)});
    QPointer<TfrView> v = open(60);
    ASSERT_TRUE(waitFor([&] { return age(v) == QStringLiteral("new 0 s ago"); }));

    trigger(v, "UpdateNow");
    // The failure's own text stays; the wait counts down behind it.
    ASSERT_TRUE(waitFor([&] { return status(v) == QStringLiteral("Service Unavailable (next try in 2 s)"); }));
    EXPECT_TRUE(counting(v));
    EXPECT_TRUE(viewerAction(v, "Stopupdate")->isEnabled()) << "the retrying can be stopped";
    EXPECT_TRUE(viewerAction(v, "UpdateNow")->isEnabled());
    EXPECT_TRUE(age(v).startsWith(QStringLiteral("last picture "))) << age(v).toStdString();
    ASSERT_TRUE(waitFor([&] { return status(v) == QStringLiteral("Service Unavailable (next try in 1 s)"); }));

    ASSERT_TRUE(waitFor([&] { return server.connectionCount() == 3; }));
    ASSERT_TRUE(waitFor([&] { return status(v) == QStringLiteral("Service Unavailable (next try in 4 s)"); }));
    ASSERT_TRUE(waitFor([&] { return server.connectionCount() == 4; }));
    // The same bytes as before the outage, and back to the camlet's interval.
    ASSERT_TRUE(waitFor([&] { return status(v) == QStringLiteral("Please wait 59 seconds for update"); }));
    EXPECT_TRUE(age(v).startsWith(QStringLiteral("unchanged "))) << age(v).toStdString();

    // Timed from the server's side: a timer never fires more than 5% early.
    const QList<qint64> accepted = server.acceptTimes();
    EXPECT_GE(accepted[2] - accepted[1], 1900);
    EXPECT_LE(accepted[2] - accepted[1], 9000);
    EXPECT_GE(accepted[3] - accepted[2], 3800);
    EXPECT_LE(accepted[3] - accepted[2], 12000);
    delete v;
}

TEST_F(ViewerOutages, aServerThatStopsIsTriedAgainUntilItComesBack)
{
    keepTrying(true);
    QPointer<TfrView> v = open(60);
    ASSERT_TRUE(waitFor([&] { return showsPicture(v); }));

    server.stop();
    trigger(v, "UpdateNow");
    ASSERT_TRUE(waitFor([&] { return status(v) == QStringLiteral("Connection refused (next try in 2 s)"); }));
    // The second refusal came from a try of its own.
    ASSERT_TRUE(waitFor([&] { return status(v) == QStringLiteral("Connection refused (next try in 4 s)"); }));
    EXPECT_TRUE(age(v).startsWith(QStringLiteral("last picture "))) << age(v).toStdString();
    EXPECT_EQ(server.connectionCount(), 1);

    server.setReply(picture(second));
    ASSERT_TRUE(server.resume());
    ASSERT_TRUE(waitFor([&] { return server.connectionCount() == 2; }));
    ASSERT_TRUE(waitFor([&] { return age(v) == QStringLiteral("new 0 s ago"); }));
    EXPECT_EQ(savedPicture(v), second);
    EXPECT_TRUE(counting(v));
    delete v;
}

TEST_F(ViewerOutages, withoutKeepTryingAFailureRestsUntilUpdateNow)
{
    // The settings file holds no such value: a file from before it.
    serve({picture(first), unavailable(), picture(first)});
    QPointer<TfrView> v = open(60);
    ASSERT_TRUE(waitFor([&] { return showsPicture(v); }));
    trigger(v, "UpdateNow");
    ASSERT_TRUE(waitFor([&] { return !downloading(v) && !viewerAction(v, "Stopupdate")->isEnabled(); }));
    EXPECT_EQ(status(v), QStringLiteral("Service Unavailable"));
    EXPECT_FALSE(counting(v));
    EXPECT_TRUE(age(v).startsWith(QStringLiteral("last picture "))) << age(v).toStdString();

    trigger(v, "UpdateNow");
    ASSERT_TRUE(waitFor([&] { return age(v).startsWith(QStringLiteral("unchanged ")); }));
    EXPECT_EQ(server.connectionCount(), 3) << "nothing asked between the failure and Update Now";
    delete v;
}

TEST_F(ViewerOutages, aRefusedPasswordIsNeverTriedAgain)
{
    keepTrying(true);
    for (const auto &[code, reason] : {std::pair{401, "Unauthorized"}, {403, "Forbidden"}}) {
        const int before = server.connectionCount();
        server.setReply(Reply::http(code, reason));
        QPointer<TfrView> v = open(60, QString::fromLatin1(reason));
        ASSERT_TRUE(waitFor([&] { return !downloading(v) && !viewerAction(v, "Stopupdate")->isEnabled(); })) << code;
        EXPECT_EQ(status(v), QString::fromLatin1(reason));
        EXPECT_FALSE(counting(v)) << code;
        EXPECT_EQ(server.connectionCount(), before + 1);
        delete v;
    }
}

TEST_F(ViewerOutages, updateNowDuringTheWaitStartsAtOnceAndTheWaitGrows)
{
    keepTrying(true);
    server.setReply(unavailable());
    QPointer<TfrView> v = open(60);
    ASSERT_TRUE(waitFor([&] { return status(v) == QStringLiteral("Service Unavailable (next try in 2 s)"); }));
    EXPECT_FALSE(showsPicture(v));
    EXPECT_EQ(age(v), QString()) << "no picture, no age";
    trigger(v, "UpdateNow");
    EXPECT_TRUE(downloading(v));
    EXPECT_FALSE(counting(v));
    ASSERT_TRUE(waitFor([&] { return status(v) == QStringLiteral("Service Unavailable (next try in 4 s)"); }));
    EXPECT_EQ(server.connectionCount(), 2);

    // Stop ends the retrying; the next failure starts again from 2 s.
    trigger(v, "Stopupdate");
    EXPECT_FALSE(counting(v));
    EXPECT_EQ(status(v), QStringLiteral("Update canceled"));
    trigger(v, "UpdateNow");
    ASSERT_TRUE(waitFor([&] { return status(v) == QStringLiteral("Service Unavailable (next try in 2 s)"); }));
    delete v;
}

// What autosave keeps of the pictures first, first, second, by what the
// settings file says about changed pictures.
struct SavedCase
{
    const char *what;
    std::optional<bool> changedOnly; // none: a file from before the setting
    int savedAfterTheSameTwice;
};

class SavingChanged : public ViewerOutages, public testing::WithParamInterface<SavedCase>
{
};

TEST_P(SavingChanged, theSamePictureTwiceIsUnchanged)
{
    const SavedCase &c = GetParam();
    const QString folder = dir.filePath(QStringLiteral("pictures"));
    QDir().mkpath(folder);
    multimedia([&](Registry::Key &r) {
        r.writeBool(QStringLiteral("Autosave"), true);
        r.writeString(QStringLiteral("Directory"), folder);
        // Milliseconds in the name: two pictures of one second keep two names.
        r.writeString(QStringLiteral("Mask"), QStringLiteral("Cam Name__DD_HH_MM_SS_MsMs"));
        if (c.changedOnly)
            r.writeBool(QStringLiteral("SaveChangedOnly"), *c.changedOnly);
    });
    serve({picture(first), picture(first), picture(second)});
    auto saved = [&] { return QDir(folder).entryList(QDir::Files).size(); };
    QPointer<TfrView> v = open(60);
    ASSERT_TRUE(waitFor([&] { return age(v) == QStringLiteral("new 0 s ago"); }));
    EXPECT_EQ(saved(), 1);

    trigger(v, "UpdateNow");
    ASSERT_TRUE(waitFor([&] { return age(v).startsWith(QStringLiteral("unchanged ")); }));
    EXPECT_EQ(saved(), c.savedAfterTheSameTwice) << c.what;
    EXPECT_EQ(status(v), QStringLiteral("OK"));

    trigger(v, "UpdateNow");
    ASSERT_TRUE(waitFor([&] { return server.connectionCount() == 3 && age(v).startsWith(QStringLiteral("new ")); }));
    EXPECT_EQ(saved(), c.savedAfterTheSameTwice + 1) << c.what;
    EXPECT_EQ(savedPicture(v), second);
    delete v;
}

INSTANTIATE_TEST_SUITE_P(ViewerOutages, SavingChanged,
                         testing::Values(SavedCase{"changed only", true, 1}, SavedCase{"every picture", false, 2},
                                         SavedCase{"a file from before the setting", std::nullopt, 2}));

TEST_F(ViewerOutages, theOldestOwnPicturesGoWhenTheFolderIsBounded)
{
    const QString folder = dir.filePath(QStringLiteral("pictures"));
    QDir().mkpath(folder);
    auto make = [&](const QString &name, int bytes) {
        QFile file(folder + u'/' + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(bytes, 'x'));
        file.flush(); // a later flush would set the time anew
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addDays(-3), QFileDevice::FileModificationTime));
    };
    make(QStringLiteral("Harbour__1_2_3_4.jpg"), 900'000);
    make(QStringLiteral("Harbour__1_2_3_5.jpg"), 900'000);
    make(QStringLiteral("my own.jpg"), 5'000'000);
    multimedia([&](Registry::Key &r) {
        r.writeBool(QStringLiteral("Autosave"), true);
        r.writeString(QStringLiteral("Directory"), folder);
        r.writeBool(QStringLiteral("LimitFolder"), true);
        r.writeString(QStringLiteral("KeepDays"), QString());
        r.writeString(QStringLiteral("KeepMegabytes"), QStringLiteral("1"));
    });
    QPointer<TfrView> v = open(60);
    ASSERT_TRUE(waitFor([&] { return showsPicture(v); }));
    // The folder is gone through on a worker thread, after the picture is shown.
    ASSERT_TRUE(waitFor([&] { return !QFile::exists(folder + QStringLiteral("/Harbour__1_2_3_4.jpg")); }));
    const QStringList left = QDir(folder).entryList(QDir::Files);
    ASSERT_EQ(left.size(), 3) << left.join(u' ').toStdString();
    EXPECT_TRUE(left.contains(QStringLiteral("Harbour__1_2_3_5.jpg")));
    EXPECT_TRUE(left.contains(QStringLiteral("my own.jpg")));
    EXPECT_FALSE(left.contains(QStringLiteral("Harbour__1_2_3_4.jpg"))) << "the oldest went";
    EXPECT_EQ(status(v), QStringLiteral("OK"));
    delete v;
}

TEST_F(ViewerOutages, aChangedIntervalReachesTheOpenViewerFromItsNextCycle)
{
    QPointer<TfrView> v = open(1);
    ASSERT_TRUE(waitFor([&] { return status(v) == QStringLiteral("Please wait 0 seconds for update"); }));
    const qint64 id = table.currentId();
    ASSERT_TRUE(table.moveToId(id));
    table.edit();
    table.setFieldValue(QStringLiteral("Update"), 4);
    table.post();
    ASSERT_TRUE(waitFor([&] { return server.connectionCount() == 2; }));
    ASSERT_TRUE(waitFor([&] { return status(v) == QStringLiteral("Please wait 3 seconds for update"); }));
    delete v;
}

TEST_F(ViewerOutages, intervalsBeyondTheRangeCountDownLikeNoInterval)
{
    QList<QPointer<TfrView>> viewers;
    for (const qint64 update : {qint64(2147483648), qint64(-5), std::numeric_limits<qint64>::max(), qint64(0)})
        viewers << open(update, QString::number(update));
    for (const QPointer<TfrView> &v : viewers) {
        EXPECT_TRUE(waitFor([&] { return status(v) == QStringLiteral("Please wait 14 seconds for update"); }))
            << v->camName().toStdString() << ": " << status(v).toStdString();
    }
    for (const QPointer<TfrView> &v : viewers)
        delete v.data();
}

TEST_F(ViewerOutages, theAgeNeverCoversTheStatusText)
{
    keepTrying(true);
    // A small picture keeps the viewer at its smallest, 250 x 200.
    const QByteArray smallPicture = jpeg(120, 90), largePicture = jpeg(640, 480);
    server.setScript([&, smallServed = 0](const QByteArray &request) mutable {
        if (!request.startsWith("GET /small"))
            return picture(largePicture);
        return smallServed++ == 0 ? picture(smallPicture) : unavailable();
    });
    QPointer<TfrView> small = open(15, QStringLiteral("Small"), QStringLiteral("/small.jpg"));
    QPointer<TfrView> large = open(15, QStringLiteral("Large"));
    ASSERT_TRUE(waitFor([&] { return showsPicture(small) && showsPicture(large); }));

    auto expectApart = [](TfrView *v) {
        const QLabel *status = v->findChild<QLabel *>(QStringLiteral("Status"));
        const QLabel *shown = ageLabel(v);
        const int statusEnd = status->x() + QFontMetrics(status->font()).horizontalAdvance(status->text());
        if (shown->isVisible()) {
            EXPECT_LE(statusEnd, status->geometry().right() + 1) << "status cut: " << status->text().toStdString();
            EXPECT_GT(shown->x(), statusEnd) << status->text().toStdString() << " | " << shown->text().toStdString();
            EXPECT_LE(shown->geometry().right(), v->centralWidget()->width());
            EXPECT_EQ(shown->y(), status->y());
            EXPECT_EQ(shown->font(), v->font()) << "the window's own font";
        }
    };
    // "OK", then the countdown's texts.
    for (const char *text : {"Please wait 14 seconds for update", "Please wait 13 seconds for update"}) {
        ASSERT_TRUE(waitFor([&] { return status(small) == QLatin1String(text); }));
        expectApart(small);
        ASSERT_TRUE(waitFor([&] { return status(large) == QLatin1String(text); }));
        expectApart(large);
        // Room enough: the whole age, at the right end.
        EXPECT_EQ(ageLabel(large)->text(), age(large));
        EXPECT_TRUE(age(large).startsWith(QStringLiteral("new "))) << age(large).toStdString();
    }
    trigger(small, "UpdateNow");
    ASSERT_TRUE(waitFor([&] { return status(small).startsWith(QStringLiteral("Service Unavailable (next try")); }));
    expectApart(small);
    EXPECT_LE(small->width(), 250);
    delete small;
    delete large;
}

// A failure text longer than the line is cut with an ellipsis; the countdown
// behind it never is, and the whole text is the line's tool tip.
TEST_F(ViewerOutages, aLongFailureTextIsCutBeforeItsCountdown)
{
    keepTrying(true);
    const QByteArray reason = "Service Unavailable: the camera is being serviced by the municipal works department";
    serve({picture(first), Reply::http(503, reason)});
    QPointer<TfrView> v = open(60);
    ASSERT_TRUE(waitFor([&] { return showsPicture(v); }));
    trigger(v, "UpdateNow");
    ASSERT_TRUE(waitFor([&] { return status(v).endsWith(QStringLiteral(" (next try in 2 s)")); }));
    const auto *line = child<StatusLabel>(v, "Status");
    EXPECT_EQ(line->text(), QString::fromLatin1(reason) + QStringLiteral(" (next try in 2 s)"));
    const QString shown = line->shownText();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("\u2026 (next try in 2 s)"))) << shown.toStdString();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Service"))) << shown.toStdString();
    EXPECT_LE(QFontMetrics(line->font()).horizontalAdvance(shown), line->contentsRect().width());
    EXPECT_EQ(line->toolTip(), line->text());
    delete v;
}

} // namespace
