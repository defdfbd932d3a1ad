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
    const QString host = QUrl(pictureUrl.trimmed()).host();
    // The name is shown everywhere and ends up in file names: never a password.
    return host.isEmpty() ? DisplayText::address(pictureUrl.trimmed()) : host;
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
        if (row.values[CamletRecord::Category].toString().isEmpty())
            row.values[CamletRecord::Category] = defaultCategory();
        const QString url = row.values[CamletRecord::PictureURL].toString();
        if (row.values[CamletRecord::Name].toString().isEmpty() && !url.isEmpty())
            row.values[CamletRecord::Name] = nameFor(url);
        for (const ExchangeNote &note : source.notes)
            row.notes.append(noteText(note));

        if (!source.problems.empty()) {
            row.verdict = Verdict::Refused;
            QStringList reasons;
            for (const ExchangeNote &problem : source.problems)
                reasons.append(noteText(problem));
            row.reason = reasons.join(QStringLiteral("; "));
        } else if (url.trimmed().isEmpty()) {
            row.verdict = Verdict::Refused;
            row.reason = QStringLiteral("line %1: no picture address").arg(row.line);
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

std::vector<QVariantList> ImportPlan::newRows() const
{
    std::vector<QVariantList> values;
    for (const Row &row : m_rows) {
        if (row.verdict == Verdict::New)
            values.push_back(row.values);
    }
    return values;
}
