#include "DisplayText.h"

namespace {

bool isBidiControl(char16_t c)
{
    // LRE, RLE, PDF, LRO, RLO and LRI, RLI, FSI, PDI. The marks LRM, RLM and
    // ALM only nudge neutral characters and cannot reorder a name.
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

bool isLineBreak(char16_t c)
{
    return c == u'\n' || c == u'\r' || c == 0x0B || c == 0x0C || c == 0x85 || c == 0x2028 || c == 0x2029;
}

QString cleaned(const QString &text, bool keepLines, int maxLength)
{
    QString shown;
    shown.reserve(qMin(text.size(), maxLength + 1));
    const qsizetype end = text.size();
    for (qsizetype i = 0; i < end; ++i) {
        if (shown.size() >= maxLength) {
            // A surrogate pair is not split: its high half goes too.
            if (shown.back().isHighSurrogate())
                shown.chop(1);
            shown += u'\u2026';
            break;
        }
        const char16_t c = text.at(i).unicode();
        if (isLineBreak(c)) {
            if (c == u'\r' && i + 1 < end && text.at(i + 1) == u'\n')
                ++i; // CR LF is one break
            shown += keepLines ? u'\n' : u' ';
        } else if (c == u'\t') {
            shown += u' ';
        } else if (!DisplayText::isControl(c) && !isBidiControl(c)) {
            shown += QChar(c);
        }
    }
    return shown;
}

} // namespace

namespace DisplayText {

QString forDisplay(const QString &text, int maxLength)
{
    return cleaned(text, false, maxLength);
}

QString forDisplayLines(const QString &text, int maxLength)
{
    return cleaned(text, true, maxLength);
}

} // namespace DisplayText
