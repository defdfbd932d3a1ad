#pragma once

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>

#include <gtest/gtest.h>

// Runs step on the modal window once one is up, from context's event loop; a
// modal window that never comes fails the step instead of leaving the test
// waiting.
inline void whenModal(QObject *context, std::function<void(QWidget *)> step)
{
    QTimer::singleShot(0, context, [step = std::move(step)] {
        if (QTest::qWaitFor([] { return QApplication::activeModalWidget() != nullptr; }, 5000))
            step(QApplication::activeModalWidget());
        else
            ADD_FAILURE() << "no modal window came up";
    });
}
