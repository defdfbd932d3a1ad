#include "ZoomMath.h"

#include <algorithm>
#include <cmath>

// The factors are applied as decimal constants at the widest floating-point
// precision the machine has (80-bit on x86), so results that land next to an
// integer truncate the same way everywhere the program has run before.
namespace {
using Real = long double;

int truncated(Real value)
{
    return static_cast<int>(std::trunc(value));
}
} // namespace

const char *ZoomMath::caption(Step step)
{
    switch (step) {
    case Step::pc10:
        return "10%";
    case Step::pc25:
        return "25%";
    case Step::pc50:
        return "50%";
    case Step::pc75:
        return "75%";
    case Step::pc100:
        return "100%";
    case Step::pc125:
        return "125%";
    case Step::pc150:
        return "150%";
    case Step::pc200:
        return "200%";
    case Step::pc300:
        return "300%";
    case Step::pc400:
        return "400%";
    }
    return "";
}

int ZoomMath::scaledSide(int side, Step step)
{
    const Real s = side;
    switch (step) {
    case Step::pc10:
        return truncated(s / 3.14L);
    case Step::pc25:
        return truncated(s / 2.0L);
    case Step::pc50:
        return truncated(s / 1.4L);
    case Step::pc75:
        return truncated(s / 1.15L);
    case Step::pc100:
        return side;
    case Step::pc125:
        return truncated(s * 1.12L);
    case Step::pc150:
        return truncated(s * 1.227L);
    case Step::pc200:
        return truncated(s * 1.417L);
    case Step::pc300:
        return truncated(s * 1.735L);
    case Step::pc400:
        return 2 * side;
    }
    return side;
}

QSize ZoomMath::zoomedSize(QSize ownSize, Step step)
{
    return {scaledSide(ownSize.width(), step), scaledSide(ownSize.height(), step)};
}

ZoomMath::Fit ZoomMath::fitPictureToScreen(QSize wanted, double aspectRatio, QSize screen)
{
    const int w = wanted.width();
    const int h = wanted.height();
    const int maxWidth = screen.width() - ScreenWidthMargin;

    if (w <= maxWidth && h <= screen.height() - FitsHeightMargin)
        return {wanted, false};

    // A ratio that is not a positive number would divide by zero below; fall
    // back to the wanted size's own shape.
    Real a = aspectRatio;
    if (!(std::isfinite(aspectRatio) && aspectRatio > 0.0))
        a = h > 0 ? Real(w) / Real(h) : 1.0L;

    const int fittedHeight = screen.height() - FittedHeightMargin;
    QSize area;
    if (w < h) {
        const int fh = fittedHeight;
        const int fw = w - truncated(Real(h - fh) * a);
        if (fw <= maxWidth)
            area = {fw, fh};
        else
            area = {maxWidth, fh - truncated(Real(fw - maxWidth) / a)};
    } else {
        const int fw = maxWidth;
        const int fh = h - truncated(Real(w - fw) / a);
        if (fh <= fittedHeight)
            area = {fw, fh};
        else
            area = {fw - truncated(Real(fh - fittedHeight) * a), fittedHeight};
    }
    // A screen smaller than the margins would otherwise ask for an empty or
    // negative picture area.
    area = area.expandedTo(QSize(1, 1));
    return {area, true};
}

QSize ZoomMath::windowSizeForArea(QSize area, QSize frame)
{
    const int width = area.width() >= 240 ? area.width() + frame.width() : 250;
    const int height = area.height() >= 138 ? area.height() + StatusLineHeight + frame.height() : 200;
    return {width, height};
}

QPoint ZoomMath::centredAreaPosition(QPoint areaPos, QSize area, QSize client)
{
    QPoint pos = areaPos;
    if (client.width() > area.width())
        pos.rx() += (client.width() - area.width()) / 2;
    if (client.height() > area.height())
        pos.ry() = (client.height() - 15 - area.height()) / 2;
    return pos;
}
