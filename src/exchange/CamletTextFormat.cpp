#include "CamletTextFormat.h"

#include "CamletRecord.h"
#include "FieldText.h"
#include "LineReader.h"

#include <optional>

using CamletRecord::Fields;
using CamletRecord::FieldType;

namespace {

// The character of \uXXXX: four hex digits, neither NUL nor half of a pair.
std::optional<QChar> hexCharacter(QStringView digits)
{
    if (digits.size() != 4)
        return std::nullopt;
    char16_t code = 0;
    for (const QChar c : digits) {
        const char16_t u = c.unicode();
        int digit = 0;
        if (u >= u'0' && u <= u'9')
            digit = u - u'0';
        else if (u >= u'a' && u <= u'f')
            digit = u - u'a' + 10;
        else if (u >= u'A' && u <= u'F')
            digit = u - u'A' + 10;
        else
            return std::nullopt;
        code = char16_t(code * 16 + digit);
    }
    const QChar character(code);
    if (code == 0 || character.isSurrogate())
        return std::nullopt;
    return character;
}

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
        } else if (next == u't') {
            result += u'\t';
        } else if (next == u'u') {
            const std::optional<QChar> code = hexCharacter(QStringView(text).mid(i + 1, 4));
            if (!code) {
                *problem = QStringLiteral("'\\u' in %1 takes four hex digits of a character (not 0000)").arg(field);
                return std::nullopt;
            }
            result += *code;
            i += 4;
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

namespace {

// White space the reader would trim, written so that it survives: a space
// as \s, a tab as \t, any other (no-break space, form feed, ...) as \uXXXX.
QString escapedSpace(QChar c)
{
    if (c == u' ')
        return QStringLiteral("\\s");
    if (c == u'\t')
        return QStringLiteral("\\t");
    return QStringLiteral("\\u") + QString::number(c.unicode(), 16).rightJustified(4, u'0').toUpper();
}

} // namespace

QString CamletTextFormat::escaped(const QString &text)
{
    // The reader trims each value of everything QString counts as white
    // space, so such characters at either end are written escaped.
    qsizetype lead = 0;
    while (lead < text.size() && text[lead].isSpace() && text[lead] != u'\n' && text[lead] != u'\r')
        ++lead;
    qsizetype trail = 0;
    while (trail < text.size() - lead && text[text.size() - 1 - trail].isSpace() &&
           text[text.size() - 1 - trail] != u'\n' && text[text.size() - 1 - trail] != u'\r')
        ++trail;
    QString out;
    out.reserve(text.size() + 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\\')
            out += QLatin1String("\\\\");
        else if (c == u'\n')
            out += QLatin1String("\\n");
        else if (c == u'\r')
            out += QLatin1String("\\r");
        else if (i < lead || i >= text.size() - trail)
            out += escapedSpace(c);
        else
            out += c;
    }
    return out;
}

QByteArray CamletTextFormat::header()
{
    return QByteArrayLiteral("# Camlets exported by Glimmerscope.\n"
                             "#\n"
                             "# One block of \"Field: value\" lines per camlet; a blank line ends the block.\n"
                             "# Booleans are True or False; Color is 0x00BBGGRR. In a text, \\n is a line\n"
                             "# break, \\r a carriage return, \\\\ a backslash, \\s a space, \\t a tab\n"
                             "# and \\uXXXX the character of that hex code.\n\n");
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
