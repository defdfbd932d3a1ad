#include "PictureFileName.h"

#include <QDate>
#include <QTextBoundaryFinder>
#include <QTime>

namespace {
const QString FirstMask = QStringLiteral("Cam Name__YYYY_MM_DD__HH_MM_SS");
const QString SecondMask = QStringLiteral("Cam Name__MM_YYYY_DD_HH_MM_SS");
const QString ThirdMask = QStringLiteral("Cam Name__DD_MM_YYYY__HH_MM_SS");
const QString FourthMask = QStringLiteral("Cam Name__DD_HH_MM_SS_MsMs");
const QString FifthMask = QStringLiteral("Cam Name__DD_HH_MM_SS");
const QString SortingMask = QStringLiteral("Cam Name__YYYY_MM_DD_hh_mm_ss");

// Numbers go in as plain decimals: no leading zeros, no grouping. The name
// gives way where the whole would not fit a file name; the date never does.
QString joined(const QString &name, std::initializer_list<std::pair<const char *, int>> parts)
{
    QString suffix;
    for (const auto &[separator, number] : parts) {
        suffix += QLatin1String(separator);
        suffix += QString::number(number);
    }
    suffix += QStringLiteral(".jpg");
    const qsizetype room = PictureFileName::MaxFileNameBytes - suffix.toUtf8().size();
    return PictureFileName::fitted(name, room) + suffix;
}

// Every field at its full width, so that names sort as their moments do.
QString padded(const QString &name, const QDate &date, const QTime &time)
{
    const QString suffix = QStringLiteral("__%1_%2_%3_%4_%5_%6.jpg")
                               .arg(date.year(), 4, 10, QLatin1Char('0'))
                               .arg(date.month(), 2, 10, QLatin1Char('0'))
                               .arg(date.day(), 2, 10, QLatin1Char('0'))
                               .arg(time.hour(), 2, 10, QLatin1Char('0'))
                               .arg(time.minute(), 2, 10, QLatin1Char('0'))
                               .arg(time.second(), 2, 10, QLatin1Char('0'));
    return PictureFileName::fitted(name, PictureFileName::MaxFileNameBytes - suffix.toUtf8().size()) + suffix;
}
} // namespace

namespace {
QString unknownMaskText(const QString &mask)
{
    return QStringLiteral("Cannot create the picture file: the file-name mask \"%1\" is none of the file-name masks; "
                          "choose one in the preferences")
        .arg(mask);
}
} // namespace

const QStringList &PictureFileName::maskTexts()
{
    static const QStringList masks{FirstMask, SecondMask, ThirdMask, FourthMask, FifthMask, SortingMask};
    return masks;
}

QString PictureFileName::cleanName(const QString &camName)
{
    QString cleaned = camName;
    for (QChar &c : cleaned) {
        switch (c.unicode()) {
        case u'/':
        case u'\\':
        case u'*':
        case u'|':
        case u'?':
        case u':':
        case u'"':
        case u'\'':
            c = u'-';
            break;
        default:
            break;
        }
    }
    return cleaned;
}

QString PictureFileName::fitted(const QString &text, qsizetype maxBytes)
{
    QString kept = text;
    kept.remove(QChar(u'\0'));
    if (kept.size() * 3 <= maxBytes || kept.toUtf8().size() <= maxBytes)
        return kept;
    // Where the bytes run out, counted in UTF-8 as the file system stores them.
    qsizetype bytes = 0, end = 0;
    while (end < kept.size()) {
        const bool pair = kept.at(end).isHighSurrogate() && end + 1 < kept.size() && kept.at(end + 1).isLowSurrogate();
        const char32_t code = pair ? QChar::surrogateToUcs4(kept.at(end), kept.at(end + 1)) : kept.at(end).unicode();
        const qsizetype length = code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
        if (bytes + length > maxBytes)
            break;
        bytes += length;
        end += pair ? 2 : 1;
    }
    // Back to the start of a whole character as the reader sees it (a letter
    // with its accents, a flag), so no half of one is left at the end.
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, kept);
    characters.setPosition(end);
    if (!characters.isAtBoundary())
        end = qMax<qsizetype>(0, characters.toPreviousBoundary());
    return kept.left(end);
}

Outcome<QString> PictureFileName::buildPictureFileName(const QString &camName, const QDateTime &moment,
                                                       const QString &mask)
{
    const QString n = cleanName(camName);
    const QDate date = moment.date();
    const QTime time = moment.time();
    const int y = date.year(), mo = date.month(), d = date.day();
    const int h = time.hour(), mi = time.minute(), s = time.second(), ms = time.msec();

    if (mask == FirstMask)
        return joined(n, {{"__", y}, {"_", mo}, {"_", d}, {"__", h}, {"_", mi}, {"_", s}});
    // Its mask text shows a single underscore before the hour, but the names
    // users already have on disk carry a double one; keep them sorting together.
    if (mask == SecondMask)
        return joined(n, {{"__", mo}, {"_", y}, {"_", d}, {"__", h}, {"_", mi}, {"_", s}});
    if (mask == ThirdMask)
        return joined(n, {{"__", d}, {"_", mo}, {"_", y}, {"__", h}, {"_", mi}, {"_", s}});
    if (mask == FourthMask)
        return joined(n, {{"__", d}, {"_", h}, {"_", mi}, {"_", s}, {"_", ms}});
    if (mask == FifthMask)
        return joined(n, {{"__", d}, {"_", h}, {"_", mi}, {"_", s}});
    if (mask == SortingMask)
        return padded(n, date, time);
    return Outcome<QString>::failure(unknownMaskText(mask));
}
