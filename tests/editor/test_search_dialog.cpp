#include "CatalogFixture.h"
#include "CatalogTable.h"
#include "Categories.h"
#include "ErrorBox.h"
#include "HelpSystem.h"
#include "ScopedSeam.h"
#include "TestApplication.h"
#include "TfrSearch.h"

#include <QAbstractItemModel>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <gtest/gtest.h>

namespace {

class SearchDialog : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { ensureTestApplication(); }

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        folder = dir.filePath(QStringLiteral("Data"));
        const auto u = [](const char *s) { return QString::fromUtf8(s); };
        makeCatalog(folder, {
                                {u("Harbour Cam"), u("World")},
                                {u("CAMERA one"), u("Space"), true},
                                {u("otters"), u("Animals")},
                                {u("Desk cam"), u("User Cams")},
                                {u("Garden cam"), u("User cams"), true},
                                {u("Odd cam"), u("Favorites"), true},
                                {u("Café"), u("People")},
                                {u("Twin"), u("Space")},
                                {u("TWIN"), u("Space"), false, u("Austria")},
                                {u("Sky"), u("Weather")},
                            });
        table.open(folder, QStringLiteral("Glimdeck"));
        // The main window shows World.
        table.setFilterCaseInsensitive(true);
        table.setFilter(QStringLiteral("Category"), QStringLiteral("World"));
        table.setFiltered(true);
        dialog = std::make_unique<TfrSearch>(&table, [this](std::size_t category) {
            const Categories::Category &c = Categories::All.at(category);
            selections << QString::fromLatin1(c.rememberedKey);
            // What the main window's selection does to the table.
            table.setFilter(QLatin1String(c.filterField), QLatin1String(c.filterValue));
            table.setFiltered(true);
        });
        dialog->show();
    }
    void TearDown() override { dialog.reset(); }

    template <typename T> T *child(const char *name) { return dialog->findChild<T *>(QLatin1String(name)); }
    QTreeView *list() { return child<QTreeView>("ListView"); }
    QString countLine() { return child<QLabel>("Label1")->text(); }
    // Whether the main list hears of a change at once rather than when some
    // window enables the table's controls again.
    bool listHearsChangesAtOnce()
    {
        int heard = 0;
        const auto connection = QObject::connect(&table, &CatalogTable::dataChanged, [&] { ++heard; });
        table.setFiltered(true); // the same view, announced again
        QObject::disconnect(connection);
        return heard == 1;
    }

    void search(const QString &text, const char *scope = "All categories")
    {
        child<QLineEdit>("eFor")->setText(text);
        child<QComboBox>("eIn")->setCurrentText(QLatin1String(scope));
        child<QPushButton>("bOK")->click();
    }
    QStringList column(int c)
    {
        QStringList texts;
        QAbstractItemModel *m = list()->model();
        for (int r = 0; r < m->rowCount(); ++r)
            texts << m->index(r, c).data().toString();
        return texts;
    }
    void doubleClickRow(int row)
    {
        const QModelIndex index = list()->model()->index(row, 0);
        list()->setCurrentIndex(index);
        const QPoint at = list()->visualRect(index).center();
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list()->viewport(), Qt::LeftButton, {}, at);
    }

    QTemporaryDir dir;
    QString folder;
    CatalogTable table;
    std::unique_ptr<TfrSearch> dialog;
    QStringList errors;
    QStringList selections;
    QList<int> help;
    ScopedSeam<ErrorBox::Handler> errorBox{&ErrorBox::setHandler, [this](const QString &text) { errors << text; }};
    ScopedSeam<HelpSystem::Handler> helpViewer{&HelpSystem::setHandler,
                                               [this](const QString &, int context) { help << context; }};
};

TEST_F(SearchDialog, opensEmptyWithAllCategoriesAndSearchDisabledUntilTextIsTyped)
{
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Search"));
    EXPECT_EQ(dialog->size(), QSize(343, 270));
    QStringList scopes;
    for (int i = 0; i < child<QComboBox>("eIn")->count(); ++i)
        scopes << child<QComboBox>("eIn")->itemText(i);
    EXPECT_EQ(scopes, (QStringList{QStringLiteral("All categories"), QStringLiteral("World"), QStringLiteral("Animals"),
                                   QStringLiteral("People"), QStringLiteral("Space"), QStringLiteral("Weather"),
                                   QStringLiteral("User Cams"), QStringLiteral("Favorites")}));
    EXPECT_EQ(child<QComboBox>("eIn")->currentText(), QStringLiteral("All categories"));
    EXPECT_EQ(list()->model()->rowCount(), 0);
    EXPECT_EQ(list()->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Name"));
    EXPECT_EQ(list()->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Category"));
    EXPECT_EQ(list()->header()->sectionSize(0), 245);
    EXPECT_EQ(list()->header()->sectionSize(1), 65);
    EXPECT_EQ(countLine(), QString());
    QPushButton *start = child<QPushButton>("bOK");
    EXPECT_EQ(start->text(), QStringLiteral("Start search"));
    EXPECT_FALSE(start->isEnabled());
    QTest::keyClicks(child<QLineEdit>("eFor"), QStringLiteral("x"));
    EXPECT_TRUE(start->isEnabled());
    QTest::keyClick(child<QLineEdit>("eFor"), Qt::Key_Backspace);
    EXPECT_FALSE(start->isEnabled());
}

TEST_F(SearchDialog, findsInTheWholeCatalogueWhateverTheMainWindowShows)
{
    search(QStringLiteral("cAm"));
    EXPECT_EQ(column(0),
              (QStringList{QStringLiteral("Harbour Cam"), QStringLiteral("CAMERA one"), QStringLiteral("Desk cam"),
                           QStringLiteral("Garden cam"), QStringLiteral("Odd cam")}));
    EXPECT_EQ(column(1), (QStringList{QStringLiteral("World"), QStringLiteral("Space"), QStringLiteral("User Cams"),
                                      QStringLiteral("User cams"), QStringLiteral("Favorites")}));
    EXPECT_EQ(countLine(), QStringLiteral("Found 5 records"));
    EXPECT_TRUE(dialog->isVisible());
}

TEST_F(SearchDialog, scopesNarrowTheHits)
{
    search(QStringLiteral("cam"), "Favorites");
    EXPECT_EQ(column(0),
              (QStringList{QStringLiteral("CAMERA one"), QStringLiteral("Garden cam"), QStringLiteral("Odd cam")}));
    EXPECT_EQ(column(1),
              (QStringList{QStringLiteral("Space"), QStringLiteral("User cams"), QStringLiteral("Favorites")}));
    search(QStringLiteral("cam"), "User Cams");
    EXPECT_EQ(column(0), QStringList{QStringLiteral("Desk cam")});
    EXPECT_EQ(countLine(), QStringLiteral("Found 1 records"));
    search(QStringLiteral("é"));
    EXPECT_EQ(column(0), QStringList{QStringLiteral("Café")});
    search(QStringLiteral("É"));
    EXPECT_EQ(list()->model()->rowCount(), 0);
    EXPECT_EQ(countLine(), QStringLiteral("No records found"));
}

TEST_F(SearchDialog, searchLeavesTheCurrentRowAndTheViewAlone)
{
    const qint64 current = table.currentId();
    ASSERT_GE(current, 0);
    int currentChanges = 0;
    QObject::connect(&table, &CatalogTable::currentChanged, [&] { ++currentChanges; });
    search(QStringLiteral("a"));
    EXPECT_EQ(table.currentId(), current);
    EXPECT_EQ(table.recordCount(), 1); // still the World view
    EXPECT_EQ(currentChanges, 0);
    EXPECT_TRUE(listHearsChangesAtOnce());
}

TEST_F(SearchDialog, failedSearchStillShowsTheCountAndUnfreezesTheList)
{
    search(QStringLiteral("cam"));
    ASSERT_EQ(list()->model()->rowCount(), 5);
    table.close(); // a catalogue that can no longer be read
    child<QPushButton>("bOK")->click();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(list()->model()->rowCount(), 0);
    EXPECT_EQ(countLine(), QStringLiteral("No records found"));
    table.open(folder, QStringLiteral("Glimdeck"));
    EXPECT_TRUE(listHearsChangesAtOnce());
}

TEST_F(SearchDialog, sortingByAHeaderTwiceStaysAscending)
{
    search(QStringLiteral("a"));
    QHeaderView *header = list()->header();
    const QStringList ascending = {QStringLiteral("Favorites"), QStringLiteral("People"),    QStringLiteral("Space"),
                                   QStringLiteral("User Cams"), QStringLiteral("User cams"), QStringLiteral("World")};
    for (int click = 0; click < 2; ++click) {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(1) + 10, header->height() / 2));
        EXPECT_EQ(column(1), ascending) << "click " << click + 1;
    }
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(10, header->height() / 2));
    EXPECT_EQ(column(0),
              (QStringList{QStringLiteral("Café"), QStringLiteral("CAMERA one"), QStringLiteral("Desk cam"),
                           QStringLiteral("Garden cam"), QStringLiteral("Harbour Cam"), QStringLiteral("Odd cam")}));
}

struct OpenCase
{
    const char *name;
    const char *selection; // remembered key of the view, nullptr: nothing happens
};

class SearchDialogOpen : public SearchDialog, public ::testing::WithParamInterface<OpenCase>
{
};

TEST_P(SearchDialogOpen, doubleClickOpensTheResultsViewOnItsRow)
{
    const QString name = QString::fromUtf8(GetParam().name);
    search(name);
    ASSERT_EQ(column(0).indexOf(name), 0);
    const qint64 before = table.currentId();
    doubleClickRow(0);
    if (!GetParam().selection) {
        EXPECT_TRUE(selections.isEmpty());
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(table.currentId(), before);
        return;
    }
    EXPECT_EQ(selections, QStringList{QString::fromLatin1(GetParam().selection)});
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_EQ(table.fieldAsString(QStringLiteral("Name")), name);
}

INSTANTIATE_TEST_SUITE_P(Cases, SearchDialogOpen,
                         ::testing::Values(OpenCase{"Harbour Cam", "World"}, OpenCase{"CAMERA one", "Space"},
                                           OpenCase{"otters", "Animals"}, OpenCase{"Café", "People"},
                                           OpenCase{"Sky", "Weather"}, OpenCase{"Garden cam", "User"},
                                           OpenCase{"Desk cam", "User"}, OpenCase{"Odd cam", nullptr}));

TEST_F(SearchDialog, eachSpellingOfANameOpensItsOwnRowWhateverTheMainListsOrder)
{
    // The main list sorted so that the second spelling stands first.
    table.setListOrder(QStringLiteral("Country"), Qt::AscendingOrder);
    for (const QString &name : {QStringLiteral("Twin"), QStringLiteral("TWIN")}) {
        dialog->show();
        search(QStringLiteral("twin"));
        doubleClickRow(int(column(0).indexOf(name)));
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(table.fieldAsString(QStringLiteral("Name")), name);
    }
}

TEST_F(SearchDialog, aResultWhoseRowHasGoneOpensTheFirstRowOfItsName)
{
    table.setListOrder(QStringLiteral("Country"), Qt::AscendingOrder);
    search(QStringLiteral("twin"));
    ASSERT_EQ(column(0), (QStringList{QStringLiteral("Twin"), QStringLiteral("TWIN")}));
    const qint64 twin = table.lookup(QStringLiteral("Name"), QStringLiteral("Twin"), QStringLiteral("ID")).toLongLong();
    const qint64 capitals =
        table.lookup(QStringLiteral("Name"), QStringLiteral("TWIN"), QStringLiteral("ID")).toLongLong();
    ASSERT_LT(twin, capitals);
    table.deleteRow(twin);
    table.insert(); // a later row of the same name, in the view before the older one
    table.setFieldValues({QStringLiteral("twin"), QStringLiteral("http://127.0.0.1/x.jpg"), QString(), 30,
                          QStringLiteral("Space"), QStringLiteral("Europe"), QStringLiteral("Street"), false, QString(),
                          QString(), 0, QStringLiteral("Albania"), QStringLiteral("Owner"), false, false, false, 0});
    table.post();
    doubleClickRow(0);
    EXPECT_EQ(selections, QStringList{QStringLiteral("Space")});
    EXPECT_EQ(table.currentId(), capitals);
}

TEST_F(SearchDialog, enterInTheResultsSearchesAgainAndOpensNothing)
{
    search(QStringLiteral("cam"));
    list()->setFocus();
    list()->setCurrentIndex(list()->model()->index(0, 0));
    QTest::keyClick(list(), Qt::Key_Return);
    EXPECT_TRUE(selections.isEmpty());
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(list()->model()->rowCount(), 5);
    EXPECT_EQ(list()->selectionModel()->selectedRows().size(), 0); // a new search replaced the results
}

TEST_F(SearchDialog, helpOpensContextEightAndCancelCloses)
{
    child<QPushButton>("bHelp")->click();
    // A shortcut works in the active window.
    dialog->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    QTest::keyClick(child<QLineEdit>("eFor"), Qt::Key_F1);
    EXPECT_EQ(help, (QList<int>{8, 8}));
    EXPECT_TRUE(dialog->isVisible());
    child<QPushButton>("bCancel")->click();
    EXPECT_FALSE(dialog->isVisible());
}

} // namespace
