#pragma once

#include "ZoomMath.h"

#include <QSize>

class QMainWindow;
struct ViewUi;

// A viewer's size rule: the window is as large as its picture area and the
// status line below it (250 x 200 without a picture), and a zoom step sizes
// the area within the screen, the window moved to the top left corner where
// it would not fit otherwise.
class ViewSizeRule final
{
public:
    ViewSizeRule(QMainWindow *window, ViewUi *ui) : m_window(window), m_ui(ui) {}

    void applySizeRule();
    // The picture on display at step; there must be one.
    void zoom(ZoomMath::Step step);
    // A picture was put on display: the area's proportions are kept by later zooms.
    void pictureShown();

private:
    void FitPictureToScreen();
    QSize frameSize() const;
    QSize specClientSize() const;

    QMainWindow *m_window;
    ViewUi *m_ui;
    double m_aspectRatio = 1.0;
    QSize m_wanted{0, 0};
};
