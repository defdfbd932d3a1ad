#include "ProgramSetup.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class ProgramSetupTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QString path(const QString &relative) const { return dir.filePath(relative); }
    void write(const QString &relative, const QByteArray &bytes) const
    {
        QDir().mkpath(QFileInfo(path(relative)).path());
        QFile f(path(relative));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray read(const QString &relative) const
    {
        QFile f(path(relative));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // An installed layout: prefix/bin and prefix/share/glimmerscope, the
    // user's data home elsewhere.
    ProgramPlaces installed() const
    {
        ProgramPlaces::Facts facts;
        facts.programFolder = path(QStringLiteral("usr/bin"));
        facts.installedShare = true;
        facts.xdgDataHome = path(QStringLiteral("home/data"));
        return ProgramPlaces::from(facts);
    }

    QTemporaryDir dir;
};

TEST_F(ProgramSetupTest, onlyAProgramFolderWithItsOwnCatalogueIsPortable)
{
    QDir().mkpath(path(QStringLiteral("usr/bin")));
    QDir().mkpath(path(QStringLiteral("usr/share/glimmerscope/Data")));
    qputenv("XDG_DATA_HOME", path(QStringLiteral("home/data")).toUtf8());
    ProgramPlaces::Facts facts = ProgramSetup::factsFor(path(QStringLiteral("usr/bin")));
    EXPECT_FALSE(facts.writableCatalog);
    EXPECT_TRUE(facts.installedShare);
    EXPECT_EQ(facts.xdgDataHome, path(QStringLiteral("home/data")));

    // A Data folder without a table is not a catalogue.
    QDir().mkpath(path(QStringLiteral("usr/bin/Data")));
    EXPECT_FALSE(ProgramSetup::factsFor(path(QStringLiteral("usr/bin"))).writableCatalog);
    write(QStringLiteral("usr/bin/Data/Glimdeck.sqlite"), "table");
    facts = ProgramSetup::factsFor(path(QStringLiteral("usr/bin")));
    EXPECT_TRUE(facts.writableCatalog);
    EXPECT_EQ(ProgramPlaces::from(facts).catalogFolder, path(QStringLiteral("usr/bin/Data")));
    qunsetenv("XDG_DATA_HOME");
}

TEST_F(ProgramSetupTest, theFirstStartCopiesTheSuppliedCatalogueAndLaterStartsKeepTheUsers)
{
    write(QStringLiteral("usr/share/glimmerscope/Data/Glimdeck.sqlite"), "supplied table");
    const ProgramPlaces places = installed();
    const QString users = QStringLiteral("home/data/Glimmerscope/Glimdeck.sqlite");

    const Outcome<bool> first = ProgramSetup::provideCatalog(places);
    ASSERT_TRUE(first.ok()) << qPrintable(first.error());
    EXPECT_TRUE(first.value());
    EXPECT_EQ(read(users), QByteArray("supplied table"));
    // Private to the user, and no half copy left behind.
    EXPECT_EQ(QFileInfo(path(QStringLiteral("home/data/Glimmerscope"))).permissions().toInt() & 0x0077, 0);
    EXPECT_EQ(QDir(path(QStringLiteral("home/data/Glimmerscope")))
                  .entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("Glimdeck.sqlite")});

    // The user's changes, and even a damaged table, are never replaced.
    for (const QByteArray &own : {QByteArray("the user's table"), QByteArray()}) {
        write(users, own);
        const Outcome<bool> again = ProgramSetup::provideCatalog(places);
        ASSERT_TRUE(again.ok()) << qPrintable(again.error());
        EXPECT_FALSE(again.value());
        EXPECT_EQ(read(users), own);
    }
    // Nor is a link of the user's, even one that leads nowhere.
    QFile::remove(path(users));
    ASSERT_TRUE(QFile::link(path(QStringLiteral("nowhere")), path(users)));
    EXPECT_FALSE(ProgramSetup::provideCatalog(places).value());
    EXPECT_TRUE(QFileInfo(path(users)).isSymLink());
}

TEST_F(ProgramSetupTest, aCopyThatCannotBeMadeSaysWhyAndLeavesNoTable)
{
    // No supplied table.
    const Outcome<bool> missing = ProgramSetup::provideCatalog(installed());
    ASSERT_FALSE(missing.ok());
    EXPECT_TRUE(missing.error().contains(path(QStringLiteral("usr/share/glimmerscope/Data/Glimdeck.sqlite"))))
        << qPrintable(missing.error());
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("home"))));

    // A data home that cannot hold a folder (a file is in the way).
    write(QStringLiteral("usr/share/glimmerscope/Data/Glimdeck.sqlite"), "supplied table");
    write(QStringLiteral("home/data"), "a file");
    const Outcome<bool> blocked = ProgramSetup::provideCatalog(installed());
    ASSERT_FALSE(blocked.ok());
    EXPECT_TRUE(blocked.error().contains(QStringLiteral("home/data/Glimmerscope/Glimdeck.sqlite")))
        << qPrintable(blocked.error());

    // A portable program folder copies nothing.
    const Outcome<bool> portable = ProgramSetup::provideCatalog(ProgramPlaces::portable(path(QStringLiteral("p"))));
    ASSERT_TRUE(portable.ok());
    EXPECT_FALSE(portable.value());
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("p/Data"))));
}

} // namespace
