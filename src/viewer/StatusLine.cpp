#include "StatusLine.h"

#include "FormWidgets.h"
#include "StatusLabel.h"
#include "ViewerTexts.h"

#include <QLabel>
#include <QTimer>

StatusLine::StatusLine(QLabel *caption, StatusLabel *status, StatusLabel *age)
    : QObject(status->parentWidget()), m_caption(caption), m_status(status), m_age(age),
      m_countTimer(FormWidgets::named(new QTimer(this), "CountTimer"))
{
    m_countTimer->setSingleShot(true);
    connect(m_countTimer, &QTimer::timeout, this, &StatusLine::showWaitingCount);
}

void StatusLine::place(int top, int width)
{
    m_width = width;
    m_caption->setGeometry(1, top, 44, 13);
    m_status->setGeometry(46, top, qMax(0, width - 46), 13);
    placeTexts();
}

void StatusLine::show(const QString &text)
{
    m_waitingCount.clear();
    m_countTimer->stop();
    // Most texts of a cycle repeat the one on display: nothing to lay out then.
    if (text == m_status->text())
        return;
    // A long failure text is cut, its countdown never.
    m_status->setCut(ViewerTexts::retryTailLength(text));
    m_status->setText(text);
    placeTexts();
}

void StatusLine::showCount(const QString &count)
{
    // A picture from a near server comes in many pieces within a few
    // milliseconds: their counts would only be laid out and painted, never read.
    m_waitingCount = count;
    const qint64 since = m_countShown.isValid() ? m_countShown.elapsed() : CountPause;
    if (since >= CountPause)
        showWaitingCount();
    else if (!m_countTimer->isActive())
        m_countTimer->start(int(CountPause - since));
}

void StatusLine::showWaitingCount()
{
    if (m_waitingCount.isEmpty())
        return;
    m_countShown.start();
    const QString count = m_waitingCount;
    show(count);
}

void StatusLine::showAge(const QString &whole, const QString &brief)
{
    if (whole == m_age->toolTip() && brief == m_briefAge)
        return;
    m_briefAge = brief;
    m_age->setToolTip(whole);
    placeTexts();
}

void StatusLine::placeTexts()
{
    constexpr int Left = 46, Gap = 6, RightMargin = 2;
    const int top = m_status->y();
    const int right = m_width - RightMargin;
    const int statusEnd = Left + m_status->textWidth(m_status->text());
    const QString full = m_age->toolTip();
    const int room = right - statusEnd - Gap;
    QString shown;
    int ageWidth = 0;
    const int fullWidth = m_age->textWidth(full);
    const int briefWidth = m_age->textWidth(m_briefAge);
    if (!full.isEmpty() && room >= fullWidth) {
        shown = full;
        ageWidth = fullWidth;
    } else if (!m_briefAge.isEmpty() && room >= briefWidth) {
        shown = m_briefAge;
        ageWidth = briefWidth;
    }
    m_age->setText(shown);
    m_age->setGeometry(right - ageWidth, top, ageWidth, 13);
    m_age->setVisible(!shown.isEmpty());
    m_status->setGeometry(Left, top, qMax(0, (shown.isEmpty() ? m_width : right - ageWidth - Gap) - Left), 13);
    // A text cut to fit is there whole when the mouse rests on it.
    m_status->setToolTip(m_status->shownText() == m_status->text() ? QString() : m_status->text());
}
