#pragma once

#include <QApplication>

// The one QApplication of a test program that shows windows.
inline void ensureTestApplication()
{
    static int argc = 1;
    static char name[] = "glimmerscope-test";
    static char *argv[] = {name, nullptr};
    if (!qApp)
        new QApplication(argc, argv);
}
