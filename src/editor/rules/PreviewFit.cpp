/*
 * Decides which picture addresses the preview tries and computes, for a picture size, the
 * rectangle it is drawn into inside the 240 x 164 box and its scale in percent.
 */
#include "PreviewFit.h"

namespace PreviewFit {

namespace {

// Truncation toward zero of a floating-point result, as every step here wants.
int trunc(double value)
{
    return int(value);
}

} // namespace

bool acceptsUrl(const QString &url)
{
    if (url.size() > 12 && url.startsWith(QLatin1String("http://"), Qt::CaseInsensitive))
        return true;
    return url.size() > 13 && url.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

Fit fitPicture(QSize picture)
{
    const int w = picture.width();
    const int h = picture.height();
    int width = BoxWidth;
    int height = BoxHeight;
    // A picture within the box in both directions keeps the full 240 x 164 and is stretched to it.
    if (w > BoxWidth || h > BoxHeight) {
        const double r = double(w) / double(h);
        // For 480 x 200, r is 2.4, heightAtFullWidth 200 - 100 = 100 and widthAtFullHeight 480 -
        // 86 = 394; the height fits, so the box becomes 240 x 100, top 15 + 32 = 47, scale 25.
        const int heightAtFullWidth = h - trunc(double(w - BoxWidth) / r);
        const int widthAtFullHeight = w - trunc(double(h - BoxHeight) * r);
        if (r >= 1) {
            if (heightAtFullWidth > BoxHeight)
                width = widthAtFullHeight;
            else
                height = heightAtFullWidth;
        } else {
            if (widthAtFullHeight > BoxWidth)
                height = heightAtFullWidth;
            else
                width = widthAtFullHeight;
        }
    }
    int left = HomeLeft;
    int top = HomeTop;
    // One pixel short of the box still counts as filling it.
    if (width < BoxWidth - 1)
        left += trunc(double(BoxWidth - width) / 2);
    if (height < BoxHeight - 1)
        top += trunc(double(BoxHeight - height) / 2);
    const int scale = trunc(double(width) * double(height) / (double(w) * double(h)) * 100);
    return {QRect(left, top, width, height), scale};
}

} // namespace PreviewFit
