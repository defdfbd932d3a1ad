#pragma once

#include <QFont>
#include <QWidget>

// The windows are laid out for a small 8-point face: 11 pixels at 96 dpi. The
// positions of their labels and fields assume it.
namespace WindowFont {

inline constexpr int PixelSize = 11;

inline void apply(QWidget *window)
{
    QFont font = window->font();
    font.setPixelSize(PixelSize);
    window->setFont(font);
}

} // namespace WindowFont
