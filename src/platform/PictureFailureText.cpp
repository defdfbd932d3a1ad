#include "PictureFailureText.h"

#include <QRegularExpression>

namespace PictureFailureText {

namespace {

// The first two bytes, as libjpeg's "Not a JPEG file" message names them.
bool startsWith(uint first, uint second, std::initializer_list<uint> firstBytes, uint secondByte)
{
    for (uint b : firstBytes) {
        if (first == b && second == secondByte)
            return true;
    }
    return false;
}

} // namespace

QString inWords(const QString &technical)
{
    static const QRegularExpression notJpeg(
        QStringLiteral("^Not a JPEG file: starts with 0x([0-9a-fA-F]{2}) 0x([0-9a-fA-F]{2})"));
    if (const QRegularExpressionMatch m = notJpeg.match(technical); m.hasMatch()) {
        const uint first = m.captured(1).toUInt(nullptr, 16);
        const uint second = m.captured(2).toUInt(nullptr, 16);
        // A page starts with a tag, perhaps after a line break or a space.
        if (first == '<' || startsWith(first, second, {' ', '\t', '\r', '\n'}, '<'))
            return QStringLiteral("The server sent a web page, not a picture");
        if (first == 0x89 && second == 'P')
            return QStringLiteral("The server sent a PNG picture, not a JPEG");
        if (first == 'G' && second == 'I')
            return QStringLiteral("The server sent a GIF picture, not a JPEG");
        if (first == '{' || first == '[')
            return QStringLiteral("The server sent data, not a picture");
        return QStringLiteral("The server sent something other than a picture");
    }
    if (technical == QLatin1String("Empty reply"))
        return QStringLiteral("The server sent an empty reply");
    return technical;
}

} // namespace PictureFailureText
