#include "CheckCatalog.h"
#include "CheckWindowTest.h"
#include "ConfirmBox.h"
#include "ErrorBox.h"
#include "HealthStore.h"
#include "HelpSystem.h"
#include "JpegEncoder.h"
#include "ScopedSeam.h"
#include "TestHttpServer.h"
#include "TfrCheck.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>

inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList &list, std::ostream *os)
{
    *os << '[' << list.join(QStringLiteral("|")).toStdString() << ']';
}

namespace {

class CheckWindow : public CheckWindowTest
{
protected:
    void SetUp() override
    {
        CheckWindowTest::SetUp();
        ASSERT_TRUE(server.listen());
        const QByteArray picture =
            JpegEncoder::encode(40, 30, {}, [](int, int y, JSAMPLE *p) { p[0] = p[1] = p[2] = JSAMPLE(y * 8); });
        server.setScript([picture](const QByteArray &request) {
            if (request.startsWith("GET /harbour.jpg ") || request.startsWith("GET /moon.jpg "))
                return TestHttpServer::Reply::http(200, "OK", {"Content-Type: image/jpeg"}, picture);
            return TestHttpServer::Reply::http(404, "Not Found");
        });
        makeCheckCatalog(dataFolder(), {{QStringLiteral("Harbour"), server.url(QStringLiteral("/harbour.jpg"))},
                                        {QStringLiteral("Gone"), server.url(QStringLiteral("/gone.jpg"))}});
        catalogFile().setField(QStringLiteral("Gone"), CamletRecord::Category, QStringLiteral("World"));
        Registry().writeDefaults(); // as the first start does
        returningUser(QStringLiteral("World"));
    }

    TfrCheck *openCheck() { return openCheckWith(2000, 2000, 4000, 10); }

    // The names the results table shows, in its order.
    QStringList shownResults(TfrCheck *check)
    {
        auto *table = in<QTableView>(check, "Results");
        QStringList names;
        for (int row = 0; row < table->model()->rowCount(); ++row)
            names << table->model()->index(row, 0).data().toString();
        return names;
    }

    void selectResult(TfrCheck *check, const QString &name)
    {
        auto *table = in<QTableView>(check, "Results");
        const int row = shownResults(check).indexOf(name);
        ASSERT_GE(row, 0) << name.toStdString();
        table->selectionModel()->clear();
        table->selectRow(row);
    }

    TestHttpServer server;
    QStringList errors;
    ScopedSeam<ErrorBox::Handler> errorBox{&ErrorBox::setHandler, [this](const QString &text) { errors << text; }};
};

TEST_F(CheckWindow, aCheckListsItsResultsTheListShowsThemAndFailuresCanBeDeletedOrMoved)
{
    start();
    ASSERT_EQ(listed(), (QStringList{QStringLiteral("Gone"), QStringLiteral("Harbour")}));
    EXPECT_EQ(model()->columnCount(), int(CamletListModel::ColumnCount)); // nothing checked yet
    EXPECT_EQ(action("CheckCamlets")->text(), QStringLiteral("Chec&k Camlets..."));
    EXPECT_EQ(action("CheckCamlets")->shortcut(), QKeySequence(QStringLiteral("Ctrl+K")));

    TfrCheck *check = openCheck();
    ASSERT_NE(check, nullptr);
    EXPECT_TRUE(check->isVisible());
    EXPECT_FALSE(check->isModal());
    EXPECT_EQ(check->windowTitle(), QStringLiteral("Check Camlets"));
    EXPECT_EQ(in<QRadioButton>(check, "rbCategory")->text(), QStringLiteral("This category (World)"));

    QTest::mouseClick(in<QPushButton>(check, "bStart"), Qt::LeftButton);
    EXPECT_EQ(in<QPushButton>(check, "bCancel")->text(), QStringLiteral("Cancel"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return in<QPushButton>(check, "bStart")->isEnabled(); }, 30000));
    EXPECT_EQ(in<QPushButton>(check, "bCancel")->text(), QStringLiteral("Close"));
    EXPECT_EQ(in<QProgressBar>(check, "Progress")->value(), 2);
    // The end counts the statuses as the command line does.
    EXPECT_TRUE(in<QLabel>(check, "lProgress")->text().startsWith(QStringLiteral("2 camlets checked in ")));
    EXPECT_TRUE(in<QLabel>(check, "lProgress")->text().endsWith(QStringLiteral(" s: 1 ok, 1 http-error")))
        << in<QLabel>(check, "lProgress")->text().toStdString();
    EXPECT_EQ(shownResults(check), (QStringList{QStringLiteral("Gone"), QStringLiteral("Harbour")}));
    auto *results = in<QTableView>(check, "Results")->model();
    EXPECT_EQ(results->index(1, 1).data().toString(), QStringLiteral("ok"));
    EXPECT_EQ(results->index(1, 3).data().toString(), QStringLiteral("40 \u00d7 30"));
    EXPECT_EQ(results->index(0, 1).data().toString(), QStringLiteral("http-error"));
    EXPECT_EQ(results->index(0, 5).data().toString(), QStringLiteral("404 Not Found"));

    // The list shows the last result in a column of its own.
    ASSERT_EQ(model()->columnCount(), int(CamletListModel::ColumnCount) + 1);
    const int harbour = listed().indexOf(QStringLiteral("Harbour"));
    EXPECT_EQ(model()->index(harbour, CamletListModel::CheckColumn).data().toString(), QStringLiteral("\u2714"));
    EXPECT_TRUE(model()
                    ->index(harbour, CamletListModel::CheckColumn)
                    .data(Qt::ToolTipRole)
                    .toString()
                    .contains(QStringLiteral("ok, checked ")));
    EXPECT_LE(grid()->columnWidth(CamletListModel::CheckColumn), 30); // narrow

    // Sorted by status, then only the failures.
    in<QTableView>(check, "Results")->sortByColumn(1, Qt::DescendingOrder);
    EXPECT_EQ(shownResults(check), (QStringList{QStringLiteral("Harbour"), QStringLiteral("Gone")}));
    in<QCheckBox>(check, "cbFailedOnly")->setChecked(true);
    EXPECT_EQ(shownResults(check), QStringList{QStringLiteral("Gone")});

    QStringList asked;
    ScopedSeam<ConfirmBox::Handler> confirm{&ConfirmBox::setHandler, [&](const QString &text) {
                                                asked << text;
                                                return true;
                                            }};
    selectResult(check, QStringLiteral("Gone"));
    QTest::mouseClick(in<QPushButton>(check, "bDelete"), Qt::LeftButton);
    EXPECT_EQ(asked, QStringList{QStringLiteral("Delete 1 camlet from the catalogue?")});
    EXPECT_FALSE(catalogFile().contains(QStringLiteral("Gone")));
    EXPECT_EQ(listed(), QStringList{QStringLiteral("Harbour")});
    EXPECT_TRUE(shownResults(check).isEmpty());
    EXPECT_EQ(HealthStore::resultsIn(dataFolder()).size(), 1u); // the deleted camlet's result went with it

    in<QCheckBox>(check, "cbFailedOnly")->setChecked(false);
    selectResult(check, QStringLiteral("Harbour"));
    in<QComboBox>(check, "cbMoveTo")->setCurrentText(QStringLiteral("Space"));
    QTest::mouseClick(in<QPushButton>(check, "bMove"), Qt::LeftButton);
    EXPECT_EQ(stored(QStringLiteral("Harbour")).value(CamletRecord::Category), QStringLiteral("Space"));
    EXPECT_TRUE(listed().isEmpty()); // the World view still on show
    EXPECT_EQ(shownCategory(), QStringLiteral("World"));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

// A name from the catalogue and a reason phrase from the server, with
// control characters, a right-to-left override and tags: shown as
// DisplayText renders them, never as they came.
TEST_F(CheckWindow, namesAndServerTextsAreShownAsDisplayTextRendersThem)
{
    catalogFile().setField(QStringLiteral("Gone"), CamletRecord::Name,
                           QStringLiteral("Go\u202Ene\x07 <b>cam</b>\r\nnight"));
    server.setScript(
        [](const QByteArray &) { return TestHttpServer::Reply::http(404, "Not\x1B[31m <i>Found</i>\tat all"); });
    start();
    TfrCheck *check = openCheck();
    ASSERT_NE(check, nullptr);
    QTest::mouseClick(in<QPushButton>(check, "bStart"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return in<QPushButton>(check, "bStart")->isEnabled(); }, 30000));
    auto *results = in<QTableView>(check, "Results")->model();
    const int gone = int(shownResults(check).indexOf(QStringLiteral("Gone <b>cam</b> night")));
    ASSERT_GE(gone, 0) << shownResults(check).join(u'|').toStdString();
    EXPECT_EQ(results->index(gone, 5).data().toString(), QStringLiteral("404 Not[31m <i>Found</i> at all"));
}

// A server's reason of megabytes, kept with a result, took seconds to lay out
// as the list's tip whenever the mouse rested on its mark.
TEST_F(CheckWindow, theListsTipCutsAHugeDetailAsEveryStoredTextIsCut)
{
    {
        HealthStore store(dataFolder());
        const std::vector<CamletHealth::Camlet> camlets = store.camlets();
        ASSERT_FALSE(camlets.empty());
        CamletHealth::Result result;
        result.camlet = camlets.front();
        result.status = CamletHealth::Status::HttpError;
        result.detail = QStringLiteral("500 <b>") + QString(5'000'000, u'x') + QStringLiteral("the end");
        result.checkedAt = QDateTime::currentDateTime();
        store.save(result);
    }
    start();
    QElapsedTimer clock;
    clock.start();
    int marked = -1;
    for (int i = 0; i < model()->rowCount(); ++i) {
        if (!model()->index(i, CamletListModel::CheckColumn).data(Qt::ToolTipRole).toString().isEmpty())
            marked = i;
    }
    ASSERT_GE(marked, 0);
    const QString tip = model()->index(marked, CamletListModel::CheckColumn).data(Qt::ToolTipRole).toString();
    EXPECT_LT(tip.size(), 2000);
    EXPECT_TRUE(tip.contains(QStringLiteral("500 &lt;b&gt;xxxx"))) << tip.left(200).toStdString();
    EXPECT_FALSE(tip.contains(QStringLiteral("the end")));
    EXPECT_LT(clock.elapsed(), 1000);
}

TEST_F(CheckWindow, aDoubleClickOpensTheCamletsViewerAndCancelStopsACheck)
{
    start();
    TfrCheck *check = openCheck();
    ASSERT_NE(check, nullptr);
    in<QRadioButton>(check, "rbWhole")->setChecked(true);
    QTest::mouseClick(in<QPushButton>(check, "bStart"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return in<QPushButton>(check, "bStart")->isEnabled(); }, 30000));

    auto *table = in<QTableView>(check, "Results");
    const int row = shownResults(check).indexOf(QStringLiteral("Harbour"));
    ASSERT_GE(row, 0);
    const QRect cell = table->visualRect(table->model()->index(row, 0));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    const auto viewerShown = [] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w->isVisible() && w->windowTitle() == QLatin1String("Harbour"))
                return true;
        }
        return false;
    };
    EXPECT_TRUE(QTest::qWaitFor(viewerShown, 10000));

    // A silent server holds the check until Cancel ends it.
    server.setReply(TestHttpServer::Reply::silence());
    const int before = server.connectionCount();
    QTest::mouseClick(in<QPushButton>(check, "bStart"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.connectionCount() >= before + 2; }, 10000));
    QTest::mouseClick(in<QPushButton>(check, "bCancel"), Qt::LeftButton);
    EXPECT_TRUE(in<QPushButton>(check, "bStart")->isEnabled());
    EXPECT_EQ(in<QPushButton>(check, "bCancel")->text(), QStringLiteral("Close"));
    EXPECT_TRUE(in<QLabel>(check, "lProgress")->text().endsWith(QStringLiteral("Cancelled")));
    QTest::mouseClick(in<QPushButton>(check, "bCancel"), Qt::LeftButton);
    EXPECT_FALSE(check->isVisible());
}

// The window as someone who keeps it open uses it: it follows the category
// on show, checks the whole catalogue with a category column, keeps moved
// rows where they still belong and opens its help.
TEST_F(CheckWindow, anOpenWindowFollowsTheCategoryOnShowAndTheWholeCatalogueShowsCategories)
{
    const QByteArray page = "<!DOCTYPE html><html><body>Camera offline</body></html>";
    const QByteArray picture = JpegEncoder::encode(40, 30, {}, [](int, int, JSAMPLE *p) { p[0] = p[1] = p[2] = 90; });
    server.setScript([=](const QByteArray &request) {
        if (request.startsWith("GET /harbour.jpg "))
            return TestHttpServer::Reply::http(200, "OK", {"Content-Type: image/jpeg"}, picture);
        return TestHttpServer::Reply::http(200, "OK", {"Content-Type: text/html"}, page);
    });
    QList<int> help;
    ScopedSeam<HelpSystem::Handler> helpViewer{&HelpSystem::setHandler,
                                               [&](const QString &, int context) { help << context; }};
    start();
    TfrCheck *check = openCheck();
    ASSERT_NE(check, nullptr);
    EXPECT_EQ(in<QRadioButton>(check, "rbCategory")->text(), QStringLiteral("This category (World)"));
    // Ctrl+K with the window open and another category on show.
    categoryButton("bSpace")->click();
    triggerAction("CheckCamlets");
    EXPECT_TRUE(check->isVisible());
    EXPECT_EQ(in<QRadioButton>(check, "rbCategory")->text(), QStringLiteral("This category (Space)"));

    QTest::mouseClick(in<QPushButton>(check, "bHelp"), Qt::LeftButton);
    check->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(check));
    QTest::keyClick(in<QTableView>(check, "Results"), Qt::Key_F1);
    EXPECT_EQ(help, (QList<int>{TfrCheck::HelpContext, TfrCheck::HelpContext}));

    auto *table = in<QTableView>(check, "Results");
    const int categoryColumn = 6;
    ASSERT_EQ(table->model()->headerData(categoryColumn, Qt::Horizontal).toString(), QStringLiteral("Category"));
    EXPECT_EQ(table->horizontalHeader()->visualIndex(categoryColumn), 1); // beside the name
    EXPECT_TRUE(table->isColumnHidden(categoryColumn));

    in<QRadioButton>(check, "rbWhole")->setChecked(true);
    QTest::mouseClick(in<QPushButton>(check, "bStart"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return in<QPushButton>(check, "bStart")->isEnabled(); }, 30000));
    EXPECT_FALSE(table->isColumnHidden(categoryColumn));
    auto *results = table->model();
    const int gone = int(shownResults(check).indexOf(QStringLiteral("Gone")));
    ASSERT_GE(gone, 0);
    EXPECT_EQ(results->index(gone, 1).data().toString(), QStringLiteral("not-jpeg"));
    EXPECT_EQ(results->index(gone, 3).data().toString(), QString()); // no "0 × 0"
    EXPECT_EQ(results->index(gone, categoryColumn).data().toString(), QStringLiteral("World"));
    // Said as a person would; what the decoder said stays in the tool tip.
    EXPECT_EQ(results->index(gone, 5).data().toString(), QStringLiteral("The server sent a web page, not a picture"));
    EXPECT_TRUE(results->index(gone, 5)
                    .data(Qt::ToolTipRole)
                    .toString()
                    .contains(QStringLiteral("Not a JPEG file: starts with 0x3c 0x21")));

    // Moved within the whole catalogue, a row stays and names its new category.
    selectResult(check, QStringLiteral("Gone"));
    in<QComboBox>(check, "cbMoveTo")->setCurrentText(QStringLiteral("Animals"));
    QTest::mouseClick(in<QPushButton>(check, "bMove"), Qt::LeftButton);
    EXPECT_EQ(stored(QStringLiteral("Gone")).value(CamletRecord::Category), QStringLiteral("Animals"));
    EXPECT_EQ(shownResults(check).size(), 2);
    EXPECT_EQ(
        results->index(int(shownResults(check).indexOf(QStringLiteral("Gone"))), categoryColumn).data().toString(),
        QStringLiteral("Animals"));

    // Checked by category, moved rows leave the table.
    categoryButton("bWorld")->click();
    triggerAction("CheckCamlets");
    in<QRadioButton>(check, "rbCategory")->setChecked(true);
    QTest::mouseClick(in<QPushButton>(check, "bStart"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return in<QPushButton>(check, "bStart")->isEnabled(); }, 30000));
    EXPECT_TRUE(table->isColumnHidden(categoryColumn));
    ASSERT_EQ(shownResults(check), QStringList{QStringLiteral("Harbour")});
    selectResult(check, QStringLiteral("Harbour"));
    in<QComboBox>(check, "cbMoveTo")->setCurrentText(QStringLiteral("Space"));
    QTest::mouseClick(in<QPushButton>(check, "bMove"), Qt::LeftButton);
    EXPECT_TRUE(shownResults(check).isEmpty());
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

} // namespace
