// A camlet file of one format (GLIM_FUZZ_FORMAT) on any bytes: the reader
// never crashes, and whatever rows it gives are whole (seventeen values,
// line numbers within the file). The text list, which keeps every field,
// gives back each row it read without a problem when the row is written
// and read again.
#include "CamletExchange.h"
#include "CamletRecord.h"
#include "CamletTextFormat.h"

#include <QBuffer>

#include <cstdint>
#include <cstdlib>

namespace {

ExchangeRead readBytes(QByteArray bytes, CamletExchange::Format format)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    return CamletExchange::read(buffer, format);
}

bool sameValue(int field, const QVariant &a, const QVariant &b)
{
    switch (CamletRecord::Fields[field].type) {
    case CamletRecord::FieldType::Text:
        return a.toString() == b.toString();
    case CamletRecord::FieldType::Integer:
        return quint32(a.toLongLong()) == quint32(b.toLongLong()) || a.toLongLong() == b.toLongLong();
    case CamletRecord::FieldType::Boolean:
        return a.toBool() == b.toBool();
    }
    return false;
}

void roundTrip(const ExchangeRead &read)
{
    for (const ExchangeRow &row : read.rows) {
        if (!row.problems.empty())
            continue;
        QByteArray written = CamletTextFormat::header();
        CamletTextFormat::appendRow(written, row.values);
        const ExchangeRead again = readBytes(written, CamletExchange::Format::Text);
        if (again.failed || again.rows.size() != 1 || !again.rows[0].problems.empty())
            std::abort();
        for (int field = 0; field < CamletRecord::AssignableFieldCount; ++field) {
            if (row.lines[size_t(field)] != 0 && !sameValue(field, row.values[field], again.rows[0].values[field]))
                std::abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    constexpr CamletExchange::Format format = CamletExchange::Format::GLIM_FUZZ_FORMAT;
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const ExchangeRead read = readBytes(bytes, format);
    if (read.failed && !read.rows.empty())
        std::abort(); // a damaged file never half-imports
    const int lines = int(bytes.count('\n')) + 1;
    for (const ExchangeRow &row : read.rows) {
        if (row.values.size() != CamletRecord::AssignableFieldCount || row.line < 1 || row.line > lines)
            std::abort();
        for (const ExchangeNote &problem : row.problems) {
            if (problem.line < 0 || problem.line > lines)
                std::abort();
        }
    }
    if (format == CamletExchange::Format::Text)
        roundTrip(read);
    return 0;
}
