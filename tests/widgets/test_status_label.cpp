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

} // namespace
