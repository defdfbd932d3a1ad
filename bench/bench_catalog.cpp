// Catalogue and list speed with 100,000 camlets, each figure next to the bare
// SQLite query that fetches the same rows (the floor), measured in this run.
#include "BenchCatalog.h"
#include "BenchMeasure.h"
#include "BenchSettings.h"
#include "CamletGrid.h"
#include "CamletListModel.h"
#include "CatalogSchema.h"
#include "CatalogSearch.h"
#include "CatalogTable.h"
#include "ErrorBox.h"
#include "FlatButton.h"
#include "Registry.h"
#include "SearchRules.h"
#include "SqliteDatabase.h"
#include "SqliteStatement.h"
#include "TfrMain.h"
#include "TfrMove.h"
#include "TfrSearch.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <random>

namespace {

using BenchMeasure::medianMs;
using BenchMeasure::rssKb;

constexpr int Camlets = 100000;

void report(const char *what, double ms, double floorMs)
{
    std::printf("%-34s %9.2f ms   floor %8.2f ms   ratio %6.1f\n", what, ms, floorMs, floorMs > 0 ? ms / floorMs : 0.0);
}

// A command of the main window: its median time, and how often it read the
// view from the file and reset the list (the same on every run).
struct Command
{
    double ms = 0;
    double floorMs = 0; // the bare list query, timed in turn with the command
    int reads = 0;
    int resets = 0;
};

// sortedFloorMs, where given: the bare query in the list's order, which no
// listing of the view can go below.
void report(const char *what, const Command &command, double goal, double sortedFloorMs = 0)
{
    const double floorMs = command.floorMs;
    std::printf("%-34s %9.2f ms   floor %8.2f ms   ratio %5.2f (goal %.1f)   list reads %d, resets %d", what,
                command.ms, floorMs, floorMs > 0 ? command.ms / floorMs : 0.0, goal, command.reads, command.resets);
    if (sortedFloorMs > 0)
        std::printf("; %.2f x the query in name order", command.ms / sortedFloorMs);
    std::printf("\n");
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QTemporaryDir dir;
    qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toUtf8());
    const QString program = dir.path() + u'/';
    const QString data = program + QStringLiteral("Data");
    QElapsedTimer generation;
    generation.start();
    BenchCatalog::generate(data, Camlets, [](int i, std::mt19937 &random) {
        return QStringLiteral("Camlet %1 %2").arg(random() % 100000).arg(i);
    });
    std::printf("generated %d camlets in %.0f ms\n\n", Camlets, double(generation.elapsed()));
    const QString file = CatalogSchema::tableFile(data, QStringLiteral("Glimdeck"));

    // Table engine against bare SQLite.
    CatalogTable table;
    const double open = medianMs(5, [&] { table.open(data, QStringLiteral("Glimdeck")); });
    const double openFloor = medianMs(5, [&] {
        SqliteDatabase db(file, SqliteDatabase::Mode::ReadWriteExisting);
        SqliteStatement q(db, "SELECT ID FROM Glimdeck ORDER BY ID");
        while (q.step()) {
        }
    });
    report("open", open, openFloor);

    const double filter = medianMs(9, [&] {
        table.setFilterCaseInsensitive(true);
        table.setFilter(QStringLiteral("Category"), QStringLiteral("World"));
        table.setFiltered(true);
        (void)table.recordCount();
    });
    SqliteDatabase floorDb(file, SqliteDatabase::Mode::ReadWriteExisting);
    const double filterFloor = medianMs(9, [&] {
        SqliteStatement q(floorDb, "SELECT ID FROM Glimdeck WHERE Category = ?1 COLLATE NOCASE ORDER BY ID");
        q.bind(1, QStringLiteral("World"));
        while (q.step()) {
        }
    });
    report("category filter + record count", filter, filterFloor);

    table.setFiltered(false);
    const double walk = medianMs(3, [&] {
        for (const CamletListRow &row : table.listRows()) {
            table.moveToId(row.id);
            (void)table.fieldAsString(QStringLiteral("Name"));
        }
    });
    const double walkFloor = medianMs(3, [&] {
        SqliteStatement q(floorDb, "SELECT Name FROM Glimdeck ORDER BY ID");
        while (q.step())
            (void)q.text(0);
    });
    report("full walk reading Name", walk, walkFloor);

    // Name search over every camlet: the table's one query against the same
    // query on bare SQLite, and against a walk that reads each row's fields.
    struct Search
    {
        const char *what;
        const char *text;
        std::optional<QString> category;
        bool favorites;
    };
    const Search searches[] = {
        {"search: few hits", "camlet 4242", std::nullopt, false},
        {"search: every row a hit", "cam", std::nullopt, false},
        {"search: Favorites scope", "cam", std::nullopt, true},
        {"search: User Cams scope", "t 1", QStringLiteral("User Cams"), false},
    };
    for (const Search &search : searches) {
        const QString capitals = CatalogSearch::capitals(QString::fromLatin1(search.text));
        size_t hits = 0;
        const double ms =
            medianMs(5, [&] { hits = table.searchRows(capitals, search.category, search.favorites).size(); });
        const double floorMs = medianMs(5, [&] {
            QString sql = QStringLiteral("SELECT ID, Name, Category FROM Glimdeck WHERE Name LIKE ?1 ESCAPE '\\'");
            if (search.category)
                sql += QStringLiteral(" AND Category = ?2");
            if (search.favorites)
                sql += QStringLiteral(" AND Favorites <> 0");
            SqliteStatement q(floorDb, sql + QStringLiteral(" ORDER BY ID"));
            q.bind(1, u'%' + capitals + u'%');
            if (search.category)
                q.bind(2, *search.category);
            std::vector<CatalogTable::NameHit> rows;
            while (q.step())
                rows.push_back({q.integer(0), q.text(1), q.text(2)});
        });
        char label[80];
        std::snprintf(label, sizeof label, "%s (%zu)", search.what, hits);
        report(label, ms, floorMs);
    }
    const QString cam = CatalogSearch::capitals(QStringLiteral("camlet 4242"));
    const double walkSearch = medianMs(3, [&] {
        const SearchRules::Scope all;
        std::vector<qint64> hits;
        for (const CamletListRow &row : table.listRows()) {
            table.moveToId(row.id);
            if (SearchRules::isHit(cam, table.fieldAsString(QStringLiteral("Name")),
                                   table.fieldAsString(QStringLiteral("Category")),
                                   table.fieldAsBoolean(QStringLiteral("Favorites")), all))
                hits.push_back(table.currentId());
        }
    });
    report("search as a walk of the table", walkSearch, walkFloor);
    {
        TfrSearch dialog(&table, [](size_t) {});
        dialog.show();
        auto *text = dialog.findChild<QLineEdit *>(QStringLiteral("eFor"));
        auto *start = dialog.findChild<QPushButton *>(QStringLiteral("bOK"));
        auto *header = dialog.findChild<QTreeView *>(QStringLiteral("ListView"))->header();
        for (const char *typed : {"camlet 4242", "cam"}) {
            text->setText(QString::fromLatin1(typed));
            const double ms = medianMs(5, [&] {
                start->click();
                app.processEvents();
            });
            const double sortMs = medianMs(5, [&] {
                Q_EMIT header->sectionClicked(0);
                app.processEvents();
            });
            std::printf("%-34s %9.2f ms   header sort %8.2f ms\n",
                        typed[3] ? "search dialog, few hits" : "search dialog, 100,000 hits", ms, sortMs);
        }
    }

    // The integrity check runs before the first write after an open.
    const double check = medianMs(3, [&] {
        SqliteStatement q(floorDb, "PRAGMA quick_check");
        q.step();
    });
    const auto post = [&] {
        table.first();
        table.edit();
        table.post();
    };
    table.close();
    table.open(data, QStringLiteral("Glimdeck"));
    const double firstPost = medianMs(1, post);
    const double laterPost = medianMs(5, post);
    report("first post after open (checks)", firstPost, check);
    report("later post", laterPost, check);
    table.close();

    // The main window's list.
    BenchSettings::writeReturningUser(SettingsFile::defaultPath(), QStringLiteral("Animals"));
    const long before = rssKb();
    TfrMain w(ProgramPlaces::portable(program));
    w.show();
    app.processEvents();
    auto *camlets = w.findChild<CamletGrid *>(QStringLiteral("Camlets"));
    auto *model = w.findChild<CamletListModel *>(QStringLiteral("CamletsModel"));
    auto *world = w.findChild<FlatButton *>(QStringLiteral("bWorld"));
    auto *people = w.findChild<FlatButton *>(QStringLiteral("bPeople"));
    const auto queryListFloor = [&] {
        SqliteStatement q(floorDb,
                          "SELECT ID, Name, Country, Continent, Type, Favorites, Bold, Italic, Underline, Color"
                          " FROM Glimdeck WHERE Category = ?1 COLLATE NOCASE ORDER BY ID");
        q.bind(1, QStringLiteral("World"));
        while (q.step())
            for (int c = 0; c < 10; ++c)
                (void)q.value(c);
    };
    const double listFloor = medianMs(9, queryListFloor);
    // The same rows in the list's order (by name, any case), for comparison.
    const double sortedFloor = medianMs(9, [&] {
        SqliteStatement q(floorDb,
                          "SELECT ID, Name, Country, Continent, Type, Favorites, Bold, Italic, Underline, Color"
                          " FROM Glimdeck WHERE Category = ?1 COLLATE NOCASE ORDER BY Name COLLATE NOCASE, ID");
        q.bind(1, QStringLiteral("World"));
        while (q.step())
            for (int c = 0; c < 10; ++c)
                (void)q.value(c);
    });
    std::printf("%-34s %9.2f ms   (the floor of the ratios below: %.2f ms, in ID order)\n",
                "bare list query in name order", sortedFloor, listFloor);
    auto *easyTable = w.findChild<CatalogTable *>(QStringLiteral("EasyTable1"));
    int resets = 0;
    QObject::connect(model, &QAbstractItemModel::modelReset, [&resets] { ++resets; });
    // Runs a command ten times after its set-up, timing only the command,
    // with the bare list query timed next to each run: the machine's pace
    // drifts, and each pair meets the same pace.
    const auto command = [&](const std::function<void(int)> &setUp, const std::function<void()> &run) {
        std::vector<double> times, floors;
        Command result;
        const auto timeFloor = [&] {
            QElapsedTimer f;
            f.start();
            queryListFloor();
            floors.push_back(double(f.nsecsElapsed()) / 1e6);
        };
        for (int i = 0; i < 10; ++i) {
            setUp(i);
            app.processEvents();
            // Before the command and after it in turn: whichever goes first
            // finds the file's pages in memory for the other.
            if (i % 2 == 0)
                timeFloor();
            const int readsBefore = easyTable->viewReads();
            const int resetsBefore = resets;
            QElapsedTimer t;
            t.start();
            run();
            app.processEvents();
            times.push_back(double(t.nsecsElapsed()) / 1e6);
            result.reads = easyTable->viewReads() - readsBefore;
            result.resets = resets - resetsBefore;
            if (i % 2 == 1)
                timeFloor();
        }
        std::sort(times.begin(), times.end());
        std::sort(floors.begin(), floors.end());
        result.ms = times[times.size() / 2];
        result.floorMs = floors[floors.size() / 2];
        return result;
    };
    int flip = 0;
    report("category switch (list of ~14,000)", command([](int) {}, [&] { (flip++ % 2 ? world : people)->click(); }),
           1.3, sortedFloor);
    // A category's rows read in the list's order, in the C locale and in one
    // whose collation is a collator's (most users'), next to the bare query
    // in name order.
    for (const char *locale : {"C", "de_DE"}) {
        QLocale::setDefault(QLocale(QLatin1String(locale)));
        CatalogTable ordered; // its collation is the locale's at its making
        ordered.open(data, QStringLiteral("Glimdeck"));
        ordered.setListOrder(QStringLiteral("Name"), Qt::AscendingOrder);
        ordered.setFilterCaseInsensitive(true);
        ordered.setFilter(QStringLiteral("Category"), QStringLiteral("World"));
        ordered.setFiltered(true);
        const double read = medianMs(9, [&] { (void)ordered.listRows(); });
        const QByteArray what = QByteArray("list rows of World, ") + locale + " locale";
        report(what.constData(), read, sortedFloor);
    }
    QLocale::setDefault(QLocale::system());
    bool ascending = true;
    const double sort = medianMs(9, [&] {
        model->sort(CamletListModel::CountryColumn, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
        ascending = !ascending;
        app.processEvents();
    });
    report("header sort by country", sort, listFloor);
    int row = 0;
    const double move = medianMs(51, [&] {
        camlets->setCurrentIndex(model->index(row += 97, 0));
        app.processEvents();
    });
    report("move of the current row", move, listFloor);

    // The commands that change a row, without their questions; each step is
    // timed alone, after its view has been set up.
    {
        Registry store;
        Registry::Key r = store.openKey(Settings::OnDelete.keyPath(), true);
        for (const FlagSetting *confirmation : {&Settings::OnDelete, &Settings::OnAdd, &Settings::OnRemove})
            r.write(*confirmation, false);
    }
    auto *favourites = w.findChild<FlatButton *>(QStringLiteral("bFavourite"));
    auto *moveDialog = w.findChild<TfrMove *>();
    const auto action = [&](const char *name) { return w.findChild<QAction *>(QLatin1String(name)); };
    const auto onRowOf = [&](FlatButton *view) {
        return [&, view](int i) {
            view->click();
            camlets->setCurrentIndex(model->index(100 + 37 * i, 0));
        };
    };
    const auto trigger = [&](const char *name) { return [&, name] { action(name)->trigger(); }; };
    // A write with nothing to read: what the disk's commit costs, part of every command below.
    const double commit = medianMs(9, [&] {
        SqliteStatement q(floorDb, "UPDATE Glimdeck SET Favorites = Favorites WHERE ID = 1");
        q.step();
    });
    std::printf("%-34s %9.2f ms\n", "commit of one row (no read)", commit);
    report("delete (World view)", command(onRowOf(world), trigger("DeleteCamlet")), 1.5);
    report("add to favourites (shows Favorites)", command(onRowOf(world), trigger("AddtoFavourites1")), 1.5);
    report("remove from favourites (Favorites)", command(onRowOf(favourites), trigger("RemovefromFavorites")), 1.5);
    const auto moveToAnimals = [&] {
        // Answered as soon as the dialog's own event loop runs.
        QTimer::singleShot(0, moveDialog, [moveDialog] {
            auto *categoryBox = moveDialog->findChild<QComboBox *>(QStringLiteral("Category"));
            categoryBox->setCurrentIndex(categoryBox->findText(QStringLiteral("Animals")));
            moveDialog->findChild<QPushButton *>(QStringLiteral("bOK"))->click();
        });
        action("MoveCamlet")->trigger();
    };
    report("move to Animals (shows Animals)", command(onRowOf(world), moveToAnimals), 1.5);

    // The whole catalogue in the list: the worst case for memory and sorting.
    easyTable->setFiltered(false);
    const double all = medianMs(3, [&] {
        model->reload();
        app.processEvents();
    });
    report("list of all 100,000 camlets", all, listFloor * 7);
    std::printf("\nlist memory with all camlets loaded: %.1f MB (window and model, RSS growth)\n",
                double(rssKb() - before) / 1024.0);
    return 0;
}
