#pragma once

// What the start-up benchmark's child processes share: the program's own
// start and the floor program each report, in one line on standard output,
// the time to the first paint of the list with rows, the idle memory a second
// later and the median category switch.
#include "BenchMeasure.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <utility>
#include <vector>

namespace ListChild {

inline qint64 monotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Watches a list's viewport: the first paint with rows, and each paint after.
class PaintWatch final : public QObject
{
public:
    PaintWatch(QAbstractItemView *view) : m_view(view) { view->viewport()->installEventFilter(this); }
    bool painted = false;

    // Runs the work, then the event loop until the list has been painted.
    double timeToPaint(const std::function<void()> &work)
    {
        const qint64 start = monotonicNs();
        painted = false;
        work();
        while (!painted)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return double(monotonicNs() - start) / 1e6;
    }

    std::function<void()> onFirstPaint;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && m_view->model() && m_view->model()->rowCount() > 0) {
            painted = true;
            if (onFirstPaint) // after the paint itself has been done
                QTimer::singleShot(0, std::exchange(onFirstPaint, {}));
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QAbstractItemView *m_view;
};

// What a child reports: start-up time, idle memory and a category switch.
inline int finishChild(QApplication &app, PaintWatch &watch, qint64 startNs, const std::function<void(bool)> &switchTo)
{
    watch.onFirstPaint = [&] {
        const double startUp = double(monotonicNs() - startNs) / 1e6;
        QTimer::singleShot(1000, [&, startUp] {
            const long idle = BenchMeasure::rssKb();
            std::vector<double> switches;
            for (int i = 0; i < 9; ++i)
                switches.push_back(watch.timeToPaint([&] { switchTo(i % 2 == 0); }));
            std::sort(switches.begin(), switches.end());
            std::printf("%.2f %ld %.2f\n", startUp, idle, switches[switches.size() / 2]);
            std::fflush(stdout);
            QCoreApplication::exit(0);
        });
    };
    return app.exec();
}

} // namespace ListChild
