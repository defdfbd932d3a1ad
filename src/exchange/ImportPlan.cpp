#include "ImportPlan.h"

#include "CamletRecord.h"
#include "Categories.h"
#include "DisplayAddress.h"

#include <QHash>
#include <QUrl>
#include <algorithm>

namespace {

QString noteText(const ExchangeNote &note)
{
    return note.line > 0 ? QStringLiteral("line %1: %2").arg(note.line).arg(note.message) : note.message;
}

} // namespace

QString ImportPlan::defaultCategory()
{
    return QLatin1String(Categories::UserCamsFromEditor);
}

QString ImportPlan::nameFor(const QString &pictureUrl)
{
    const QUrl url(pictureUrl.trimmed());
    const QString host = url.host();
    // The name is shown everywhere and ends up in file names: never a password.
    if (host.isEmpty())
        return DisplayText::address(pictureUrl.trimmed());
    // Many cameras share a host: the picture's own name tells them apart.
    const QString part = url.fileName();
    return part.isEmpty() ? host : QStringLiteral("%1 (%2)").arg(part, host);
}

bool ImportPlan::isWebAddress(const QString &pictureUrl)
{
    const QString url = pictureUrl.trimmed();
    return url.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
           url.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

ImportPlan ImportPlan::make(std::vector<ExchangeRow> rows, const QSet<QString> &existingUrls,
                            const QVariantList &defaults)
{
    ImportPlan plan;
    plan.m_rows.reserve(rows.size());
    QHash<QString, int> seen; // address -> line of its first row in the file
    for (ExchangeRow &source : rows) {
        Row row;
        row.line = source.line;
        row.values = std::move(source.values);
        for (int field = 0; field < CamletRecord::AssignableFieldCount; ++field) {
            if (!row.values[field].isValid() || row.values[field].isNull())
                row.values[field] = defaults.value(field);
        }
        for (const ExchangeNote &note : source.notes)
            row.notes.append(noteText(note));
        const QString category = row.values[CamletRecord::Category].toString();
        if (category.isEmpty()) {
            row.values[CamletRecord::Category] = defaultCategory();
        } else if (!Categories::byCaption(category)) {
            // A category no button lists would hide the camlet from every view.
            row.values[CamletRecord::Category] = defaultCategory();
            row.notes.append(QStringLiteral("category '%1' \u2192 %2").arg(category, defaultCategory()));
        }
        const QString url = row.values[CamletRecord::PictureURL].toString();
        if (row.values[CamletRecord::Name].toString().isEmpty() && !url.isEmpty())
            row.values[CamletRecord::Name] = nameFor(url);

        if (!source.problems.empty()) {
            row.verdict = Verdict::Refused;
            QStringList reasons;
            for (const ExchangeNote &problem : source.problems)
                reasons.append(noteText(problem));
            row.reason = reasons.join(QStringLiteral("; "));
        } else if (url.trimmed().isEmpty()) {
            row.verdict = Verdict::Refused;
            row.reason = QStringLiteral("line %1: no picture address").arg(row.line);
        } else if (!isWebAddress(url)) {
            // A javascript: or file: address would be handed to the desktop
            // by the viewer's links; the viewers only fetch http and https.
            row.verdict = Verdict::Refused;
            row.reason =
                QStringLiteral("line %1: '%2' is not an http or https address")
                    .arg(source.lines[CamletRecord::PictureURL] > 0 ? source.lines[CamletRecord::PictureURL] : row.line)
                    .arg(url.trimmed());
        } else if (existingUrls.contains(url)) {
            row.verdict = Verdict::AlreadyThere;
            row.reason = QStringLiteral("already there");
        } else if (const auto earlier = seen.constFind(url); earlier != seen.constEnd()) {
            row.verdict = Verdict::AlreadyThere;
            row.reason = QStringLiteral("already there (line %1)").arg(*earlier);
        } else {
            seen.insert(url, row.line);
        }
        plan.m_rows.push_back(std::move(row));
    }
    return plan;
}

int ImportPlan::count(Verdict verdict) const
{
    return int(
        std::count_if(m_rows.begin(), m_rows.end(), [verdict](const Row &row) { return row.verdict == verdict; }));
}

std::vector<QVariantList> ImportPlan::takeNewRows()
{
    std::vector<QVariantList> values;
    values.reserve(size_t(count(Verdict::New)));
    for (Row &row : m_rows) {
        if (row.verdict == Verdict::New)
            values.push_back(std::move(row.values));
    }
    return values;
}

std::vector<QVariantList> ImportPlan::newRows() const
{
    std::vector<QVariantList> values;
    for (const Row &row : m_rows) {
        if (row.verdict == Verdict::New)
            values.push_back(row.values);
    }
    return values;
}
