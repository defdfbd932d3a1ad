#pragma once

#include <QRect>
#include <QSize>
#include <QString>

// The rules of the editor's preview: which picture addresses it tries, and
// where in its 240 x 164 box a picture of a given size is drawn.
namespace PreviewFit {

// The picture box's home bounds within the preview group.
inline constexpr int HomeLeft = 5;
inline constexpr int HomeTop = 15;
inline constexpr int BoxWidth = 240;
inline constexpr int BoxHeight = 164;

// "http://" and something after it, longer than 12 characters in all; letter
// case ignored. "https://" addresses are tried as well, longer than 13.
bool acceptsUrl(const QString &url);

struct Fit
{
    QRect box; // where the stretched picture goes, within the group
    int scale; // the box's area over the picture's, in percent, truncated
};

// A picture larger than the box in either direction is shrunk to fit it with
// its proportions kept (within the truncation); a smaller one is stretched to
// the whole box. A narrower or lower box is then centred. The picture must
// have a size.
Fit fitPicture(QSize picture);

} // namespace PreviewFit
