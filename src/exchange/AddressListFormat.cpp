#include "AddressListFormat.h"

#include "CamletRecord.h"
#include "LineReader.h"

ExchangeRead AddressListFormat::read(QIODevice &device)
{
    ExchangeRead result;
    LineReader reader(device);
    QByteArray bytes;
    while (reader.next(&bytes)) {
        const QString address = QString::fromUtf8(bytes).trimmed();
        if (address.isEmpty() || address.startsWith(u'#'))
            continue;
        ExchangeRow row;
        row.line = reader.lineNumber();
        row.values = ExchangeRow::noValues();
        row.values[CamletRecord::PictureURL] = address;
        row.lines[CamletRecord::PictureURL] = row.line;
        if (!bytes.isValidUtf8())
            row.notes.push_back({row.line, QStringLiteral("bytes that are not UTF-8 were replaced")});
        result.rows.push_back(std::move(row));
    }
    if (reader.failed()) {
        result.failed = true;
        result.failure = reader.failure();
        result.rows.clear();
    }
    return result;
}

void AddressListFormat::appendRow(QByteArray &out, const QVariantList &values)
{
    // An address cannot hold a line break; one that does is cut there rather
    // than becoming two addresses.
    QString address = values.value(CamletRecord::PictureURL).toString();
    address = address.left(address.indexOf(u'\n')).left(address.indexOf(u'\r'));
    out += address.toUtf8();
    out += '\n';
}
