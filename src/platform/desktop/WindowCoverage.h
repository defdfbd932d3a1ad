#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>

class QWidget;

// Tells whether the X server reports a top-level window as fully covered by
// other windows, so work that only feeds the window's picture can pause. Qt
// reports a minimised window as unexposed but a covered one as exposed, so
// the window's visibility changes are asked for from the X server itself.
// Elsewhere (another platform, offscreen) a window is never covered.
class WindowCoverage final : public QObject, private QAbstractNativeEventFilter
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WindowCoverage)

public:
    explicit WindowCoverage(QWidget *window);
    ~WindowCoverage() override;

    // Starts watching the window's native window as it is now (call it once
    // the window is shown; again after it was created anew).
    void watch();
    bool isCovered() const { return m_covered; }

Q_SIGNALS:
    void coveredChanged(bool covered);

private:
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

    QWidget *m_window;
    unsigned long m_watched = 0;
    bool m_covered = false;
};
