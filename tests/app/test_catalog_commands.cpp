// The main window's commands that change the catalogue from the list: Delete,
// Add to Favorites, Remove from Favorites, Move and Search, as a user runs them.
#include "ConfirmBox.h"
#include "ErrorBox.h"
#include "MainWindowTest.h"
#include "ScopedSeam.h"
#include "TfrMove.h"
#include "TfrSearch.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <functional>
#include <optional>

namespace {

// The six rows are spread over the views. Harbour, with its extra fields, and Captain's deck,
// which is flagged, are in World; otters is in Animals; a flagged row has "Favorites" as its
// category; Desk is in "User Cams"; Orbit is in Space. The window is not started here, because
// each test first chooses the view and the confirmation flags.
class CatalogCommands : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        writeCatalog({
            {QStringLiteral("Harbour"), QStringLiteral("World"), false, QStringLiteral("Norway"), true, false, false,
             255, QStringLiteral("www.harbour.example"), QStringLiteral("h@example.org"), QStringLiteral("Boats")},
            {QStringLiteral("Captain's deck"), QStringLiteral("World"), true},
            {QStringLiteral("otters"),
             QStringLiteral("Animals"),
             false,
             QStringLiteral("Germany"),
             false,
             false,
             false,
             0,
             QStringLiteral("www.otters.example"),
             {},
             QStringLiteral("Otters")},
            {QStringLiteral("Flagged elsewhere"), QStringLiteral("Favorites"), true},
            {QStringLiteral("Desk"), QStringLiteral("User Cams")},
            {QStringLiteral("Orbit"), QStringLiteral("Space")},
        });
    }

    // A returning user's store with the three confirmation flags (a missing
    // one left out), then the main window on that category.
    void start(const QString &category, std::optional<bool> onDelete, std::optional<bool> onAdd,
               std::optional<bool> onRemove)
    {
        returningUser(category);
        if (onDelete)
            writeOption("OnDelete", *onDelete);
        if (onAdd)
            writeOption("OnAdd", *onAdd);
        if (onRemove)
            writeOption("OnRemove", *onRemove);
        MainWindowTest::start();
        // A start-up error fails the test here, so later checks are not read against a
        // half-started window.
        ASSERT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    }
    // Runs `act` on the modal dialog of type T that the action opens.
    template <class T> void withDialog(QAction *opener, const std::function<void(T &)> &act)
    {
        bool seen = false;
        // The zero-delay shot runs inside the modal loop that trigger starts, where the dialog is
        // the active modal widget.
        QTimer::singleShot(0, [&] {
            auto *dialog = qobject_cast<T *>(QApplication::activeModalWidget());
            // A failed assertion leaves only this lambda, so seen stays false and the check after
            // trigger reports the failure.
            ASSERT_NE(dialog, nullptr);
            seen = true;
            act(*dialog);
            // Any dialog the step left open is rejected, so that trigger returns and the test can
            // go on.
            if (dialog->isVisible())
                dialog->reject();
        });
        opener->trigger();
        EXPECT_TRUE(seen);
    }

    QStringList errors;
    QStringList asked;
    // Each confirmation is answered yes unless a test sets this to false. Every question asked is
    // recorded in order.
    bool answer = true;
    ScopedSeam<ErrorBox::Handler> errorBox{&ErrorBox::setHandler, [this](const QString &text) { errors << text; }};
    ScopedSeam<ConfirmBox::Handler> answers{&ConfirmBox::setHandler, [this](const QString &text) {
                                                asked << text;
                                                return answer;
                                            }};
};

TEST_F(CatalogCommands, deleteAsksWithTheQuotedNameAndYesDeletes)
{
    start(QStringLiteral("World"), true, false, false);
    pick(QStringLiteral("Captain's deck"));
    triggerAction("DeleteCamlet");
    // The apostrophe in the name is doubled inside the quotes, as the catalogue questions build
    // it.
    EXPECT_EQ(asked, QStringList{QStringLiteral("Do you really want to delete 'Captain''s deck' Camlet?")});
    // Harbour is the only World row left.
    EXPECT_EQ(listed(), QStringList{QStringLiteral("Harbour")});
    EXPECT_TRUE(stored(QStringLiteral("Captain's deck")).isEmpty());
    EXPECT_TRUE(browsing());
}

TEST_F(CatalogCommands, catalogueTextsAreShownWithoutControlCharactersOrDirectionOverrides)
{
    // The name mixes a direction override, an escape and a bell into otherwise printable text. The
    // screen should keep only the printable characters.
    const QString hostile = QString::fromUtf16(u"Harbour\u202Egpj.exe\x1b]0;x\x07");
    const QString shown = QStringLiteral("Harbourgpj.exe]0;x");
    {
        CatalogFile file = catalogFile();
        file.setField(QStringLiteral("Harbour"), CamletRecord::Description,
                      QString::fromUtf16(u"one\r\ntwo\u202E\x1b"));
        file.setField(QStringLiteral("Harbour"), CamletRecord::Homepage, QStringLiteral("www.\aharbour.example"));
        file.setField(QStringLiteral("Harbour"), CamletRecord::Name, hostile);
    }
    start(QStringLiteral("World"), true, false, false);
    pick(hostile);
    // The row is looked up by its stored, raw name; only the displayed text of the name column is
    // cleaned.
    const int row = int(listed().indexOf(hostile));
    EXPECT_EQ(model()->index(row, CamletListModel::NameColumn).data().toString(), shown);
    EXPECT_EQ(child<QLabel>("Description")->text(), QStringLiteral("one\ntwo"));
    EXPECT_EQ(child<QLabel>("SiteURL")->text(), QStringLiteral("www.harbour.example"));

    // The viewer's caption, by which View finds it again.
    const auto viewers = [] {
        int count = 0;
        for (QWidget *top : QApplication::topLevelWidgets())
            if (top->isVisible() && top->windowTitle() == QStringLiteral("Harbourgpj.exe]0;x"))
                ++count;
        return count;
    };
    triggerAction("ViewCamlet");
    EXPECT_EQ(viewers(), 1);
    // A second View brings back the same viewer instead of opening another one.
    triggerAction("ViewCamlet");
    EXPECT_EQ(viewers(), 1);

    // Answering no keeps the row, so its raw name can still be read from the store below.
    answer = false;
    triggerAction("DeleteCamlet");
    EXPECT_EQ(asked, QStringList{QStringLiteral("Do you really want to delete 'Harbourgpj.exe]0;x' Camlet?")});
    // Only the screen sees the cleaned text.
    EXPECT_EQ(stored(hostile).value(CamletRecord::Name), hostile);
}

TEST_F(CatalogCommands, deleteAnsweredNoLeavesTheCatalogueAlone)
{
    start(QStringLiteral("World"), true, false, false);
    pick(QStringLiteral("Harbour"));
    answer = false;
    const QStringList before = stored(QStringLiteral("Harbour"));
    // Both the menu item and the pop-up's item ask for confirmation; answered no, neither one
    // touches the catalogue.
    for (const char *opener : {"DeleteCamlet", "DeleteCamlet1"})
        triggerAction(opener);
    EXPECT_EQ(asked.size(), 2);
    EXPECT_EQ(asked.first(), QStringLiteral("Do you really want to delete 'Harbour' Camlet?"));
    EXPECT_EQ(stored(QStringLiteral("Harbour")), before);
    // Harbour and Captain's deck both remain in World.
    EXPECT_EQ(listed().size(), 2);
    EXPECT_TRUE(browsing());
}

TEST_F(CatalogCommands, deleteKeyWithoutConfirmationRemovesTheRowAtOnce)
{
    // With OnDelete off, the key deletes the row without asking.
    start(QStringLiteral("World"), false, false, false);
    pick(QStringLiteral("Harbour"));
    // The key is the menu item's shortcut, which works in the active window.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    child<CamletGrid>("Camlets")->setFocus();
    QTest::keyClick(child<CamletGrid>("Camlets"), Qt::Key_Delete);
    EXPECT_TRUE(asked.isEmpty());
    // Harbour is gone, which leaves Captain's deck as the only World row.
    EXPECT_EQ(listed(), QStringList{QStringLiteral("Captain's deck")});
    EXPECT_TRUE(stored(QStringLiteral("Harbour")).isEmpty());
}

TEST_F(CatalogCommands, deletingTheLastRowOfAViewDisablesTheRowCommands)
{
    start(QStringLiteral("Animals"), false, false, false);
    // otters is the only Animals row, so a single delete empties the view.
    ASSERT_EQ(listed(), QStringList{QStringLiteral("otters")});
    ASSERT_FALSE(child<QLabel>("Description")->text().isEmpty());
    triggerAction("DeleteCamlet1");
    EXPECT_TRUE(listed().isEmpty());
    for (const char *name : {"ViewCamlet", "EditCamlet", "DeleteCamlet", "MoveCamlet"})
        EXPECT_FALSE(action(name)->isEnabled()) << name;
    // Search stays enabled even though the view is empty.
    EXPECT_TRUE(action("SearchCamlet")->isEnabled());
    for (const char *name : {"Description", "SiteURL", "EmailAddr"})
        EXPECT_TRUE(child<QLabel>(name)->text().isEmpty()) << name;
    // Both counters read 0 once the view is empty.
    EXPECT_EQ(child<QLabel>("lCategory")->text(), QStringLiteral("0"));
    EXPECT_EQ(child<QLabel>("lTotal")->text(), QStringLiteral("0"));
}

TEST_F(CatalogCommands, missingFlagStopsTheCommandWithTheStoresError)
{
    const std::pair<const char *, const char *> commands[] = {
        {"DeleteCamlet", "OnDelete"}, {"AddtoFavourites1", "OnAdd"}, {"RemovefromFavorites", "OnRemove"}};
    // Each command runs in a fresh window started with no flags written, so the error and the
    // unchanged row come from that command alone.
    for (const auto &[opener, flag] : commands) {
        errors.clear();
        window.reset();
        start(QStringLiteral("World"), std::nullopt, std::nullopt, std::nullopt);
        pick(QStringLiteral("Captain's deck"));
        const QStringList before = stored(QStringLiteral("Captain's deck"));
        triggerAction(opener);
        // The message names the flag the command tried to read: OnDelete for Delete, OnAdd for Add
        // to Favorites and OnRemove for Remove from Favorites.
        EXPECT_EQ(errors, QStringList{QStringLiteral("Failed to get data for '%1'").arg(QLatin1String(flag))});
        // asked is never cleared, so each command in turn must have asked nothing.
        EXPECT_TRUE(asked.isEmpty()) << opener;
        EXPECT_EQ(stored(QStringLiteral("Captain's deck")), before) << opener;
        EXPECT_EQ(shownCategory(), QStringLiteral("World")) << opener;
        EXPECT_TRUE(browsing()) << opener;
    }
}

TEST_F(CatalogCommands, addToFavoritesFlagsOnlyFavoritesAndShowsTheFavoritesView)
{
    start(QStringLiteral("World"), false, false, false);
    pick(QStringLiteral("Harbour"));
    QStringList expected = stored(QStringLiteral("Harbour"));
    triggerAction("AddtoFavourites1");
    // OnAdd is off, so nothing is asked.
    EXPECT_TRUE(asked.isEmpty());
    expected[CamletRecord::Favorites] = QStringLiteral("1"); // True
    // Of all the stored fields, only the flag changed; the category stays World.
    EXPECT_EQ(stored(QStringLiteral("Harbour")), expected);
    // The window switches to the Favourite view, which lists flagged rows of any category.
    EXPECT_EQ(shownCategory(), QStringLiteral("Favourite"));
    EXPECT_TRUE(listed().contains(QStringLiteral("Harbour")));
    // It keeps its category and stays in its own view too.
    child<QAbstractButton>("bWorld")->click();
    EXPECT_TRUE(listed().contains(QStringLiteral("Harbour")));
}

TEST_F(CatalogCommands, addToFavoritesAsksAndNoChangesNothing)
{
    // Only OnAdd is on here, so the question can come only from Add to Favorites.
    start(QStringLiteral("World"), false, true, false);
    pick(QStringLiteral("Harbour"));
    answer = false;
    const QStringList before = stored(QStringLiteral("Harbour"));
    triggerAction("AddtoFavourites1");
    EXPECT_EQ(asked, QStringList{QStringLiteral("Do you really want to add 'Harbour' Camlet to Favorites?")});
    EXPECT_EQ(stored(QStringLiteral("Harbour")), before);
    // With the answer no, the window stays on World.
    EXPECT_EQ(shownCategory(), QStringLiteral("World"));
    EXPECT_TRUE(browsing());
}

TEST_F(CatalogCommands, removeFromFavoritesTakesTheRowOutOfTheFavoritesViewOnly)
{
    // The Favourite view starts with Captain's deck and Flagged elsewhere, the two flagged rows.
    start(QStringLiteral("Favourite"), false, false, true);
    pick(QStringLiteral("Captain's deck"));
    QStringList expected = stored(QStringLiteral("Captain's deck"));
    triggerAction("RemovefromFavorites");
    EXPECT_EQ(asked,
              QStringList{QStringLiteral("Do you really want to remove 'Captain''s deck' Camlet from Favorites?")});
    expected[CamletRecord::Favorites] = QStringLiteral("0"); // False
    EXPECT_EQ(stored(QStringLiteral("Captain's deck")), expected);
    // Only the row that is still flagged remains, and the view does not change.
    EXPECT_EQ(listed(), QStringList{QStringLiteral("Flagged elsewhere")});
    EXPECT_EQ(shownCategory(), QStringLiteral("Favourite"));

    // In another view the row stays listed.
    child<QAbstractButton>("bWorld")->click();
    // Flagging Harbour from World switches to the Favourite view, so World is chosen again before
    // the flag is removed there.
    pick(QStringLiteral("Harbour"));
    triggerAction("AddtoFavourites1");
    child<QAbstractButton>("bWorld")->click();
    pick(QStringLiteral("Harbour"));
    triggerAction("RemovefromFavorites");
    EXPECT_EQ(stored(QStringLiteral("Harbour")).at(CamletRecord::Favorites), QStringLiteral("0"));
    // Clearing the flag from within World keeps both World rows listed.
    EXPECT_EQ(listed(), (QStringList{QStringLiteral("Captain's deck"), QStringLiteral("Harbour")}));
}

TEST_F(CatalogCommands, refusedFavoritesStoreIsReportedAndLeavesTheTableBrowsing)
{
    start(QStringLiteral("World"), false, false, false);
    pick(QStringLiteral("Harbour"));
    {
        // A second handle on the same data folder removes the row that the window still shows as
        // current.
        CatalogFile other(dataFolder()); // another hand removes the row meanwhile
        ASSERT_TRUE(other.contains(QStringLiteral("Harbour")));
        other.remove(QStringLiteral("Harbour"));
    }
    triggerAction("AddtoFavourites1");
    // The failed store gives exactly one error, and both the view and the browsing state are kept.
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(browsing());
    EXPECT_EQ(shownCategory(), QStringLiteral("World"));
    // The next command works.
    pick(QStringLiteral("Captain's deck"));
    triggerAction("DeleteCamlet");
    // No new error appears: the failed command left nothing behind that would stop the next one.
    EXPECT_EQ(errors.size(), 1) << errors.join(u'\n').toStdString();
    EXPECT_TRUE(stored(QStringLiteral("Captain's deck")).isEmpty());
}

TEST_F(CatalogCommands, moveFromFavoritesToAnimalsShowsTheAnimalsView)
{
    start(QStringLiteral("Favourite"), false, false, false);
    // The move dialog is made once at start-up and then reused; the count after the second move is
    // still one.
    EXPECT_EQ(window->findChildren<TfrMove *>().size(), 1); // made at start-up
    pick(QStringLiteral("Flagged elsewhere"));
    QStringList expected = stored(QStringLiteral("Flagged elsewhere"));
    withDialog<TfrMove>(action("Moveto1"), [](TfrMove &move) {
        auto *category = move.findChild<QComboBox *>(QStringLiteral("Category"));
        // For this row, whose category is "Favorites", the box opens with nothing chosen.
        EXPECT_EQ(category->currentIndex(), -1);
        category->setCurrentIndex(category->findText(QStringLiteral("Animals")));
        move.findChild<QPushButton *>(QStringLiteral("bOK"))->click();
    });
    // Only the category changes in the stored row.
    expected[CamletRecord::Category] = QStringLiteral("Animals");
    EXPECT_EQ(stored(QStringLiteral("Flagged elsewhere")), expected);
    EXPECT_EQ(shownCategory(), QStringLiteral("Animals"));
    // The window shows Animals, where the moved row now sits beside otters.
    EXPECT_EQ(listed(), (QStringList{QStringLiteral("Flagged elsewhere"), QStringLiteral("otters")}));
    EXPECT_TRUE(browsing());

    // The same dialog again: a "User Cams" row opens as "User cams".
    child<QAbstractButton>("bUser")->click();
    pick(QStringLiteral("Desk"));
    withDialog<TfrMove>(action("MoveCamlet"), [](TfrMove &move) {
        EXPECT_EQ(move.findChild<QComboBox *>(QStringLiteral("Category"))->currentText(), QStringLiteral("User cams"));
        move.findChild<QPushButton *>(QStringLiteral("bCancel"))->click();
    });
    // Cancel leaves the stored category as "User Cams".
    EXPECT_EQ(stored(QStringLiteral("Desk")).at(CamletRecord::Category), QStringLiteral("User Cams"));
    EXPECT_EQ(window->findChildren<TfrMove *>().size(), 1);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

TEST_F(CatalogCommands, eachCommandReadsAndResetsTheListOnce)
{
    start(QStringLiteral("World"), false, false, false);
    int resets = 0;
    // Counts every reset of the list model; the loop sets the count back to zero before each
    // command.
    QObject::connect(model(), &QAbstractItemModel::modelReset, [&resets] { ++resets; });
    const auto moveToAnimals = [this] {
        withDialog<TfrMove>(action("MoveCamlet"), [](TfrMove &move) {
            auto *category = move.findChild<QComboBox *>(QStringLiteral("Category"));
            category->setCurrentIndex(category->findText(QStringLiteral("Animals")));
            move.findChild<QPushButton *>(QStringLiteral("bOK"))->click();
        });
    };
    struct Step
    {
        const char *view; // the category button pressed first, if any
        const char *row;  // the row picked first, if any
        std::function<void()> command;
        const char *shown; // the view afterwards, on its first row where it is new
        QStringList listed;
        const char *current;
    };
    // The steps run in order on one catalogue, and each starts from what the one before left
    // behind. Harbour is flagged in step two and Flagged elsewhere is unflagged in step three;
    // then Harbour is moved to Animals and deleted there. After flagging Harbour, the new
    // Favourite view opens on its first row, Captain's deck.
    const Step steps[] = {
        {nullptr,
         nullptr,
         [this] { categoryButton("bAnimals")->click(); },
         "Animals",
         {QStringLiteral("otters")},
         "otters"},
        {"bWorld",
         "Harbour",
         [this] { triggerAction("AddtoFavourites1"); },
         "Favourite",
         {QStringLiteral("Captain's deck"), QStringLiteral("Flagged elsewhere"), QStringLiteral("Harbour")},
         "Captain's deck"},
        {nullptr,
         "Flagged elsewhere",
         [this] { triggerAction("RemovefromFavorites"); },
         "Favourite",
         {QStringLiteral("Captain's deck"), QStringLiteral("Harbour")},
         "Captain's deck"},
        {"bWorld",
         "Harbour",
         moveToAnimals,
         "Animals",
         {QStringLiteral("Harbour"), QStringLiteral("otters")},
         "Harbour"},
        {nullptr,
         "Harbour",
         [this] { triggerAction("DeleteCamlet"); },
         "Animals",
         {QStringLiteral("otters")},
         "otters"},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.shown);
        if (step.view)
            categoryButton(step.view)->click();
        if (step.row)
            pick(QString::fromLatin1(step.row));
        // Reads are sampled after the view and row are chosen, so only the reads caused by the
        // command itself are counted.
        const int reads = table()->viewReads();
        resets = 0;
        step.command();
        // Each command reads the view from the table once and resets the list model once, whatever
        // view it ends on.
        EXPECT_EQ(table()->viewReads() - reads, 1);
        EXPECT_EQ(resets, 1);
        EXPECT_EQ(shownCategory(), QLatin1String(step.shown));
        EXPECT_EQ(listed(), step.listed);
        EXPECT_EQ(currentName(), QString::fromLatin1(step.current));
        // The table's cursor must stand on the same row that the grid shows as current.
        EXPECT_EQ(table()->fieldAsString(QStringLiteral("Name")), QString::fromLatin1(step.current));
        EXPECT_TRUE(browsing());
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

TEST_F(CatalogCommands, searchKeepsTheCurrentRowAndADoubleClickGoesToTheResult)
{
    start(QStringLiteral("World"), false, false, false);
    pick(QStringLiteral("Captain's deck"));
    // "R" matches four rows, and running the search alone moves neither the current row nor the
    // view.
    withDialog<TfrSearch>(action("SearchCamlet"), [](TfrSearch &search) {
        search.findChild<QLineEdit *>(QStringLiteral("eFor"))->setText(QStringLiteral("R"));
        search.findChild<QPushButton *>(QStringLiteral("bOK"))->click();
        EXPECT_EQ(search.findChild<QLabel *>(QStringLiteral("Label1"))->text(), QStringLiteral("Found 4 records"));
    });
    EXPECT_EQ(currentName(), QStringLiteral("Captain's deck"));
    EXPECT_EQ(shownCategory(), QStringLiteral("World"));

    withDialog<TfrSearch>(action("SearchCamlet1"), [](TfrSearch &search) {
        // "orb" finds Orbit, so the match ignores letter case.
        search.findChild<QLineEdit *>(QStringLiteral("eFor"))->setText(QStringLiteral("orb"));
        search.findChild<QPushButton *>(QStringLiteral("bOK"))->click();
        auto *list = search.findChild<QTreeView *>(QStringLiteral("ListView"));
        ASSERT_EQ(list->model()->rowCount(), 1);
        const QPoint at = list->visualRect(list->model()->index(0, 0)).center();
        // A single click selects the result before the double click, after which the dialog is
        // expected to be hidden.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
        EXPECT_FALSE(search.isVisible());
    });
    // The main window jumps to the result's view, Space, with Orbit as the current row.
    EXPECT_EQ(shownCategory(), QStringLiteral("Space"));
    EXPECT_EQ(currentName(), QStringLiteral("Orbit"));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

} // namespace
