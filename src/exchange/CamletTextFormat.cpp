#include "CamletTextFormat.h"

#include "CamletRecord.h"
#include "FieldText.h"
#include "LineReader.h"

#include <optional>

using CamletRecord::Fields;
using CamletRecord::FieldType;

namespace {

std::optional<QString> unescape(const QString &text, const QString &field, QString *problem)
{
    if (!text.contains(u'\\'))
        return text;
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != u'\\') {
            result += c;
            continue;
        }
        if (i + 1 >= text.size()) {
            *problem = QStringLiteral("a lone backslash at the end of %1: write \\\\ for a backslash").arg(field);
            return std::nullopt;
        }
        const QChar next = text[++i];
        if (next == u'n') {
            result += u'\n';
        } else if (next == u'r') {
            result += u'\r';
        } else if (next == u's') {
            result += u' ';
        } else if (next == u'\\') {
            result += u'\\';
        } else {
            *problem = QStringLiteral("unknown escape '\\%1' in %2: write \\n for a line break, \\\\ for a backslash")
                           .arg(next)
                           .arg(field);
            return std::nullopt;
        }
    }
    return result;
}

} // namespace

QString CamletTextFormat::escaped(const QString &text)
{
    QString out;
    out.reserve(text.size() + 8);
    for (const QChar c : text) {
        if (c == u'\\')
            out += QLatin1String("\\\\");
        else if (c == u'\n')
            out += QLatin1String("\\n");
        else if (c == u'\r')
            out += QLatin1String("\\r");
        else
            out += c;
    }
    // The reader trims each value, so spaces at the ends are written escaped.
    qsizetype lead = 0;
    while (lead < out.size() && out[lead] == u' ')
        ++lead;
    if (lead == out.size())
        return QStringLiteral("\\s").repeated(lead);
    qsizetype trail = 0;
    while (out[out.size() - 1 - trail] == u' ')
        ++trail;
    if (lead == 0 && trail == 0)
        return out;
    return QStringLiteral("\\s").repeated(lead) + out.mid(lead, out.size() - lead - trail) +
           QStringLiteral("\\s").repeated(trail);
}

QByteArray CamletTextFormat::header()
{
    return QByteArrayLiteral("# Camlets exported by Glimmerscope.\n"
                             "#\n"
                             "# One block of \"Field: value\" lines per camlet; a blank line ends the block.\n"
                             "# Booleans are True or False; Color is 0x00BBGGRR. In a text, \\n is a line\n"
                             "# break, \\r a carriage return, \\\\ a backslash and \\s a space.\n\n");
}

void CamletTextFormat::appendRow(QByteArray &out, const QVariantList &values)
{
    for (int field = 0; field < CamletRecord::AssignableFieldCount; ++field) {
        out += Fields[field].name;
        out += ':';
        QString text = FieldText::format(field, values.value(field));
        if (Fields[field].type == FieldType::Text)
            text = escaped(text);
        if (!text.isEmpty()) {
            out += ' ';
            out += text.toUtf8();
        }
        out += '\n';
    }
    out += '\n';
}

ExchangeRead CamletTextFormat::read(QIODevice &device)
{
    ExchangeRead result;
    LineReader reader(device);
    std::optional<ExchangeRow> pending;
    auto finish = [&] {
        if (pending)
            result.rows.push_back(std::move(*pending));
        pending.reset();
    };
    auto row = [&](int line) -> ExchangeRow & {
        if (!pending) {
            pending = ExchangeRow{};
            pending->line = line;
            pending->values = ExchangeRow::noValues();
        }
        return *pending;
    };
    auto problem = [&](int line, const QString &message) { row(line).problems.push_back({line, message}); };

    QByteArray bytes;
    while (reader.next(&bytes)) {
        const int lineNumber = reader.lineNumber();
        const QString line = QString::fromUtf8(bytes);
        if (line.trimmed().isEmpty()) {
            finish();
            continue;
        }
        if (line.startsWith(u'#'))
            continue;
        if (!bytes.isValidUtf8())
            row(lineNumber).notes.push_back({lineNumber, QStringLiteral("bytes that are not UTF-8 were replaced")});

        const qsizetype colon = line.indexOf(u':');
        if (colon < 0) {
            problem(lineNumber, QStringLiteral("expected 'Field: value'"));
            continue;
        }
        const QString key = line.left(colon).trimmed();
        const QString value = line.mid(colon + 1).trimmed();
        const std::optional<int> found = CamletRecord::fieldIndex(key);
        if (!found) {
            problem(lineNumber, QStringLiteral("unknown field '%1'").arg(key));
            continue;
        }
        const int field = *found;
        if (field >= CamletRecord::AssignableFieldCount) {
            problem(lineNumber, QStringLiteral("'%1' is numbered by the table and cannot be given").arg(key));
            continue;
        }
        ExchangeRow &camlet = row(lineNumber);
        if (const int earlier = camlet.lines[field]; earlier != 0) {
            problem(lineNumber, QStringLiteral("%1 given twice for one camlet (first on line %2)")
                                    .arg(QLatin1String(Fields[field].name))
                                    .arg(earlier));
            continue;
        }
        camlet.lines[field] = lineNumber;

        QString why;
        QVariant converted;
        if (Fields[field].type == FieldType::Text) {
            if (const auto text = unescape(value, QLatin1String(Fields[field].name), &why))
                converted = *text;
        } else {
            converted = FieldText::parse(field, value, true, &why);
        }
        if (converted.isValid())
            camlet.values[field] = converted;
        else
            problem(lineNumber, why);
    }
    finish();
    if (reader.failed()) {
        result.failed = true;
        result.failure = reader.failure();
        result.rows.clear();
    }
    return result;
}
