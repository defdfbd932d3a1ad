#include "CatalogSearch.h"

#include <gtest/gtest.h>

namespace {

QString u(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

TEST(CatalogSearch, capitalsChangeOnlyTheLettersAToZ)
{
    EXPECT_EQ(CatalogSearch::capitals(u("cam")), u("CAM"));
    EXPECT_EQ(CatalogSearch::capitals(u("Harbour cam 24/7")), u("HARBOUR CAM 24/7"));
    EXPECT_EQ(CatalogSearch::capitals(u("élan ß ı ǆ")), u("éLAN ß ı ǆ"));
    EXPECT_EQ(CatalogSearch::capitals(u("{az}`")), u("{AZ}`"));
    EXPECT_EQ(CatalogSearch::capitals(QString()), QString());
}

} // namespace
