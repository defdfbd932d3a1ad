#pragma once

#include "MainWindowTest.h"
#include "TfrCheck.h"

#include <QLatin1String>
#include <QString>
#include <gtest/gtest.h>

// The main window's check window, opened from its command with time-outs
// short enough for a test, and its widgets found by name.
class CheckWindowTest : public MainWindowTest
{
protected:
    TfrCheck *openCheckWith(int connectMs, int stallMs, int wholeMs, int retryPauseMs)
    {
        triggerAction("CheckCamlets");
        auto *check = window->findChild<TfrCheck *>(QStringLiteral("frCheck"));
        if (check)
            check->setTimeouts(connectMs, stallMs, wholeMs, retryPauseMs);
        return check;
    }

    template <class T> T *in(TfrCheck *check, const char *name)
    {
        T *found = check->findChild<T *>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
};
