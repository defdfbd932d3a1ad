#include "AddRules.h"

#include <gtest/gtest.h>

namespace {

TEST(AddRules, okNeedsAnAddressANameAndACategory)
{
    const QString url = QStringLiteral("http://cam.example/a.jpg");
    const QString name = QStringLiteral("Harbour");
    const QString category = QStringLiteral("World");
    EXPECT_TRUE(AddRules::canStore(url, name, category));
    EXPECT_FALSE(AddRules::canStore(QString(), name, category));
    EXPECT_FALSE(AddRules::canStore(url, QString(), category));
    EXPECT_FALSE(AddRules::canStore(url, name, QString()));
    // A blank is text: the rule asks for something typed, not for sense.
    EXPECT_TRUE(AddRules::canStore(QStringLiteral(" "), QStringLiteral(" "), category));
}

TEST(AddRules, theDuplicateWarningComesOncePerAddressAndNeverForTheEditedRowsOwn)
{
    const QString a = QStringLiteral("http://cam.example/a.jpg");
    const QString b = QStringLiteral("http://cam.example/b.jpg");
    const struct
    {
        const char *what;
        AddRules::UrlExit exit;
        bool warns;
    } cases[] = {
        {"a new address", {a, false, false, {}, {}}, false},
        {"a known address while adding", {a, true, false, {}, {}}, true},
        {"the same address again", {a, true, false, {}, a}, false},
        {"another known address after a warning", {b, true, false, {}, a}, true},
        {"the edited row's own address", {a, true, true, a, {}}, false},
        {"another row's address while editing", {b, true, true, a, {}}, true},
        {"the loaded address counts only while editing", {a, true, false, a, {}}, true},
        // Nothing warned about yet reads as an empty address warned about.
        {"an empty address, even if some row holds one", {QString(), true, false, {}, {}}, false},
        {"the same address differing in case", {a.toUpper(), true, true, a, a}, true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AddRules::warnsOfDuplicate(c.exit), c.warns) << c.what;
}

} // namespace
