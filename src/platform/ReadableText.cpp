#include "ReadableText.h"

namespace {

const QChar Ellipsis(0x2026);

// Whether a cut before position at would split a surrogate pair.
bool splitsPair(const QString &text, qsizetype at)
{
    return at > 0 && at < text.size() && text.at(at).isLowSurrogate() && text.at(at - 1).isHighSurrogate();
}

} // namespace

QString ReadableText::cut(const QString &text, qsizetype maxChars)
{
    if (text.size() <= maxChars)
        return text;
    if (maxChars <= 1)
        return maxChars == 1 ? QString(Ellipsis) : QString();
    // The end of a path names the file, its start the folder: both matter.
    const qsizetype kept = maxChars - 1;
    qsizetype headEnd = kept - kept / 2;
    qsizetype tailStart = text.size() - kept / 2;
    // A pair at either cut goes whole to the ellipsis, so the result never
    // grows past maxChars.
    if (splitsPair(text, headEnd))
        --headEnd;
    if (splitsPair(text, tailStart))
        ++tailStart;
    return text.left(headEnd) + Ellipsis + text.mid(tailStart);
}
