#include "CountryList.h"

#include <gtest/gtest.h>

TEST(CountryListTest, countryListStartsWithNoCountryAndHoldsEveryEditorEntry)
{
    const QStringList &countries = CountryList::countries();
    ASSERT_EQ(countries.size(), 290);
    EXPECT_TRUE(countries.first().isEmpty());
    EXPECT_EQ(countries[1], QStringLiteral("Afghanistan"));
    EXPECT_EQ(countries.last(), QStringLiteral("Zimbabwe"));
    EXPECT_EQ(countries.count(QString()), 1);
    QStringList unique = countries;
    EXPECT_EQ(unique.removeDuplicates(), 0) << "the list must have no repeated entry";
}

TEST(CountryListTest, oddSpellingsAndNearDuplicatesStayAsTheEditorOffersThem)
{
    for (const char *name :
         {"LLibyan Arab Jamahiriya", "United States (Mississipi)", "Cote d'Ivoire", "Antigua", "Antigua and Barbuda",
          "Barbuda", "Cocos (Keeling) Islands", "Cocos-Keeling Islands", "Saint Kitts and Nevis", "St. Kitts", "Nevis",
          "Guam (U.S. Territory)", "Scotland", "Wales", "United States (D.C.)", "Sao Tome & Principe"})
        EXPECT_TRUE(CountryList::isCountry(QString::fromUtf8(name))) << name;
    for (const char *name : {"Libyan Arab Jamahiriya", "United States (Mississippi)", "United States", "USA"})
        EXPECT_FALSE(CountryList::isCountry(QString::fromUtf8(name))) << name;
    // "LLibyan" keeps its place after "Lithuania".
    EXPECT_EQ(CountryList::countryIndex(QStringLiteral("LLibyan Arab Jamahiriya")),
              CountryList::countryIndex(QStringLiteral("Lithuania")) + 1);
}

TEST(CountryListTest, continentsAreTheSevenOfTheEditor)
{
    EXPECT_EQ(CountryList::continents(),
              QStringList({QStringLiteral("Africa"), QStringLiteral("Antarctica"), QStringLiteral("Asia"),
                           QStringLiteral("Australia & Oceania"), QStringLiteral("Europe"),
                           QStringLiteral("North America"), QStringLiteral("South America")}));
    EXPECT_FALSE(CountryList::isContinent(QString()));
    EXPECT_FALSE(CountryList::isContinent(QStringLiteral("Oceania")));
}

TEST(CountryListTest, lookupIgnoresCaseOnlyWhenAsked)
{
    EXPECT_EQ(CountryList::countryIndex(QStringLiteral("germany")), -1);
    EXPECT_EQ(CountryList::countryIndex(QStringLiteral("germany"), Qt::CaseInsensitive),
              CountryList::countryIndex(QStringLiteral("Germany")));
    EXPECT_EQ(CountryList::continentIndex(QStringLiteral("north america"), Qt::CaseInsensitive), 5);
    EXPECT_EQ(CountryList::countryIndex(QString()), 0);
}
