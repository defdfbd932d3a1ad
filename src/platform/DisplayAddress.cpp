#include "DisplayAddress.h"

#include "DisplayText.h"

#include <iterator>

QString DisplayText::address(const QString &text)
{
    static const QString separator = QStringLiteral("://");
    QString shown = text;
    qsizetype from = 0;
    while ((from = shown.indexOf(separator, from)) >= 0) {
        const qsizetype start = from + separator.size();
        qsizetype end = start;
        while (end < shown.size()) {
            const QChar c = shown.at(end);
            if (c == u'/' || c == u'?' || c == u'#' || DisplayText::isControl(c.unicode()))
                break;
            ++end;
        }
        const qsizetype at = shown.lastIndexOf(u'@', end - 1);
        const qsizetype colon = at >= start ? shown.indexOf(u':', start) : -1;
        if (colon >= 0 && colon < at - 1) { // a password of at least one character
            shown.replace(colon + 1, at - colon - 1, QString::fromUtf16(PasswordMask));
            end = colon + 1 + qsizetype(std::size(PasswordMask)) - 1;
        }
        from = end;
    }
    return shown;
}
