#include "MultipartStreamParser.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Fed
{
    QList<QByteArray> bodies;
    QList<QByteArray> types; // each part's Content-Type
    MultipartStreamParser::Error error = MultipartStreamParser::Error::None;
    bool closed = false;
};

// Feeds the pieces in order, taking each part as it completes.
Fed feedPieces(const QByteArray &boundary, const QList<QByteArray> &pieces, qint64 maxPart = 1 << 20)
{
    MultipartStreamParser parser(boundary, maxPart);
    Fed fed;
    for (const QByteArray &piece : pieces) {
        qsizetype done = 0;
        while (done < piece.size()) {
            const qsizetype took = parser.feed(piece.constData() + done, piece.size() - done);
            done += took;
            if (parser.hasPart()) {
                const MultipartStreamParser::Part part = parser.takePart();
                fed.bodies << part.body;
                fed.types << part.header("content-type");
            } else if (took == 0) {
                break; // failed: it takes nothing more
            }
        }
    }
    fed.error = parser.error();
    fed.closed = parser.closed();
    return fed;
}

struct StreamCase
{
    const char *name;
    QByteArray contentType;
    QByteArray body;
    QList<QByteArray> parts;
};

const QByteArray Jpeg1 = QByteArray("\xFF\xD8\r\n--notit\r\n\n--frame-x\r\nA\xFF\xD9", 27);
const QByteArray Jpeg2 = QByteArray("\xFF\xD8\nsecond\r\n\xFF\xD9", 13);

std::string caseName(const ::testing::TestParamInfo<StreamCase> &info)
{
    return info.param.name;
}

class StreamForms : public ::testing::TestWithParam<StreamCase>
{
};

// Every form is fed whole, in two pieces split at every byte, and a byte at a time.
TEST_P(StreamForms, yieldsThePartsHoweverTheBytesArrive)
{
    const StreamCase &c = GetParam();
    const std::optional<QByteArray> boundary = MultipartStreamParser::boundaryOf(c.contentType);
    ASSERT_TRUE(boundary.has_value());

    const Fed whole = feedPieces(*boundary, {c.body});
    EXPECT_EQ(whole.bodies, c.parts);
    EXPECT_EQ(whole.error, MultipartStreamParser::Error::None);
    for (qsizetype split = 1; split < c.body.size(); ++split) {
        const Fed fed = feedPieces(*boundary, {c.body.left(split), c.body.mid(split)});
        ASSERT_EQ(fed.bodies, c.parts) << "split at " << split;
    }
    QList<QByteArray> bytes;
    for (char b : c.body)
        bytes << QByteArray(1, b);
    EXPECT_EQ(feedPieces(*boundary, bytes).bodies, c.parts);
}

INSTANTIATE_TEST_SUITE_P(
    Multipart, StreamForms,
    ::testing::Values(
        StreamCase{"lengthsCrLf",
                   "multipart/x-mixed-replace; boundary=frame",
                   "--frame\r\nContent-Type: image/jpeg\r\nContent-Length: 27\r\n\r\n" + Jpeg1 +
                       "\r\n--frame\r\nContent-Type: image/jpeg\r\nContent-Length: 13\r\n\r\n" + Jpeg2 + "\r\n",
                   {Jpeg1, Jpeg2}},
        StreamCase{"noLengthsCrLf",
                   "multipart/x-mixed-replace;boundary=\"frame\"",
                   "--frame\r\nContent-Type: image/jpeg\r\n\r\n" + Jpeg1 +
                       "\r\n--frame\r\nContent-Type: image/jpeg\r\n\r\n" + Jpeg2 + "\r\n--frame\r\n",
                   {Jpeg1, Jpeg2}},
        StreamCase{"noLengthsLf",
                   "multipart/x-mixed-replace; boundary=frame",
                   "--frame\nContent-Type: image/jpeg\n\n" + Jpeg1 + "\n--frame\n\n" + Jpeg2 + "\n--frame--\n",
                   {Jpeg1, Jpeg2}},
        StreamCase{"dashesInParameterSentAsIs",
                   "Multipart/X-Mixed-Replace; charset=x; Boundary=--myboundary",
                   "--myboundary\r\nContent-Length: 13\r\n\r\n" + Jpeg2 + "\r\n--myboundary\r\n\r\n" + Jpeg1 +
                       "\r\n--myboundary\r\n",
                   {Jpeg2, Jpeg1}},
        StreamCase{"dashesInParameterAndBeforeIt",
                   "multipart/x-mixed-replace; boundary=\"--my;b\"",
                   "----my;b\r\n\r\n" + Jpeg2 + "\r\n----my;b  \r\nContent-Length: 27\r\n\r\n" + Jpeg1 + "----my;b--",
                   {Jpeg2, Jpeg1}},
        StreamCase{"preambleAndPaddingIgnored",
                   "multipart/x-mixed-replace; boundary=frame",
                   "This is a preamble\r\n--frames are not it\r\n-\r\n--frame\r\nX-Note: a: b\r\n\r\n" + Jpeg2 +
                       "\r\n--frame\r\n\r\n\r\n--frame\r\n",
                   {Jpeg2, QByteArray()}},
        StreamCase{"longestBoundaryAmongLinesThatNearlyMatchIt",
                   "multipart/x-mixed-replace; boundary=" + QByteArray(70, 'b'),
                   "--" + QByteArray(69, 'b') + "\r\n--" + QByteArray(70, 'b') + "\r\n\r\n--" + QByteArray(70, 'b') +
                       "x\n--" + QByteArray(69, 'b') + "\n" + Jpeg2 + "\r\n--" + QByteArray(70, 'b') + "--",
                   {"--" + QByteArray(70, 'b') + "x\n--" + QByteArray(69, 'b') + "\n" + Jpeg2}},
        StreamCase{"lengthThenJunkBeforeBoundary",
                   "multipart/x-mixed-replace; boundary=frame",
                   "--frame\r\nContent-Length: 13\r\n\r\n" + Jpeg2 + "\r\n\r\ntrailing junk\r\n--frame\r\n\r\n" +
                       Jpeg1 + "\r\n--frame\r\n",
                   {Jpeg2, Jpeg1}}),
    caseName);

TEST(MultipartBoundary, isTakenOnlyFromAMixedReplaceTypeWithABoundary)
{
    EXPECT_EQ(MultipartStreamParser::boundaryOf("multipart/x-mixed-replace; boundary=a b"), QByteArray("a b"));
    EXPECT_EQ(MultipartStreamParser::boundaryOf("multipart/x-mixed-replace;boundary=\"q;r\";x=1"), QByteArray("q;r"));
    EXPECT_FALSE(MultipartStreamParser::boundaryOf("image/jpeg").has_value());
    EXPECT_FALSE(MultipartStreamParser::boundaryOf("multipart/mixed; boundary=a").has_value());
    EXPECT_FALSE(MultipartStreamParser::boundaryOf("multipart/x-mixed-replace").has_value());
    EXPECT_FALSE(MultipartStreamParser::boundaryOf("multipart/x-mixed-replace; boundary=\"\"").has_value());
}

TEST(MultipartLimits, aPartBeyondTheCapIsAnErrorWithOrWithoutItsLength)
{
    const QByteArray big(200, 'x');
    const Fed announced = feedPieces("b", {"--b\r\nContent-Length: 200\r\n\r\n" + big}, 100);
    EXPECT_EQ(announced.error, MultipartStreamParser::Error::PartTooLarge);
    EXPECT_TRUE(announced.bodies.isEmpty());

    const Fed open = feedPieces("b", {"--b\r\n\r\n", big, big}, 100);
    EXPECT_EQ(open.error, MultipartStreamParser::Error::PartTooLarge);
    EXPECT_TRUE(open.bodies.isEmpty());

    // Exactly at the cap is still a part.
    const Fed atCap = feedPieces("b", {"--b\r\n\r\n" + big.left(100) + "\r\n--b\r\n"}, 100);
    EXPECT_EQ(atCap.bodies, QList<QByteArray>{big.left(100)});

    const Fed header = feedPieces("b", {"--b\r\nX: " + QByteArray(MultipartStreamParser::MaxHeaderBytes, 'h')});
    EXPECT_EQ(header.error, MultipartStreamParser::Error::HeaderTooLarge);
}

// A boundary longer than the standard's 70 characters is refused before any
// byte is read: searched for, it would cost every line its length.
TEST(MultipartLimits, aBoundaryBeyondSeventyCharactersIsRefused)
{
    const QByteArray body = "--" + QByteArray(70, 'b') + "\r\n\r\n" + Jpeg2 + "\r\n--" + QByteArray(70, 'b') + "--";
    const Fed atMost = feedPieces(QByteArray(70, 'b'), {body});
    EXPECT_EQ(atMost.bodies, QList<QByteArray>{Jpeg2});
    EXPECT_TRUE(atMost.closed);
    // Its dashes sent in the parameter count toward the length.
    const QByteArray dashed = "--" + QByteArray(68, 'b');
    EXPECT_EQ(feedPieces(dashed, {dashed + "\r\n\r\n" + Jpeg2 + "\r\n" + dashed + "--"}).bodies,
              QList<QByteArray>{Jpeg2});

    for (const QByteArray &boundary : {QByteArray(71, 'b'), "--" + QByteArray(69, 'b'), QByteArray(100'000, 'b')}) {
        MultipartStreamParser parser(boundary, 1 << 20);
        EXPECT_EQ(parser.error(), MultipartStreamParser::Error::BoundaryTooLong) << boundary.size();
        const QByteArray stream = "--" + boundary + "\r\n\r\n" + Jpeg2 + "\r\n";
        EXPECT_EQ(parser.feed(stream.constData(), stream.size()), 0);
        EXPECT_FALSE(parser.hasPart());
    }
}

TEST(MultipartLimits, heldBytesStayBoundedOverThousandsOfParts)
{
    MultipartStreamParser parser("b", 1 << 20);
    QList<qsizetype> sent, taken;
    qint64 most = 0;
    for (int i = 0; i < 3000; ++i) {
        // Both forms, in several sizes, fed in odd pieces.
        const QByteArray body(1000 + (i % 7) * 500, char('a' + i % 26));
        const QByteArray head = i % 2 ? "--b\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n"
                                      : QByteArray("--b\r\n\r\n");
        const QByteArray piece = head + body + "\r\n";
        sent << body.size();
        qsizetype done = 0;
        while (done < piece.size()) {
            done += parser.feed(piece.constData() + done, qMin<qsizetype>(333, piece.size() - done));
            most = qMax(most, parser.heldBytes());
            if (parser.hasPart())
                taken << parser.takePart().body.size();
        }
    }
    EXPECT_EQ(taken, sent);
    EXPECT_LT(most, 3 * 4000);
}

} // namespace
