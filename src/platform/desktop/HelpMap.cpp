#include "HelpMap.h"

#include "HelpSystem.h"
#include "RegularFile.h"

#include <QDir>
#include <QFile>

namespace {

// Only plain relative file names of the help folder: a page name is joined to
// the folder, so "..", absolute paths and URLs would reach files elsewhere.
bool isPageName(const QString &name)
{
    if (name.isEmpty() || name.startsWith(u'/') || name.contains(u'\\') || name.contains(u':'))
        return false;
    const QStringList parts = name.split(u'/');
    for (const QString &part : parts) {
        if (part.isEmpty() || part == QLatin1String("..") || part == QLatin1String("."))
            return false;
    }
    return true;
}

} // namespace

HelpMap HelpMap::parse(const QString &text)
{
    HelpMap map;
    const QStringList lines = text.split(u'\n');
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            continue;
        const QString key = line.left(eq).trimmed();
        const QString page = line.mid(eq + 1).trimmed();
        if (!isPageName(page))
            continue;
        if (key.compare(QLatin1String("contents"), Qt::CaseInsensitive) == 0) {
            map.m_pages.insert(HelpSystem::Contents, page);
            continue;
        }
        bool ok = false;
        const int context = key.toInt(&ok);
        if (ok && context > 0)
            map.m_pages.insert(context, page);
    }
    return map;
}

std::optional<HelpMap> HelpMap::load(const QString &helpFile)
{
    // A help index is a few lines; anything larger, or a pipe or device in
    // its place, is not one.
    constexpr qint64 MaxBytes = 64 * 1024;
    const Outcome<QByteArray> text = RegularFile::read(helpFile, MaxBytes);
    if (!text)
        return std::nullopt;
    return parse(QString::fromUtf8(text.value()));
}

QString HelpMap::page(int context) const
{
    return m_pages.value(context);
}
