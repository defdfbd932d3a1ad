#include "CamletRecord.h"
#include "CamletSourceFile.h"
#include "Categories.h"
#include "CountryList.h"

#include <QFile>
#include <QHash>
#include <QSet>
#include <QUrl>
#include <gtest/gtest.h>

#include <map>

// The supplied catalogue is what a new user watches first: every camlet must
// be a real camera whose owner documents its picture address, so each block
// is checked together with the comment lines right above it.

namespace {

QString field(const CamletSourceFile::Row &row, CamletRecord::Field f)
{
    return row.values[f].toString();
}

// The comment lines directly above each block (no blank line between), by the
// line number of the block's first field.
std::map<int, QStringList> commentsAboveBlocks(const QString &text)
{
    std::map<int, QStringList> above;
    QStringList pending;
    bool inBlock = false;
    const QStringList lines = text.split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.isEmpty()) {
            pending.clear();
            inBlock = false;
        } else if (line.startsWith(u'#')) {
            if (!inBlock)
                pending << line;
        } else if (!inBlock) {
            inBlock = true;
            above[int(i) + 1] = pending;
            pending.clear();
        }
    }
    return above;
}

// A reserved name for examples (example.com, cams.example, www.example.org):
// such an address can never show a picture.
bool isExampleHost(const QString &host)
{
    const QStringList labels = host.toLower().split(u'.');
    return labels.contains(QStringLiteral("example")) || host.toLower().endsWith(QLatin1String(".invalid")) ||
           host.toLower().endsWith(QLatin1String(".test"));
}

QString documentingPage(const QStringList &comments)
{
    for (const QString &comment : comments) {
        const QString text = comment.mid(1).trimmed();
        if (text.startsWith(QLatin1String("Source:")))
            return text.mid(int(qstrlen("Source:"))).trimmed();
    }
    return {};
}

class SuppliedCatalogue : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QFile file(QStringLiteral(GLIM_CATALOG_SOURCE));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        text = QString::fromUtf8(file.readAll());
        source = CamletSourceFile::parse(text);
        for (const auto &error : source.errors())
            ADD_FAILURE() << "line " << error.line << ": " << qPrintable(error.message);
        ASSERT_TRUE(source.isValid());
    }

    QString text;
    CamletSourceFile source;
};

TEST(SuppliedCatalogueRules, commentsAreTakenFromRightAboveTheirOwnBlock)
{
    const auto above = commentsAboveBlocks(QStringLiteral("# header\n"
                                                          "\n"
                                                          "# Source: https://a.org/\n"
                                                          "# Terms: free\n"
                                                          "Name: A\n"
                                                          "# inside the block\n"
                                                          "Category: World\n"
                                                          "\n"
                                                          "# Source: https://lost.org/\n"
                                                          "\n"
                                                          "Name: B\n"));
    ASSERT_EQ(above.size(), 2u);
    EXPECT_EQ(above.at(5), (QStringList{QStringLiteral("# Source: https://a.org/"), QStringLiteral("# Terms: free")}));
    EXPECT_EQ(documentingPage(above.at(5)), QStringLiteral("https://a.org/"));
    EXPECT_TRUE(above.at(11).isEmpty()) << "a comment cut off by a blank line names no block";

    for (const char *host : {"example.com", "cams.example", "www.example.org", "EXAMPLE.net", "x.invalid", "a.test"})
        EXPECT_TRUE(isExampleHost(QString::fromLatin1(host))) << host;
    for (const char *host : {"sdo.gsfc.nasa.gov", "counterexample.com", "examples.org", "weathercam.digitraffic.fi"})
        EXPECT_FALSE(isExampleHost(QString::fromLatin1(host))) << host;
}

TEST_F(SuppliedCatalogue, everyCamletNamesThePageThatDocumentsItsRealAddress)
{
    const auto above = commentsAboveBlocks(text);
    ASSERT_FALSE(source.rows().empty());
    QSet<QString> urls;
    for (const auto &row : source.rows()) {
        const QString name = field(row, CamletRecord::Name);
        SCOPED_TRACE(qPrintable(name));
        const auto comments = above.find(row.line);
        ASSERT_NE(comments, above.end());

        const QUrl page(documentingPage(comments->second), QUrl::StrictMode);
        EXPECT_TRUE(page.isValid() &&
                    (page.scheme() == QLatin1String("https") || page.scheme() == QLatin1String("http")))
            << "no '# Source: <page>' right above the camlet";
        EXPECT_FALSE(page.host().isEmpty() || isExampleHost(page.host())) << qPrintable(page.toString());

        const QString address = field(row, CamletRecord::PictureURL);
        const QUrl url(address, QUrl::StrictMode);
        EXPECT_TRUE(url.isValid() &&
                    QStringList({QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("rtsp")})
                        .contains(url.scheme()))
            << qPrintable(address);
        EXPECT_FALSE(url.host().isEmpty() || isExampleHost(url.host())) << qPrintable(address);
        EXPECT_FALSE(urls.contains(address)) << "picture address twice: " << qPrintable(address);
        urls.insert(address);

        const QUrl homepage(field(row, CamletRecord::Homepage), QUrl::StrictMode);
        EXPECT_TRUE(homepage.isValid() && !homepage.host().isEmpty() && !isExampleHost(homepage.host()))
            << qPrintable(homepage.toString());
        const QString email = field(row, CamletRecord::Email);
        EXPECT_FALSE(isExampleHost(email.section(u'@', 1))) << qPrintable(email);
    }
}

TEST_F(SuppliedCatalogue, placesComeFromTheEditorsListsAndCategoriesLeaveUserCamsToTheUser)
{
    QHash<QString, int> perOwner;
    QSet<QString> categories;
    for (const auto &row : source.rows()) {
        const QString name = field(row, CamletRecord::Name);
        const QString country = field(row, CamletRecord::Country);
        const QString continent = field(row, CamletRecord::Continent);
        EXPECT_TRUE(!country.isEmpty() && CountryList::isCountry(country)) << qPrintable(name);
        EXPECT_TRUE(CountryList::isContinent(continent)) << qPrintable(name);

        const QString category = field(row, CamletRecord::Category);
        const auto view = Categories::viewListing(category);
        ASSERT_TRUE(view.has_value()) << qPrintable(name) << ": " << qPrintable(category);
        const Categories::Category &listedBy = Categories::All[*view];
        EXPECT_STREQ(listedBy.filterField, "Category") << qPrintable(name);
        EXPECT_STRNE(listedBy.caption, "User Cams") << qPrintable(name);
        EXPECT_EQ(category, QLatin1String(listedBy.filterValue)) << "spelt as the button: " << qPrintable(name);
        categories.insert(category);

        const QString owner = field(row, CamletRecord::OwnerName);
        EXPECT_FALSE(owner.isEmpty()) << qPrintable(name);
        ++perOwner[owner];
    }
    for (auto it = perOwner.cbegin(); it != perOwner.cend(); ++it)
        EXPECT_LE(it.value(), 5) << "one owner's cameras crowd out the others: " << qPrintable(it.key());
    EXPECT_GE(categories.size(), 3);
}

TEST_F(SuppliedCatalogue, aFewFavouritesAndHighlightedNamesShowEveryStyle)
{
    int favourites = 0, bold = 0, italic = 0, underline = 0, coloured = 0, windowText = 0;
    QSet<QString> favouriteCategories;
    for (const auto &row : source.rows()) {
        if (row.values[CamletRecord::Favorites].toBool()) {
            ++favourites;
            favouriteCategories.insert(field(row, CamletRecord::Category));
        }
        bold += row.values[CamletRecord::Bold].toBool();
        italic += row.values[CamletRecord::Italic].toBool();
        underline += row.values[CamletRecord::Underline].toBool();
        const qint64 color = row.values[CamletRecord::Color].toLongLong();
        coloured += color != 0 && color != 0x80000008LL;
        windowText += color == 0x80000008LL;
        EXPECT_GT(row.values[CamletRecord::Update].toLongLong(), 0)
            << "an interval the owner's pace allows, not the viewer's default: "
            << qPrintable(field(row, CamletRecord::Name));
    }
    EXPECT_GE(favourites, 2);
    EXPECT_GE(favouriteCategories.size(), 2);
    EXPECT_LT(favourites, int(source.rows().size()));
    EXPECT_GT(bold, 0);
    EXPECT_GT(italic, 0);
    EXPECT_GT(underline, 0);
    EXPECT_GT(coloured, 0);
    EXPECT_GT(windowText, 0);
}

} // namespace
