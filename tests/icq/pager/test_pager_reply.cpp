#include "PagerReply.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// A reply of `size` bytes, none of them NUL, that tells where each byte was.
QByteArray reply(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char('a' + i % 26);
    return bytes;
}

// A server that hands out its reply in the given portions, one per read, and
// records how much was asked for each time.
struct Portions
{
    QByteArray bytes;
    std::vector<qsizetype> sizes; // what each read returns; -1 for a failed read
    std::vector<qsizetype> asked;
    qsizetype at = 0;
    size_t next = 0;

    qsizetype operator()(char *buffer, qsizetype size)
    {
        asked.push_back(size);
        if (next >= sizes.size())
            return 0;
        const qsizetype n = sizes[next++];
        if (n < 0)
            return -1;
        std::memcpy(buffer, bytes.constData() + at, size_t(n));
        at += n;
        return n;
    }
};

struct WholeReply
{
    qsizetype size;
    int reads;
};

class ReadingAWholeReply : public ::testing::TestWithParam<WholeReply>
{
};

TEST_P(ReadingAWholeReply, takesReadsUntilOneComesBackShort)
{
    const QByteArray bytes = reply(GetParam().size);
    const PagerReply::Reading r = PagerReply::read(bytes);
    EXPECT_EQ(r.reads, GetParam().reads);
    EXPECT_EQ(r.text, bytes);
}

INSTANTIATE_TEST_SUITE_P(Sizes, ReadingAWholeReply,
                         ::testing::Values(WholeReply{0, 1}, WholeReply{1, 1}, WholeReply{1023, 1}, WholeReply{1024, 2},
                                           WholeReply{1025, 2}, WholeReply{2048, 3}, WholeReply{2500, 3},
                                           WholeReply{3072, 4}));

TEST(PagerReply, everyReadAsksForOneBufferOf1024Bytes)
{
    Portions server{reply(2500), {1024, 1024, 452}};
    const PagerReply::Reading r = PagerReply::read(std::ref(server));
    EXPECT_EQ(r.reads, 3);
    EXPECT_EQ(server.asked, (std::vector<qsizetype>{1024, 1024, 1024}));
    EXPECT_EQ(r.text.size(), 2500);
}

TEST(PagerReply, aShortReadEndsTheReplyEvenWhenMoreWouldFollow)
{
    Portions server{reply(3000), {1024, 600, 1024, 352}};
    const PagerReply::Reading r = PagerReply::read(std::ref(server));
    EXPECT_EQ(r.reads, 2);
    EXPECT_EQ(r.text, reply(3000).left(1624));
}

TEST(PagerReply, aFailedReadCountsAsNone)
{
    Portions server{reply(2048), {1024, -1, 1024}};
    const PagerReply::Reading r = PagerReply::read(std::ref(server));
    EXPECT_EQ(r.reads, 2);
    EXPECT_EQ(r.text, reply(2048).left(1024));
}

TEST(PagerReply, aNulEndsTheTextOfItsChunkOnly)
{
    QByteArray bytes = reply(1500);
    bytes[10] = '\0';
    bytes[1030] = '\0';
    const PagerReply::Reading r = PagerReply::read(bytes);
    EXPECT_EQ(r.reads, 2);
    // The first chunk gives bytes 0-9; the second starts at 1024 and stops at 1030.
    EXPECT_EQ(r.text, bytes.left(10) + bytes.mid(1024, 6));
}

TEST(PagerReply, aChunkThatStartsWithNulGivesNothingButReadingGoesOn)
{
    QByteArray bytes = reply(2100);
    bytes[0] = '\0';
    const PagerReply::Reading r = PagerReply::read(bytes);
    EXPECT_EQ(r.reads, 3);
    EXPECT_EQ(r.text, bytes.mid(1024));
}

} // namespace
