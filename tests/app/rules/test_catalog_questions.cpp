/*
 * Checks how camlet names are quoted and how the confirmation questions use them. A name goes
 * between single quotes, each inner single quote is doubled, and each question embeds the quoted
 * name.
 */
#include "CatalogQuestions.h"

#include <gtest/gtest.h>

namespace {

TEST(CatalogQuestions, namesStandInSingleQuotesWithInnerQuotesDoubled)
{
    const std::pair<const char *, const char *> cases[] = {
        {"Harbour", "'Harbour'"},       {"Captain's deck", "'Captain''s deck'"}, {"''", "''''''"}, {"", "''"},
        {"\"Quoted\"", "'\"Quoted\"'"},
    };
    for (const auto &[name, quoted] : cases)
        EXPECT_EQ(CatalogQuestions::quotedName(QString::fromUtf8(name)), QString::fromUtf8(quoted)) << name;
}

TEST(CatalogQuestions, questionsReadAsTheCommandsAskThem)
{
    EXPECT_EQ(CatalogQuestions::deleteQuestion(QStringLiteral("Harbour")),
              QStringLiteral("Do you really want to delete 'Harbour' Camlet?"));
    EXPECT_EQ(CatalogQuestions::addToFavoritesQuestion(QStringLiteral("Tom's pier")),
              QStringLiteral("Do you really want to add 'Tom''s pier' Camlet to Favorites?"));
    EXPECT_EQ(CatalogQuestions::removeFromFavoritesQuestion(QStringLiteral("Sky")),
              QStringLiteral("Do you really want to remove 'Sky' Camlet from Favorites?"));
}

} // namespace
