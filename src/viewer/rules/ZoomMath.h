#pragma once

#include <QPoint>
#include <QSize>

// The arithmetic behind the viewer's Zoom menu and the way its window follows
// the picture: the ten zoom factors, fitting a wanted size to the screen, the
// window's size rule and the centring of the picture. Pure functions, so the
// window only applies what they compute.
class ZoomMath final
{
public:
    ZoomMath() = delete;

    // The ten items of the Zoom menu, smallest first.
    enum class Step { pc10, pc25, pc50, pc75, pc100, pc125, pc150, pc200, pc300, pc400 };
    static constexpr int StepCount = 10;
    static Step stepAt(int index) { return static_cast<Step>(index); }
    // "10%" ... "400%".
    static const char *caption(Step step);

    // One side of the picture at the given step, truncated toward zero. The
    // percentages are shares of the area, so each side scales by about the
    // square root of the percentage.
    static int scaledSide(int side, Step step);
    static QSize zoomedSize(QSize ownSize, Step step);

    // What fitting a wanted size to the screen decided.
    struct Fit
    {
        QSize area;                       // the size the picture area gets
        bool moveWindowToTopLeft = false; // true when the wanted size did not fit
    };
    // Below these the screen has room for the picture: the wanted size is kept
    // while it fits within screen - (10, 80); a picture that has to be shrunk
    // is fitted into screen - (10, 92), keeping aspectRatio (width / height).
    static constexpr int ScreenWidthMargin = 10;
    static constexpr int FitsHeightMargin = 80;
    static constexpr int FittedHeightMargin = 92;
    static Fit fitPictureToScreen(QSize wanted, double aspectRatio, QSize screen);

    // The window's size rule: the outer window size for a picture area, given
    // the frame (outer size minus client size). Below 240 × 138 the window
    // keeps 250 × 200; otherwise the client area is the picture plus a
    // 17-pixel status line.
    static constexpr int StatusLineHeight = 17;
    static QSize windowSizeForArea(QSize area, QSize frame);
    static QSize clientSizeForArea(QSize area, QSize frame) { return windowSizeForArea(area, frame) - frame; }

    // The picture area's position after a zoom (which first put it at 0, 0)
    // once the window has taken its size: centred across, and vertically in
    // the space above the status line.
    static QPoint centredAreaPosition(QPoint areaPos, QSize area, QSize client);
};
