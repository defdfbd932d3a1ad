#include "JpegDecoder.h"
#include "PictureFailureText.h"

#include <gtest/gtest.h>

inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// Bodies that servers send in place of a picture, through the very decoder
// the check and the wall use: its message, in plain words.
TEST(PictureFailureText, whatTheServerSentIsSaidInPlainWords)
{
    struct Case
    {
        QByteArray body;
        const char *words;
    };
    for (const Case &c : {
             Case{"<!DOCTYPE html><html><body>Offline</body></html>", "The server sent a web page, not a picture"},
             Case{"<html><head></head></html>", "The server sent a web page, not a picture"},
             Case{"\n<html></html>", "The server sent a web page, not a picture"},
             Case{" <?xml version=\"1.0\"?><error/>", "The server sent a web page, not a picture"},
             Case{QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "The server sent a PNG picture, not a JPEG"},
             Case{"GIF89a\x01\x00\x01\x00", "The server sent a GIF picture, not a JPEG"},
             Case{"{\"error\":\"no camera\"}", "The server sent data, not a picture"},
             Case{"Camera offline", "The server sent something other than a picture"},
         }) {
        SCOPED_TRACE(c.body.left(12).toStdString());
        const JpegDecoder::Result decoded = JpegDecoder::decodeData(c.body);
        ASSERT_FALSE(decoded.ok());
        EXPECT_EQ(PictureFailureText::inWords(decoded.error), QString::fromUtf8(c.words))
            << decoded.error.toStdString();
    }
    EXPECT_EQ(PictureFailureText::inWords(QStringLiteral("Empty reply")),
              QStringLiteral("The server sent an empty reply"));
    // Texts that already say what happened stay as they are.
    for (const char *text : {"404 Not Found", "Connection refused", "Picture too large: 90000 x 90000 pixels", ""})
        EXPECT_EQ(PictureFailureText::inWords(QString::fromUtf8(text)), QString::fromUtf8(text));
}

} // namespace
