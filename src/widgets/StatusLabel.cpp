#include "StatusLabel.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHash>
#include <QPainter>
#include <QStaticText>
#include <QStyle>

#include <memory>
#include <unordered_map>

namespace {

struct LaidOut
{
    QStaticText text;
    int width = 0;
};

} // namespace

// The texts laid out so far in one font, for all labels of the process in
// that font. Emptied when full: the texts of the moment come back at once.
// A text longer than a status line ever shows (a server's reason phrase may be
// any length) is not kept: its layout would hold far more than the line.
struct StatusLabel::Texts
{
    explicit Texts(const QFont &f) : font(f), metrics(f) {}

    static constexpr qsizetype MostKeptLength = 256;
    static bool kept(const QString &text) { return text.size() <= MostKeptLength; }

    const LaidOut &laidOut(const QString &text)
    {
        if (const auto found = texts.constFind(text); found != texts.constEnd())
            return *found;
        constexpr qsizetype MostTexts = 512;
        if (texts.size() >= MostTexts)
            texts.clear();
        LaidOut entry;
        entry.text.setTextFormat(Qt::PlainText);
        entry.text.setText(text);
        entry.text.prepare(QTransform(), font);
        entry.width = metrics.horizontalAdvance(text);
        return *texts.insert(text, std::move(entry));
    }

    // The one table of a font, made at its first use.
    static Texts *of(const QFont &font)
    {
        static std::unordered_map<QString, std::unique_ptr<Texts>> fonts;
        std::unique_ptr<Texts> &slot = fonts[font.key()];
        if (!slot)
            slot = std::make_unique<Texts>(font);
        return slot.get();
    }

    QFont font;
    QFontMetrics metrics;
    QHash<QString, LaidOut> texts;
};

StatusLabel::StatusLabel(QWidget *parent) : QLabel(parent), m_texts(Texts::of(font()))
{
    setTextFormat(Qt::PlainText);
}

int StatusLabel::textWidth(const QString &text) const
{
    if (text.isEmpty())
        return 0;
    return Texts::kept(text) ? m_texts->laidOut(text).width : m_texts->metrics.horizontalAdvance(text);
}

QString StatusLabel::shownText() const
{
    const QString &whole = text();
    const int room = contentsRect().width();
    if (m_keepTail < 0 || textWidth(whole) <= room)
        return whole;
    const QString tail = whole.right(qMin(m_keepTail, whole.size()));
    const QString head = whole.left(whole.size() - tail.size());
    const int headRoom = qMax(0, room - m_texts->metrics.horizontalAdvance(tail));
    return m_texts->metrics.elidedText(head, Qt::ElideRight, headRoom) + tail;
}

void StatusLabel::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange)
        m_texts = Texts::of(font());
    QLabel::changeEvent(event);
}

void StatusLabel::paintEvent(QPaintEvent *event)
{
    if (text().isEmpty())
        return;
    if (m_keepTail >= 0 && textWidth(text()) > contentsRect().width()) {
        QPainter painter(this);
        painter.setFont(font());
        painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
        painter.drawText(contentsRect(), int(QStyle::visualAlignment(layoutDirection(), alignment())), shownText());
        return;
    }
    if (!Texts::kept(text())) {
        QLabel::paintEvent(event);
        return;
    }
    const LaidOut &shown = m_texts->laidOut(text());
    const QRect area = contentsRect();
    const QSizeF size = shown.text.size();
    const Qt::Alignment align = QStyle::visualAlignment(layoutDirection(), alignment());
    qreal x = area.left();
    if (align & Qt::AlignRight)
        x = area.right() + 1 - size.width();
    else if (align & Qt::AlignHCenter)
        x = area.left() + (area.width() - size.width()) / 2;
    qreal y = area.top();
    if (align & Qt::AlignBottom)
        y = area.bottom() + 1 - size.height();
    else if (!(align & Qt::AlignTop))
        y = area.top() + (area.height() - size.height()) / 2;
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
    painter.setClipRect(area);
    painter.drawStaticText(QPointF(x, y), shown.text);
}
