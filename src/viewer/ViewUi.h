#pragma once

#include "ZoomMath.h"

#include <array>

class PictureArea;
class QAction;
class QMainWindow;
class QLabel;
class QMenu;
class StatusLabel;
class StatusLine;

// The widgets of a viewer, named as the design names them; every one carries
// its name as object name.
struct ViewUi
{
    QMenu *File1, *Zoom, *Update1;
    QAction *SavePicture, *AlwaysOnTop1, *Visit, *SendEmail, *SendICQ, *CloseWindow;
    QAction *Stopupdate, *UpdateNow;
    // pc10 ... pc400, in the order of the zoom steps.
    std::array<QAction *, ZoomMath::StepCount> pc;
    PictureArea *Image1;
    QLabel *lStatus;
    StatusLabel *Status;
    // At the status line's right end: how old the picture on display is.
    StatusLabel *PictureAge;
    // Places the three and shows their texts.
    StatusLine *statusLine;

    void setupUi(QMainWindow *window);
};
