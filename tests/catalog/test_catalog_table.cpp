#include "CatalogError.h"
#include "CatalogFile.h"
#include "CatalogFixture.h"
#include "CatalogSchema.h"
#include "CatalogTable.h"
#include "SqliteDatabase.h"
#include "SqliteStatement.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const QString Glimdeck = QStringLiteral("Glimdeck");

class Catalog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = dir.filePath(QStringLiteral("Data"));
        makeCatalog(folder, {
                                {QStringLiteral("Harbour"), QStringLiteral("World")},
                                {QStringLiteral("Otters"), QStringLiteral("Animals"), true},
                                {QStringLiteral("Desk"), QStringLiteral("User Cams")},
                                {QStringLiteral("Garden"), QStringLiteral("User cams"), true},
                                {QStringLiteral("Square"), QStringLiteral("World")},
                                {QStringLiteral("Odd one"), QStringLiteral("Favorites"), true},
                            });
        table.open(folder, Glimdeck);
    }
    void filter(const char *field, const char *value)
    {
        table.setFilterCaseInsensitive(true);
        table.setFilter(QString::fromLatin1(field), QString::fromLatin1(value));
        table.setFiltered(true);
    }
    // The names the list shows, each read again from its row made current.
    QStringList namesInView()
    {
        QStringList names;
        for (const CamletListRow &row : table.listRows()) {
            EXPECT_TRUE(table.moveToId(row.id)) << row.name.toStdString();
            names << table.fieldAsString(QStringLiteral("Name"));
            EXPECT_EQ(names.back(), row.name);
        }
        return names;
    }
    // The names of rows made current one by one, as the list's rows are.
    static QStringList namesOf(CatalogTable &t, const std::vector<qint64> &ids)
    {
        QStringList names;
        for (const qint64 id : ids) {
            EXPECT_TRUE(t.moveToId(id)) << id;
            names << t.fieldAsString(QStringLiteral("Name"));
        }
        return names;
    }
    QString error(const std::function<void()> &call)
    {
        try {
            call();
        } catch (const CatalogError &e) {
            return QString::fromUtf8(e.what());
        }
        return {};
    }
    QByteArray fileBytes(const QString &name)
    {
        QFile f(name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir dir;
    QString folder;
    CatalogTable table;
};

TEST_F(Catalog, filterDecidesRecordCountAndNavigation)
{
    EXPECT_EQ(table.recordCount(), 6);
    filter("Category", "World");
    EXPECT_EQ(table.recordCount(), 2);
    EXPECT_EQ(namesInView(), (QStringList{QStringLiteral("Harbour"), QStringLiteral("Square")}));
    filter("Category", "User Cams");
    EXPECT_EQ(namesInView(), (QStringList{QStringLiteral("Desk"), QStringLiteral("Garden")}));
    filter("Favorites", "True");
    EXPECT_EQ(namesInView(),
              (QStringList{QStringLiteral("Otters"), QStringLiteral("Garden"), QStringLiteral("Odd one")}));
    filter("Category", "Nothing");
    EXPECT_EQ(table.recordCount(), 0);
    EXPECT_EQ(table.currentId(), -1);
    table.setFiltered(false);
    EXPECT_EQ(table.recordCount(), 6);
}

TEST_F(Catalog, readsFieldsByNameInAnyCaseWithBooleansAsText)
{
    ASSERT_TRUE(CatalogFile::selectListed(table, QStringLiteral("Otters")));
    EXPECT_EQ(table.fieldAsString(QStringLiteral("FAVORITES")), QStringLiteral("True"));
    EXPECT_EQ(table.fieldAsString(QStringLiteral("Bold")), QStringLiteral("False"));
    EXPECT_TRUE(table.fieldAsBoolean(QStringLiteral("Favorites")));
    EXPECT_EQ(table.fieldAsInteger(QStringLiteral("ICQ")), 0);
    EXPECT_EQ(table.fieldAsString(QStringLiteral("Ownername")), QStringLiteral("Owner"));
    EXPECT_FALSE(error([&] { table.fieldAsString(QStringLiteral("Nope")); }).isEmpty());
}

TEST_F(Catalog, positionalWriteChangesOnlyTheGivenFields)
{
    ASSERT_TRUE(CatalogFile::selectListed(table, QStringLiteral("Harbour")));
    const qint64 id = table.currentId();
    table.edit();
    table.setFieldValues({QVariant(), QVariant(), QVariant(), QVariant(), QStringLiteral("User cams")});
    table.post();
    table.edit();
    table.setFieldValues({{}, {}, {}, {}, {}, {}, {}, QStringLiteral("True")});
    table.post();
    ASSERT_TRUE(table.moveToId(id));
    EXPECT_EQ(table.fieldAsString(QStringLiteral("Name")), QStringLiteral("Harbour"));
    EXPECT_EQ(table.fieldAsString(QStringLiteral("Category")), QStringLiteral("User cams"));
    EXPECT_EQ(table.fieldAsString(QStringLiteral("Favorites")), QStringLiteral("True"));
    EXPECT_EQ(table.fieldAsInteger(QStringLiteral("Update")), 30);
    EXPECT_EQ(table.fieldAsString(QStringLiteral("Country")), QStringLiteral("France"));
}

TEST_F(Catalog, anEditWritesBackNoFieldItLeftAloneSoItsBytesAndTypeStay)
{
    ASSERT_TRUE(CatalogFile::selectListed(table, QStringLiteral("Harbour")));
    const qint64 id = table.currentId();
    const auto raw = [&](const char *field) {
        SqliteDatabase db(CatalogSchema::tableFile(folder, Glimdeck), SqliteDatabase::Mode::ReadWriteExisting);
        SqliteStatement select(db, QStringLiteral("SELECT typeof(\"%1\") || ':' || hex(\"%1\") FROM %2 WHERE ID = ?1")
                                       .arg(QLatin1String(field), Glimdeck));
        select.bind(1, id);
        return select.step() ? select.text(0) : QString();
    };
    {
        SqliteDatabase db(CatalogSchema::tableFile(folder, Glimdeck), SqliteDatabase::Mode::ReadWriteExisting);
        // A blob that is no UTF-8, and text that is none either.
        db.exec(QStringLiteral("UPDATE Glimdeck SET OwnerName = X'C3FF00', Email = CAST(X'E282' AS TEXT) WHERE ID = %1")
                    .arg(id)
                    .toUtf8()
                    .constData());
    }
    ASSERT_TRUE(table.moveToId(id));
    for (const bool changeSomething : {false, true}) {
        table.edit();
        if (changeSomething)
            table.setFieldValues({QStringLiteral("Harbour North")});
        table.post();
        EXPECT_EQ(raw("OwnerName"), QStringLiteral("blob:C3FF00")) << changeSomething;
        EXPECT_EQ(raw("Email"), QStringLiteral("text:E282")) << changeSomething;
    }
    EXPECT_EQ(raw("Name"),
              QStringLiteral("text:") + QString::fromLatin1(QByteArray("Harbour North").toHex().toUpper()));

    // The row another program deleted meanwhile is still reported, changed or not.
    table.edit();
    CatalogFile(folder).remove(QStringLiteral("Harbour North"));
    EXPECT_EQ(error([&] { table.post(); }), QStringLiteral("Record not found: it was deleted by another user"));
}

TEST_F(Catalog, assignmentConvertsTextToTheFieldsType)
{
    table.insert();
    table.setFieldValue(QStringLiteral("Update"), QStringLiteral(" 45 "));
    table.setFieldValue(QStringLiteral("Bold"), QStringLiteral("True"));
    table.setFieldValue(QStringLiteral("Color"), qint64(0x80000008));
    EXPECT_EQ(table.fieldAsInteger(QStringLiteral("Update")), 45);
    EXPECT_TRUE(table.fieldAsBoolean(QStringLiteral("Bold")));
    EXPECT_EQ(table.fieldAsInteger(QStringLiteral("Color")), qint64(qint32(0x80000008)));
    EXPECT_EQ(error([&] { table.setFieldValue(QStringLiteral("Update"), QStringLiteral("soon")); }),
              QStringLiteral("'soon' is not a valid integer value"));
    EXPECT_EQ(error([&] { table.setFieldValue(QStringLiteral("Italic"), QStringLiteral("maybe")); }),
              QStringLiteral("'maybe' is not a valid boolean value"));
    // A bad value in a positional write leaves every field of the row as it was.
    table.setFieldValue(QStringLiteral("Name"), QStringLiteral("Kept"));
    EXPECT_FALSE(error([&] { table.setFieldValues({QStringLiteral("Lost"), {}, {}, QStringLiteral("x")}); }).isEmpty());
    EXPECT_EQ(table.fieldAsString(QStringLiteral("Name")), QStringLiteral("Kept"));
    table.cancel();
}

TEST_F(Catalog, cancelledInsertLeavesNoRowAndPostedRowsGetUniqueIds)
{
    table.insert();
    EXPECT_EQ(table.state(), CatalogTable::State::Insert);
    table.setFieldValue(QStringLiteral("Name"), QStringLiteral("Ghost"));
    table.cancel();
    EXPECT_EQ(table.state(), CatalogTable::State::Browse);
    EXPECT_EQ(table.recordCount(), 6);
    EXPECT_FALSE(CatalogFile::selectListed(table, QStringLiteral("Ghost")));

    std::set<qint64> ids;
    for (const CamletListRow &row : table.listRows())
        ids.insert(row.id);
    ASSERT_EQ(ids.size(), 6u);
    for (int i = 0; i < 3; ++i) {
        table.insert();
        table.setFieldValue(QStringLiteral("Name"), QStringLiteral("New %1").arg(i));
        table.post();
        EXPECT_TRUE(ids.insert(table.currentId()).second);
        EXPECT_EQ(table.fieldAsString(QStringLiteral("Name")), QStringLiteral("New %1").arg(i));
    }
    // A deleted row's key is never handed out again.
    const qint64 last = table.currentId();
    table.deleteRow(last);
    table.insert();
    table.post();
    EXPECT_GT(table.currentId(), last);
}

TEST_F(Catalog, refusedPostKeepsTheStateAndTheText)
{
    {
        SqliteDatabase db(CatalogSchema::tableFile(folder, Glimdeck), SqliteDatabase::Mode::ReadWriteExisting);
        db.exec("CREATE TRIGGER refuse BEFORE INSERT ON Glimdeck WHEN NEW.Name = 'Refused'"
                " BEGIN SELECT RAISE(ABORT, 'the disk said no'); END");
    }
    table.insert();
    table.setFieldValue(QStringLiteral("Name"), QStringLiteral("Refused"));
    EXPECT_EQ(error([&] { table.post(); }), QStringLiteral("the disk said no"));
    EXPECT_EQ(table.state(), CatalogTable::State::Insert);
    EXPECT_EQ(table.fieldAsString(QStringLiteral("Name")), QStringLiteral("Refused"));
    table.cancel();
    EXPECT_EQ(table.recordCount(), 6);
}

TEST_F(Catalog, textIsStoredLiterallyNeverAsSql)
{
    const QString hostile = QStringLiteral("x'); DROP TABLE Glimdeck; --\"");
    table.insert();
    table.setFieldValue(QStringLiteral("Name"), hostile);
    table.setFieldValue(QStringLiteral("Category"), hostile);
    table.post();
    filter("Category", hostile.toUtf8().constData());
    ASSERT_EQ(table.recordCount(), 1);
    EXPECT_EQ(table.fieldAsString(QStringLiteral("Name")), hostile);
    EXPECT_EQ(table.lookup(QStringLiteral("Category"), hostile, QStringLiteral("Name")).toString(), hostile);
}

TEST_F(Catalog, lookupSeesTheWholeTableLocateOnlyTheView)
{
    filter("Category", "World");
    EXPECT_EQ(table.lookup(QStringLiteral("Name"), QStringLiteral("Desk"), QStringLiteral("Category")).toString(),
              QStringLiteral("User Cams"));
    EXPECT_FALSE(
        table.lookup(QStringLiteral("PictureURL"), QStringLiteral("http://none/"), QStringLiteral("Name")).isValid());
    EXPECT_FALSE(CatalogFile::selectListed(table, QStringLiteral("Desk")));
    EXPECT_TRUE(CatalogFile::selectListed(table, QStringLiteral("Square")));
    const qint64 mark = table.currentId();
    table.first();
    EXPECT_EQ(table.fieldAsString(QStringLiteral("Name")), QStringLiteral("Harbour"));
    EXPECT_TRUE(table.moveToId(mark));
    EXPECT_EQ(table.fieldAsString(QStringLiteral("Name")), QStringLiteral("Square"));
}

TEST_F(Catalog, disabledControlsHearOfChangesOnceWhenEnabled)
{
    QSignalSpy data(&table, &CatalogTable::dataChanged);
    table.disableControls();
    for (int i = 0; i < 5; ++i) {
        table.insert();
        table.post();
    }
    filter("Category", "World");
    EXPECT_EQ(data.count(), 0);
    table.enableControls();
    EXPECT_EQ(data.count(), 1);
}

// A list that reloads on each announcement, as the main window's does.
struct ListeningList
{
    explicit ListeningList(CatalogTable &table)
    {
        QObject::connect(&table, &CatalogTable::dataChanged, [this, &table] {
            ++announcements;
            names.clear();
            for (const CamletListRow &row : table.listRows())
                names << row.name;
        });
    }
    int announcements = 0;
    QStringList names;
};

TEST_F(Catalog, aWriteThenAnotherViewHeldBackReadOnlyTheNewView)
{
    ListeningList list(table);
    filter("Category", "World");
    ASSERT_TRUE(CatalogFile::selectListed(table, QStringLiteral("Square")));
    const int reads = table.viewReads();
    const int announced = list.announcements;

    table.disableControls();
    table.edit();
    table.setFieldValue(QStringLiteral("Category"), QStringLiteral("Animals"));
    table.post();
    filter("Category", "Animals");
    EXPECT_EQ(table.viewReads(), reads); // nothing read while held back
    table.enableControls();

    EXPECT_EQ(table.viewReads() - reads, 1);
    EXPECT_EQ(list.announcements - announced, 1);
    EXPECT_EQ(list.names, (QStringList{QStringLiteral("Otters"), QStringLiteral("Square")}));
    // Another filter is another view: it starts on its first row.
    EXPECT_EQ(table.fieldAsString(QStringLiteral("Name")), QStringLiteral("Otters"));
    EXPECT_EQ(table.viewReads() - reads, 1);
}

TEST_F(Catalog, eachWriteReadsItsViewOnceAndAHeldBackOneStaysOnItsRow)
{
    ListeningList list(table);
    filter("Category", "User Cams");
    ASSERT_TRUE(CatalogFile::selectListed(table, QStringLiteral("Garden")));
    const qint64 garden = table.currentId();
    QSignalSpy current(&table, &CatalogTable::currentChanged);

    int reads = table.viewReads();
    table.edit();
    table.setFieldValue(QStringLiteral("Name"), QStringLiteral("Garden gate"));
    table.post();
    EXPECT_EQ(table.viewReads() - reads, 1);
    EXPECT_EQ(list.names, (QStringList{QStringLiteral("Desk"), QStringLiteral("Garden gate")}));

    reads = table.viewReads();
    table.disableControls();
    table.edit();
    table.setFieldValue(QStringLiteral("Name"), QStringLiteral("Garden"));
    table.post();
    table.enableControls();
    EXPECT_EQ(table.viewReads() - reads, 1);
    EXPECT_EQ(table.currentId(), garden);
    EXPECT_EQ(table.fieldAsString(QStringLiteral("Name")), QStringLiteral("Garden"));
    EXPECT_EQ(list.names, (QStringList{QStringLiteral("Desk"), QStringLiteral("Garden")}));

    // A held-back delete of the current row lands on the row in its place.
    table.first();
    reads = table.viewReads();
    table.disableControls();
    table.deleteRow(table.currentId());
    table.enableControls();
    EXPECT_EQ(table.viewReads() - reads, 1);
    EXPECT_EQ(list.names, QStringList{QStringLiteral("Garden")});
    EXPECT_EQ(table.currentId(), garden);
    EXPECT_GE(current.count(), 1);
}

TEST_F(Catalog, postSurvivesAKillRightAfterIt)
{
    table.close();
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        CatalogTable t;
        t.open(folder, Glimdeck);
        t.insert();
        t.setFieldValue(QStringLiteral("Name"), QStringLiteral("Durable"));
        t.post();
        ::kill(::getpid(), SIGKILL);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    table.open(folder, Glimdeck);
    EXPECT_EQ(table.recordCount(), 7);
    EXPECT_TRUE(CatalogFile::selectListed(table, QStringLiteral("Durable")));
}

TEST_F(Catalog, missingOrDamagedTablesAreReportedAndLeftAlone)
{
    table.close();
    CatalogTable t;
    EXPECT_TRUE(error([&] {
                    t.open(dir.filePath(QStringLiteral("Nowhere")), Glimdeck);
                }).contains(QStringLiteral("does not exist")));
    EXPECT_TRUE(error([&] { t.open(folder, QStringLiteral("Other")); }).contains(QStringLiteral("does not exist")));
    EXPECT_FALSE(QFile::exists(CatalogSchema::tableFile(folder, QStringLiteral("Other"))));
    EXPECT_FALSE(t.isOpen());

    const QString file = CatalogSchema::tableFile(folder, Glimdeck);
    // A file that is no database cannot be opened; one whose pages are
    // damaged may open for reading, but nothing is ever written to it.
    struct Case
    {
        const char *what;
        std::function<void(QByteArray &)> spoil;
        bool refusedAtOpen;
    };
    const Case cases[] = {
        {"not a database", [](QByteArray &bytes) { bytes = QByteArray(8192, 'z'); }, true},
        {"damaged pages",
         [](QByteArray &bytes) {
             for (qsizetype i = 4096; i < bytes.size(); i += 7)
                 bytes[i] = char(0xA5);
         },
         false},
    };
    const QByteArray original = fileBytes(file);
    for (const Case &c : cases) {
        QByteArray spoiled = original;
        c.spoil(spoiled);
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(spoiled);
        out.close();
        const QString text = error([&] { t.open(folder, Glimdeck); });
        if (c.refusedAtOpen) {
            EXPECT_TRUE(text.startsWith(QStringLiteral("Cannot open table 'Glimdeck'")))
                << c.what << ": " << text.toStdString();
            EXPECT_FALSE(t.isOpen()) << c.what;
        } else {
            ASSERT_TRUE(t.isOpen()) << c.what << ": " << text.toStdString();
            t.insert();
            t.setFieldValue(QStringLiteral("Name"), QStringLiteral("Written"));
            const QString refused = error([&] { t.post(); });
            EXPECT_TRUE(refused.contains(QStringLiteral("is damaged"))) << c.what << ": " << refused.toStdString();
            EXPECT_EQ(t.state(), CatalogTable::State::Insert) << c.what;
            t.cancel();
            EXPECT_TRUE(error([&] { t.deleteRow(1); }).contains(QStringLiteral("is damaged"))) << c.what;
            t.close();
        }
        EXPECT_EQ(fileBytes(file), spoiled) << c.what;
    }
}

TEST_F(Catalog, aWalkSkipsNothingWhenAnotherConnectionDeletesARow)
{
    QTemporaryDir other;
    const QString four = other.filePath(QStringLiteral("Data"));
    makeCatalog(four, {{QStringLiteral("A"), QStringLiteral("World")},
                       {QStringLiteral("B"), QStringLiteral("World")},
                       {QStringLiteral("C"), QStringLiteral("World")},
                       {QStringLiteral("D"), QStringLiteral("World")}});
    CatalogTable t;
    t.open(four, Glimdeck);
    ASSERT_EQ(t.recordCount(), 4);
    const std::vector<qint64> listed = CatalogFile::ids(four);
    {
        SqliteDatabase second(CatalogSchema::tableFile(four, Glimdeck), SqliteDatabase::Mode::ReadWriteExisting);
        second.exec("DELETE FROM Glimdeck WHERE Name = 'B'");
    }
    // The row that went reads as empty; the rows after it keep their own values.
    EXPECT_EQ(namesOf(t, listed).join(u'|'), QStringLiteral("A||C|D"));
}

TEST_F(Catalog, rowsOutsideTheViewAreSkippedWhenAViewRowHasGone)
{
    filter("Category", "World"); // Harbour and Square, with other rows between them
    ASSERT_EQ(table.recordCount(), 2);
    const std::vector<qint64> listed = CatalogFile::ids(folder, QStringLiteral("World"));
    {
        SqliteDatabase second(CatalogSchema::tableFile(folder, Glimdeck), SqliteDatabase::Mode::ReadWriteExisting);
        second.exec("DELETE FROM Glimdeck WHERE Name = 'Harbour'");
        second.exec("UPDATE Glimdeck SET Name = 'Moved' WHERE Name = 'Desk'");
    }
    EXPECT_EQ(namesOf(table, listed), (QStringList{QString(), QStringLiteral("Square")}));
}

TEST_F(Catalog, openingAnnouncesNothingUntilAViewIsChosen)
{
    table.close();
    QSignalSpy data(&table, &CatalogTable::dataChanged);
    table.open(folder, Glimdeck);
    EXPECT_EQ(data.count(), 0);
    // Asked before any filter, the table still answers for all of its rows.
    EXPECT_EQ(table.recordCount(), 6);

    // Switching the filter off announces the whole catalogue, and a list
    // that reloads on the announcement gets every row.
    std::vector<CamletListRow> announced;
    QObject::connect(&table, &CatalogTable::dataChanged, [&] { announced = table.listRows(); });
    table.setFiltered(false);
    EXPECT_EQ(data.count(), 1);
    ASSERT_EQ(announced.size(), 6u);
    EXPECT_EQ(announced.front().name, QStringLiteral("Harbour"));
    EXPECT_EQ(announced.back().name, QStringLiteral("Odd one"));
    EXPECT_TRUE(announced[1].favorites);
    // Outside an announcement the rows are read afresh.
    EXPECT_EQ(table.listRows().size(), 6u);

    filter("Category", "User Cams");
    EXPECT_EQ(data.count(), 2);
    ASSERT_EQ(announced.size(), 2u);
    EXPECT_EQ(announced[0].name, QStringLiteral("Desk"));
    EXPECT_EQ(announced[1].name, QStringLiteral("Garden"));
}

TEST_F(Catalog, operationsOnAClosedTableAreErrors)
{
    table.close();
    EXPECT_FALSE(error([&] { table.insert(); }).isEmpty());
    EXPECT_FALSE(error([&] { table.fieldAsString(QStringLiteral("Name")); }).isEmpty());
    EXPECT_EQ(table.recordCount(), 0);
}

TEST_F(Catalog, nameSearchLooksAtEveryRowWithTheFoldingAndScopesGiven)
{
    filter("Category", "World");
    const auto names = [&](const QString &capitals, const std::optional<QString> &category, bool favorites) {
        QStringList found;
        for (const auto &hit : table.searchRows(capitals, category, favorites))
            found << hit.name + u'/' + hit.category;
        return found;
    };
    EXPECT_EQ(names(QStringLiteral("E"), std::nullopt, false),
              (QStringList{QStringLiteral("Otters/Animals"), QStringLiteral("Desk/User Cams"),
                           QStringLiteral("Garden/User cams"), QStringLiteral("Square/World"),
                           QStringLiteral("Odd one/Favorites")}));
    EXPECT_EQ(names(QStringLiteral("sQu"), std::nullopt, false), QStringList{QStringLiteral("Square/World")});
    // Only a-z are folded: an accented small letter does not find its capital.
    table.insert();
    table.setFieldValues({QStringLiteral("CAFÉ"), {}, {}, {}, QStringLiteral("People")});
    table.post();
    EXPECT_TRUE(names(QStringLiteral("é"), std::nullopt, false).isEmpty());
    EXPECT_EQ(names(QStringLiteral("afÉ"), std::nullopt, false), QStringList{QStringLiteral("CAFÉ/People")});
    EXPECT_EQ(names(QStringLiteral("%"), std::nullopt, false), QStringList());
    EXPECT_EQ(names(QStringLiteral("DE"), QStringLiteral("User Cams"), false),
              QStringList{QStringLiteral("Desk/User Cams")});
    EXPECT_EQ(names(QStringLiteral("D"), QStringLiteral("User cams"), false),
              QStringList{QStringLiteral("Garden/User cams")});
    EXPECT_EQ(names(QStringLiteral("O"), std::nullopt, true),
              (QStringList{QStringLiteral("Otters/Animals"), QStringLiteral("Odd one/Favorites")}));
    EXPECT_EQ(table.recordCount(), 2); // the view is as it was
    table.close();
    EXPECT_FALSE(error([&] { table.searchRows(QStringLiteral("E"), std::nullopt, false); }).isEmpty());
}

} // namespace
