// A status label draws its texts from layouts it keeps: the pixels must be a
// plain QLabel's, whatever the text, alignment, font, state or size.
#include "StatusLabel.h"

#include "TestApplication.h"

#include <QImage>
#include <QLabel>

#include <gtest/gtest.h>

namespace {

QImage drawn(QLabel &label)
{
    return label.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

TEST(StatusLabel, drawsAndMeasuresEachTextAsAPlainLabelDoes)
{
    ensureTestApplication();
    QFont bold;
    bold.setBold(true);
    const struct
    {
        QString text;
        Qt::Alignment alignment;
        QSize size;
        QFont font;
        bool enabled;
    } cases[] = {
        {QStringLiteral("Please wait 3 seconds for update"), Qt::AlignLeft | Qt::AlignVCenter, {300, 13}, {}, true},
        {QStringLiteral("2 minutes old"), Qt::AlignRight | Qt::AlignVCenter, {120, 13}, {}, true},
        {QStringLiteral("49217 bytes of total 49217 recieved"), Qt::AlignLeft | Qt::AlignVCenter, {90, 13}, {}, true},
        {QStringLiteral("<b>not markup</b> & no mnemonic"), Qt::AlignLeft | Qt::AlignVCenter, {260, 20}, bold, true},
        {QStringLiteral("Connecting..."), Qt::AlignHCenter | Qt::AlignTop, {200, 30}, {}, false},
        {QStringLiteral("Ünïcödé ✓ 東京"), Qt::AlignRight | Qt::AlignBottom, {200, 25}, {}, true},
        {QString(), Qt::AlignLeft | Qt::AlignVCenter, {100, 13}, {}, true},
        // Longer than any kept layout: drawn as it comes.
        {QStringLiteral("Service Unavailable ").repeated(40), Qt::AlignLeft | Qt::AlignVCenter, {400, 13}, {}, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        QLabel plain;
        plain.setTextFormat(Qt::PlainText);
        StatusLabel status;
        for (QLabel *label : {&plain, static_cast<QLabel *>(&status)}) {
            label->setFont(c.font);
            label->setAlignment(c.alignment);
            label->setEnabled(c.enabled);
            label->resize(c.size);
        }
        // Twice: the second time comes from the kept layout.
        for (int round = 0; round < 2; ++round) {
            plain.setText(c.text);
            status.setText(c.text);
            EXPECT_TRUE(drawn(status) == drawn(plain)) << "round " << round;
            EXPECT_EQ(status.textWidth(c.text), QFontMetrics(c.font).horizontalAdvance(c.text));
        }
    }
}

// Set to keep its tail, a label cuts a text too wide for it with an
// ellipsis before the tail and draws that as a plain label would; a text that
// fits, or a label not set so, is drawn whole (clipped).
TEST(StatusLabel, cutsAWideTextBeforeTheTailItKeeps)
{
    ensureTestApplication();
    const QString tail = QStringLiteral(" (next try in 59 s)");
    const QString failure = QStringLiteral("The server's reason phrase, long enough to fill any line");
    const QFontMetrics metrics{QFont()};
    const int tailWidth = metrics.horizontalAdvance(tail);
    const struct
    {
        int width;
        qsizetype keepTail;
        bool cut;
    } cases[] = {
        {metrics.horizontalAdvance(failure + tail) + 2, tail.size(), false},
        {tailWidth + 60, tail.size(), true},
        {tailWidth + 2, tail.size(), true}, // room for the tail alone
        {tailWidth + 60, 0, true},          // cut, nothing kept
        {tailWidth + 60, -1, false},        // clipped as a QLabel clips
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " keeping " << c.keepTail);
        StatusLabel status;
        status.setCut(c.keepTail);
        status.resize(c.width, 13);
        status.setText(failure + tail);
        const QString shown = status.shownText();
        if (!c.cut) {
            EXPECT_EQ(shown, failure + tail);
            continue;
        }
        EXPECT_LE(metrics.horizontalAdvance(shown), c.width);
        if (c.width < tailWidth + metrics.horizontalAdvance(QChar(0x2026))) {
            EXPECT_EQ(shown, tail); // not even the ellipsis fits before it
            continue;
        }
        if (c.keepTail > 0) {
            EXPECT_TRUE(shown.endsWith(tail)) << shown.toStdString();
        }
        EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
        EXPECT_TRUE(failure.startsWith(shown.left(shown.indexOf(QChar(0x2026))))) << shown.toStdString();
        QLabel plain;
        plain.setTextFormat(Qt::PlainText);
        plain.resize(status.size());
        plain.setText(shown);
        EXPECT_TRUE(drawn(status) == drawn(plain));
    }
}

} // namespace
