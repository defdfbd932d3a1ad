#pragma once

#include "ExchangeRow.h"

#include <QSet>
#include <QString>
#include <QVariantList>
#include <vector>

// What an import would do with each row of a file, decided before anything
// is written: store it, pass it over because its picture address is already
// in the catalogue (or earlier in the file), or refuse it with the reason.
class ImportPlan final
{
public:
    enum class Verdict { New, AlreadyThere, Refused };

    struct Row
    {
        int line = 0;
        QVariantList values; // all seventeen assignable fields, ready to store
        Verdict verdict = Verdict::New;
        QString reason; // why it is passed over or refused
        QStringList notes;
    };

    // existingUrls: the catalogue's picture addresses, compared exactly as the
    // editor's duplicate test compares them. defaults: the seventeen values of
    // a new camlet in the editor, taken for every field a row does not give.
    static ImportPlan make(std::vector<ExchangeRow> rows, const QSet<QString> &existingUrls,
                           const QVariantList &defaults);

    const std::vector<Row> &rows() const { return m_rows; }
    int count(Verdict verdict) const;
    // The values of the rows to store when the user keeps the plan's choice.
    std::vector<QVariantList> newRows() const;
    // The same, moved out of the plan: its rows keep their verdicts, reasons
    // and notes, not their values.
    std::vector<QVariantList> takeNewRows();

    // The category of rows that come without one.
    static QString defaultCategory();
    // The name of a row that comes without one: the last part of its
    // address's path and the host, "live.jpg (cam.example.org)".
    static QString nameFor(const QString &pictureUrl);
    // Whether an address is one the viewers fetch (http or https).
    static bool isWebAddress(const QString &pictureUrl);

private:
    std::vector<Row> m_rows;
};
