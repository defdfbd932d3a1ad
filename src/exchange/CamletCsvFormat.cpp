#include "CamletCsvFormat.h"

#include "CamletLogins.h"
#include "CamletRecord.h"
#include "FieldText.h"
#include "LineReader.h"

#include <QHash>
#include <algorithm>
#include <csv.h>

using CamletRecord::Fields;
using CamletRecord::FieldType;

namespace {

// A column of login passwords (a spreadsheet of cameras may have one): no
// field of its own, it joins the address's user-info.
constexpr int PasswordColumn = -2;
// A record (several lines when a quoted text holds line breaks) is bounded
// like a line, so a file with one endless quoted cell cannot fill memory.
constexpr qsizetype MaxRecord = LineReader::DefaultMaxLine;

bool startsFormula(const QString &text)
{
    if (text.isEmpty())
        return false;
    const QChar c = text.front();
    return c == u'=' || c == u'+' || c == u'-' || c == u'@';
}

// Guarded: a formula, or an apostrophe before a guarded text, so that
// reading takes exactly one apostrophe off whatever was written.
bool needsGuard(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i] == u'\'')
        ++i;
    return i < text.size() && startsFormula(text.mid(i).toString());
}

void appendCell(QByteArray &out, const QByteArray &cell)
{
    // csv_write quotes every cell and doubles its quotes: 2 n + 2 bytes at most.
    const qsizetype at = out.size();
    out.resize(at + 2 * cell.size() + 2);
    const size_t written = csv_write(out.data() + at, size_t(out.size() - at), cell.constData(), size_t(cell.size()));
    out.resize(at + qsizetype(written));
}

// Cells keep their spaces: RFC 4180 counts them as part of the field.
int noSpace(unsigned char)
{
    return 0;
}

// The separator a header row uses: the one of comma, semicolon and tab that
// splits it into the most camlet field names (spreadsheets in many locales
// write semicolons, and "Save as text" writes tabs); a comma when none does.
char separatorOf(const QByteArray &header)
{
    char best = ',';
    int bestCount = 0;
    for (const char separator : {',', ';', '\t'}) {
        int count = 0;
        for (const QByteArray &cell : header.split(separator)) {
            QByteArray name = cell.trimmed();
            if (name.size() >= 2 && name.startsWith('"') && name.endsWith('"'))
                name = name.mid(1, name.size() - 2);
            if (CamletRecord::fieldIndex(QString::fromUtf8(name)))
                ++count;
        }
        if (count > bestCount) {
            best = separator;
            bestCount = count;
        }
    }
    return best;
}

class CsvReader
{
public:
    ExchangeRead read(QIODevice &device)
    {
        csv_parser parser;
        csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI);
        csv_set_space_func(&parser, noSpace);
        LineReader lines(device, LineReader::DefaultMaxLine, LineReader::Ends::KeepCarriageReturn);
        QByteArray line;
        bool open = false; // a record has begun and not ended
        while (!m_result.failed && lines.next(&line)) {
            m_line = lines.lineNumber();
            if (!open) {
                if (line.trimmed().isEmpty())
                    continue; // blank lines between records are no records
                if (!m_haveHeader && m_recordLine == 0) {
                    m_separator = separatorOf(line);
                    csv_set_delim(&parser, m_separator);
                }
                m_recordLine = m_line;
                m_recordBytes = 0;
                m_recordEnded = false;
            }
            m_recordBytes += line.size() + 1;
            if (m_recordBytes > MaxRecord) {
                fail(m_recordLine, QStringLiteral("the record that starts on line %1 is longer than %2 bytes")
                                       .arg(m_recordLine)
                                       .arg(MaxRecord));
                break;
            }
            line += '\n';
            m_recordEnded = false;
            if (csv_parse(&parser, line.constData(), size_t(line.size()), onField, onRecord, this) !=
                size_t(line.size())) {
                fail(m_line, QStringLiteral("line %1: a quote out of place or not closed (read with %2 between "
                                            "cells)")
                                 .arg(m_line)
                                 .arg(separatorName()));
                break;
            }
            open = !m_recordEnded;
        }
        if (lines.failed() && !m_result.failed) {
            m_result.failed = true;
            m_result.failure = lines.failure();
        }
        if (!m_result.failed && csv_fini(&parser, onField, onRecord, this) != 0)
            fail(m_recordLine, QStringLiteral("the quote opened in the record on line %1 is never closed (read with "
                                              "%2 between cells)")
                                   .arg(m_recordLine)
                                   .arg(separatorName()));
        csv_free(&parser);
        if (!m_result.failed && !m_haveHeader)
            fail(0, QStringLiteral("the file is empty: a CSV list starts with a row of field names"));
        if (m_result.failed)
            m_result.rows.clear();
        return std::move(m_result);
    }

private:
    static void onField(void *cell, size_t size, void *self)
    {
        auto *reader = static_cast<CsvReader *>(self);
        reader->m_cells.append(QByteArray(static_cast<const char *>(cell), qsizetype(size)));
    }
    static void onRecord(int, void *self)
    {
        auto *reader = static_cast<CsvReader *>(self);
        reader->m_recordEnded = true;
        if (!reader->m_result.failed)
            reader->record();
        reader->m_cells.clear();
    }

    QString separatorName() const
    {
        switch (m_separator) {
        case ';':
            return QStringLiteral("a semicolon");
        case '\t':
            return QStringLiteral("a tab");
        default:
            return QStringLiteral("a comma");
        }
    }

    void fail(int line, const QString &message)
    {
        if (m_result.failed)
            return;
        m_result.failed = true;
        m_result.failure = {line, message};
    }

    void header()
    {
        m_haveHeader = true;
        bool haveAddress = false;
        for (const QByteArray &cell : std::as_const(m_cells)) {
            const QString name = QString::fromUtf8(cell).trimmed();
            if (name.compare(QLatin1String("Password"), Qt::CaseInsensitive) == 0 &&
                !m_columns.contains(PasswordColumn)) {
                m_columns.append(PasswordColumn);
                continue;
            }
            const std::optional<int> field = CamletRecord::fieldIndex(name);
            if (!field || *field >= CamletRecord::AssignableFieldCount) {
                if (!name.isEmpty())
                    m_result.notes.push_back(
                        {m_recordLine,
                         QStringLiteral("the column '%1' is not a camlet field and is left out").arg(name)});
                m_columns.append(-1);
                continue;
            }
            if (m_columns.contains(*field)) {
                fail(m_recordLine, QStringLiteral("line %1: the column %2 is given twice")
                                       .arg(m_recordLine)
                                       .arg(QLatin1String(Fields[*field].name)));
                return;
            }
            haveAddress = haveAddress || *field == CamletRecord::PictureURL;
            m_columns.append(*field);
        }
        if (!haveAddress)
            fail(m_recordLine, QStringLiteral("line %1: the first row names no PictureURL column; a CSV list starts "
                                              "with a row of field names (read with %2 between cells)")
                                   .arg(m_recordLine)
                                   .arg(separatorName()));
    }

    void record()
    {
        if (!m_haveHeader) {
            header();
            return;
        }
        // A spreadsheet writes a row of empty cells (",,,") after the last
        // one it filled; such a row holds no camlet.
        if (std::all_of(m_cells.cbegin(), m_cells.cend(),
                        [](const QByteArray &cell) { return cell.trimmed().isEmpty(); }))
            return;
        ExchangeRow row;
        row.line = m_recordLine;
        row.values = ExchangeRow::noValues();
        if (m_cells.size() != m_columns.size())
            row.problems.push_back({m_recordLine, QStringLiteral("%1 cells where the first row names %2 columns "
                                                                 "(read with %3 between cells)")
                                                      .arg(m_cells.size())
                                                      .arg(m_columns.size())
                                                      .arg(separatorName())});
        const qsizetype count = std::min(m_cells.size(), m_columns.size());
        QString password;
        for (qsizetype i = 0; i < count; ++i) {
            const int field = m_columns[i];
            if (field == PasswordColumn)
                password = QString::fromUtf8(m_cells[i]);
            if (field < 0)
                continue;
            const QByteArray &cell = m_cells[i];
            if (!cell.isValidUtf8())
                row.notes.push_back({m_recordLine, QStringLiteral("bytes that are not UTF-8 in %1 were replaced")
                                                       .arg(QLatin1String(Fields[field].name))});
            const QString text = QString::fromUtf8(cell);
            row.lines[field] = m_recordLine;
            if (Fields[field].type == FieldType::Text) {
                row.values[field] = CamletCsvFormat::unguarded(text);
                continue;
            }
            QString why;
            const QVariant value = FieldText::parse(field, text.trimmed(), false, &why);
            if (value.isValid())
                row.values[field] = value;
            else
                row.problems.push_back({m_recordLine, why});
        }
        if (!password.isEmpty()) {
            const CamletLogins::Login login = CamletLogins::split(row.values[CamletRecord::PictureURL].toString());
            if (login.user.isEmpty())
                row.notes.push_back({m_recordLine, QStringLiteral("a password without a user name in the "
                                                                  "PictureURL is left out")});
            else
                row.values[CamletRecord::PictureURL] = CamletLogins::joined(login.address, login.user, password);
        }
        m_result.rows.push_back(std::move(row));
    }

    ExchangeRead m_result;
    QList<QByteArray> m_cells;
    QList<int> m_columns; // the field of each column, -1 for one left out
    bool m_haveHeader = false;
    char m_separator = ',';
    bool m_recordEnded = false;
    int m_line = 0;
    int m_recordLine = 0;
    qsizetype m_recordBytes = 0;
};

} // namespace

QString CamletCsvFormat::guarded(const QString &text)
{
    return needsGuard(text) ? u'\'' + text : text;
}

QString CamletCsvFormat::unguarded(const QString &text)
{
    if (text.startsWith(u'\'') && needsGuard(QStringView(text).mid(1)))
        return text.mid(1);
    return text;
}

QByteArray CamletCsvFormat::header()
{
    QByteArray out;
    for (int field = 0; field < CamletRecord::AssignableFieldCount; ++field) {
        if (field)
            out += ',';
        out += Fields[field].name;
    }
    out += "\r\n";
    return out;
}

void CamletCsvFormat::appendRow(QByteArray &out, const QVariantList &values)
{
    for (int field = 0; field < CamletRecord::AssignableFieldCount; ++field) {
        if (field)
            out += ',';
        QString text = FieldText::format(field, values.value(field));
        if (Fields[field].type == FieldType::Text)
            text = guarded(text);
        appendCell(out, text.toUtf8());
    }
    out += "\r\n";
}

ExchangeRead CamletCsvFormat::read(QIODevice &device)
{
    return CsvReader().read(device);
}
