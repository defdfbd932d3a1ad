#pragma once

#include <QLabel>

// A one-line label of plain text that changes often and whose texts repeat,
// from one second to the next and from one window to another (a viewer's
// status and the picture's age). Each text is laid out once for every such
// label of the same font, then only drawn; QLabel lays it out at each paint.
class StatusLabel final : public QLabel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StatusLabel)

public:
    explicit StatusLabel(QWidget *parent = nullptr);

    // The width of text in the label's font, as QFontMetrics gives it.
    int textWidth(const QString &text) const;

    // A text wider than the label is clipped as a QLabel clips it, unless
    // this is set: then it is cut with an ellipsis before its last keepTail
    // characters, which are never cut (a countdown behind a failure's text).
    void setCut(qsizetype keepTail) { m_keepTail = keepTail; }
    // What the label draws of its text at its present width.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    struct Texts;
    // The layouts for the label's font, shared with every label of that font.
    Texts *m_texts;
    qsizetype m_keepTail = -1;
};
