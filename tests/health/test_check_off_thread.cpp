// The check and its window keep the event loop turning: large bodies are
// decoded and hashed on the decoding thread, results are stored a batch at a
// time, Delete and Move of many rows are one change each, and a catalogue
// that cannot take the results is told once, in a banner, never in a box.
#include "CheckCommand.h"
#include "CheckWindowTest.h"
#include "ConfirmBox.h"
#include "ErrorBox.h"
#include "EventLoopGaps.h"
#include "HealthStore.h"
#include "JpegEncoder.h"
#include "MessageBanner.h"
#include "ScopedSeam.h"
#include "SqliteDatabase.h"
#include "TestHttpServer.h"
#include "TfrCheck.h"

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <QTextStream>

#include <memory>
#include <vector>

namespace {

// Counts every dialog (message boxes included) that is shown.
class DialogWatch final : public QObject
{
public:
    DialogWatch() { qApp->installEventFilter(this); }
    ~DialogWatch() override { qApp->removeEventFilter(this); }
    int shown = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && qobject_cast<QDialog *>(watched))
            ++shown;
        return false;
    }
};

// Counts the times a widget is shown.
class ShowCount final : public QObject
{
public:
    explicit ShowCount(QWidget *widget) { widget->installEventFilter(this); }
    int shown = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            ++shown;
        return false;
    }
};

class CheckOffThread : public CheckWindowTest
{
protected:
    // count camlets in World, spread over the servers in turn (each server
    // is a host of its own, with its own two places).
    void makeCamlets(int count, int hosts, const TestHttpServer::Reply &reply)
    {
        for (int i = 0; i < hosts; ++i) {
            servers.push_back(std::make_unique<TestHttpServer>());
            ASSERT_TRUE(servers.back()->listen());
            servers.back()->setReply(reply);
        }
        QDir().mkpath(dataFolder());
        CatalogSchema::create(dataFolder(), QStringLiteral("Glimdeck"));
        CatalogTable maker;
        maker.open(dataFolder(), QStringLiteral("Glimdeck"));
        std::vector<QVariantList> rows;
        for (int i = 0; i < count; ++i) {
            const QString url = servers[size_t(i % hosts)]->url(QStringLiteral("/%1.jpg").arg(i));
            rows.push_back({QStringLiteral("Cam %1").arg(i, 4, 10, QChar(u'0')), url, {}, 30, QStringLiteral("World")});
        }
        maker.insertRows(rows);
        maker.close();
        Registry().writeDefaults(); // as the first start does
        returningUser(QStringLiteral("World"));
    }

    TfrCheck *openCheck() { return openCheckWith(5000, 5000, 20000, 10); }
    bool finished(TfrCheck *check) { return in<QPushButton>(check, "bStart")->isEnabled(); }
    QAbstractItemModel *results(TfrCheck *check) { return in<QTableView>(check, "Results")->model(); }
    QStringList statuses(TfrCheck *check)
    {
        QStringList all;
        for (int row = 0; row < results(check)->rowCount(); ++row)
            all << results(check)->index(row, 1).data().toString();
        all.removeDuplicates();
        return all;
    }

    std::vector<std::unique_ptr<TestHttpServer>> servers;
    QStringList errors;
    ScopedSeam<ErrorBox::Handler> errorBox{&ErrorBox::setHandler, [this](const QString &text) { errors << text; }};
    DialogWatch dialogs;
};

QByteArray smallPicture()
{
    return JpegEncoder::encode(40, 30, {}, [](int, int y, JSAMPLE *p) { p[0] = p[1] = p[2] = JSAMPLE(y * 8); });
}

TEST_F(CheckOffThread, largeBodiesAreDecodedAndHashedAwayFromTheWindow)
{
    // 4096 x 3072 of noise: megabytes that take a decoder long to read even at 1/8.
    quint32 seed = 1;
    const QByteArray large = JpegEncoder::encode(4096, 3072, {}, [&seed](int, int, JSAMPLE *p) {
        seed = seed * 1664525u + 1013904223u;
        p[0] = JSAMPLE(seed >> 24);
        p[1] = JSAMPLE(seed >> 16);
        p[2] = JSAMPLE(seed >> 8);
    });
    // The servers stand for other machines: they send in pieces of their
    // own turns, so that copying megabytes into their sockets at once does
    // not count as a pause of the window's work.
    TestHttpServer::Reply reply;
    reply.then("HTTP/1.0 200 OK\r\nContent-Type: image/jpeg\r\nContent-Length: " + QByteArray::number(large.size()) +
               "\r\n\r\n");
    constexpr qsizetype Piece = 256 * 1024;
    for (qsizetype at = 0; at < large.size(); at += Piece)
        reply.then(large.mid(at, Piece), 1);
    makeCamlets(6, 3, reply);
    start();
    TfrCheck *check = openCheck();
    ASSERT_NE(check, nullptr);

    EventLoopGaps gaps;
    QTest::mouseClick(in<QPushButton>(check, "bStart"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished(check); }, 60000));
    EXPECT_LT(gaps.longestMs(), EventLoopGaps::bound(100)) << large.size() << " bytes a body";
    EXPECT_EQ(statuses(check), QStringList{QStringLiteral("ok")});
    EXPECT_EQ(results(check)->index(0, 3).data().toString(), QStringLiteral("4096 \u00d7 3072"));
    EXPECT_EQ(HealthStore::resultsIn(dataFolder()).size(), 6u);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

TEST_F(CheckOffThread, deleteAndMoveOfFiveHundredRowsAreOneChangeEach)
{
    makeCamlets(500, 8, TestHttpServer::Reply::http(200, "OK", {"Content-Type: image/jpeg"}, smallPicture()));
    start();
    TfrCheck *check = openCheck();
    ASSERT_NE(check, nullptr);
    // Of the whole catalogue, so that moved rows stay in the table for the delete.
    in<QRadioButton>(check, "rbWhole")->setChecked(true);
    QTest::mouseClick(in<QPushButton>(check, "bStart"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished(check); }, 60000));
    ASSERT_EQ(results(check)->rowCount(), 500);
    ASSERT_EQ(listed().size(), 500);
    ScopedSeam<ConfirmBox::Handler> confirm{&ConfirmBox::setHandler, [](const QString &) { return true; }};

    {
        EventLoopGaps gaps;
        in<QTableView>(check, "Results")->selectAll();
        in<QComboBox>(check, "cbMoveTo")->setCurrentText(QStringLiteral("Space"));
        QTest::mouseClick(in<QPushButton>(check, "bMove"), Qt::LeftButton);
        ASSERT_TRUE(gaps.measureUpToNow());
        EXPECT_LT(gaps.longestMs(), EventLoopGaps::bound(100));
    }
    EXPECT_EQ(CatalogFile::ids(dataFolder(), QStringLiteral("Space")).size(), 500u);
    EXPECT_TRUE(listed().isEmpty()) << "the World view still on show";
    EXPECT_EQ(shownCategory(), QStringLiteral("World"));

    {
        EventLoopGaps gaps;
        in<QTableView>(check, "Results")->selectAll();
        QTest::mouseClick(in<QPushButton>(check, "bDelete"), Qt::LeftButton);
        ASSERT_TRUE(gaps.measureUpToNow());
        EXPECT_LT(gaps.longestMs(), EventLoopGaps::bound(100));
    }
    EXPECT_EQ(CatalogFile::rowCount(dataFolder()), 0);
    EXPECT_EQ(results(check)->rowCount(), 0);
    EXPECT_TRUE(HealthStore::resultsIn(dataFolder()).empty()) << "the results went with their camlets";
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

TEST_F(CheckOffThread, aLockedCatalogueIsToldOnceAndTheResultsWaitForIt)
{
    // Slow answers: the check runs for a few batches.
    TestHttpServer::Reply slow;
    const QByteArray picture = smallPicture();
    slow.then("HTTP/1.0 200 OK\r\nContent-Type: image/jpeg\r\n\r\n", 250).then(picture);
    makeCamlets(24, 2, slow);
    start();
    TfrCheck *check = openCheck();
    ASSERT_NE(check, nullptr);
    auto *banner = in<MessageBanner>(check, "MessageBanner");
    ShowCount bannerShown(banner);

    EventLoopGaps gaps;
    QTest::mouseClick(in<QPushButton>(check, "bStart"), Qt::LeftButton);
    // Another program holds the catalogue from before the first result.
    auto other = std::make_unique<SqliteDatabase>(CatalogSchema::tableFile(dataFolder(), QStringLiteral("Glimdeck")),
                                                  SqliteDatabase::Mode::ReadWriteExisting);
    other->exec("BEGIN EXCLUSIVE");
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished(check); }, 60000));
    EXPECT_LT(gaps.longestMs(), EventLoopGaps::bound(100));
    EXPECT_EQ(results(check)->rowCount(), 24);
    EXPECT_TRUE(banner->isVisible());
    EXPECT_EQ(bannerShown.shown, 1) << "told once for every batch that failed";
    EXPECT_TRUE(banner->text().startsWith(QStringLiteral("The results cannot be kept in the catalogue for now (")))
        << banner->text().toStdString();
    EXPECT_EQ(dialogs.shown, 0);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();

    // Let go: the next batch stores every result, and the banner goes.
    other->exec("ROLLBACK");
    other.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !banner->isVisible(); }, 10000));
    EXPECT_EQ(HealthStore::resultsIn(dataFolder()).size(), 24u);
    EXPECT_EQ(CatalogFile::rowCount(dataFolder()), 24);
    EXPECT_EQ(model()->columnCount(), int(CamletListModel::ColumnCount) + 1) << "the list shows them";
    EXPECT_EQ(bannerShown.shown, 1);
    EXPECT_LT(gaps.longestMs(), EventLoopGaps::bound(100));
}

TEST_F(CheckOffThread, aStoreThatRefusesTheResultsIsToldOnceAndLosesNothingElse)
{
    makeCamlets(12, 2, TestHttpServer::Reply::http(200, "OK", {"Content-Type: image/jpeg"}, smallPicture()));
    start();
    TfrCheck *check = openCheck();
    ASSERT_NE(check, nullptr);
    QTest::mouseClick(in<QPushButton>(check, "bStart"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished(check); }, 60000));
    const auto before = HealthStore::resultsIn(dataFolder());
    ASSERT_EQ(before.size(), 12u);

    {
        // Writes to the results fail from now on, as on a full disk.
        SqliteDatabase other(CatalogSchema::tableFile(dataFolder(), QStringLiteral("Glimdeck")),
                             SqliteDatabase::Mode::ReadWriteExisting);
        other.exec("CREATE TRIGGER refuse_insert BEFORE INSERT ON CamletHealth"
                   " BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END;"
                   "CREATE TRIGGER refuse_update BEFORE UPDATE ON CamletHealth"
                   " BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END;");
    }
    auto *banner = in<MessageBanner>(check, "MessageBanner");
    ShowCount bannerShown(banner);
    // What the second check finds differs from what is stored: a result
    // that got through would show.
    for (const auto &server : servers)
        server->setReply(TestHttpServer::Reply::http(404, "Not Found"));
    QTest::mouseClick(in<QPushButton>(check, "bStart"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished(check); }, 60000));
    EXPECT_EQ(bannerShown.shown, 1);
    EXPECT_TRUE(banner->text().contains(QStringLiteral("database or disk is full"))) << banner->text().toStdString();
    EXPECT_EQ(dialogs.shown, 0);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    const auto after = HealthStore::resultsIn(dataFolder());
    ASSERT_EQ(after.size(), 12u);
    for (const auto &[id, stored] : before) {
        EXPECT_EQ(after.at(id).status, CamletHealth::Status::Ok) << id << ": the earlier result stays whole";
        EXPECT_EQ(after.at(id).checkedAt, stored.checkedAt) << id;
    }
    EXPECT_EQ(CatalogFile::rowCount(dataFolder()), 12);

    // The command line: every line on standard output, one message on
    // standard error besides the summary, and the catalogue's exit status.
    QString out, err;
    QTextStream outStream(&out), errStream(&err);
    CamletChecker::Options options;
    options.retryPauseMs = 10;
    const int status = CheckCommand::run(dataFolder(), QStringLiteral("World"), options, outStream, errStream);
    EXPECT_EQ(status, CheckCommand::CatalogFailed);
    EXPECT_EQ(out.count(u'\n'), 12);
    const QStringList errLines = err.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(errLines.size(), 2) << err.toStdString();
    EXPECT_TRUE(errLines[0].startsWith(QStringLiteral("12 camlets checked in "))) << err.toStdString();
    EXPECT_TRUE(errLines[1].startsWith(QStringLiteral("glimmerscope: the results could not be kept: ")))
        << err.toStdString();
    EXPECT_TRUE(errLines[1].contains(QStringLiteral("database or disk is full"))) << err.toStdString();
}

} // namespace
