#include "CamletExchange.h"

#include "AddressListFormat.h"
#include "CamletCsvFormat.h"
#include "CamletTextFormat.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <exception>

std::optional<CamletExchange::Format> CamletExchange::formatOf(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("txt"))
        return Format::Text;
    if (suffix == QLatin1String("csv"))
        return Format::Csv;
    if (suffix == QLatin1String("urls"))
        return Format::Addresses;
    return std::nullopt;
}

QString CamletExchange::extension(Format format)
{
    switch (format) {
    case Format::Text:
        return QStringLiteral("txt");
    case Format::Csv:
        return QStringLiteral("csv");
    case Format::Addresses:
        return QStringLiteral("urls");
    }
    return {};
}

ExchangeRead CamletExchange::read(QIODevice &device, Format format)
{
    switch (format) {
    case Format::Text:
        return CamletTextFormat::read(device);
    case Format::Csv:
        return CamletCsvFormat::read(device);
    case Format::Addresses:
        return AddressListFormat::read(device);
    }
    return {};
}

ExchangeRead CamletExchange::readFile(const QString &path)
{
    auto failed = [](const QString &message) {
        ExchangeRead result;
        result.failed = true;
        result.failure = {0, message};
        return result;
    };
    const std::optional<Format> format = formatOf(path);
    if (!format)
        return failed(QStringLiteral("'%1' is not a camlet list: its name must end in .txt, .csv or .urls").arg(path));
    if (QFileInfo(path).isDir())
        return failed(QStringLiteral("'%1' is a folder, not a camlet list").arg(path));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return failed(QStringLiteral("cannot read '%1': %2").arg(path, file.errorString()));
    return read(file, *format);
}

Outcome<int> CamletExchange::writeFile(const QString &path, Format format, const RowSource &rows)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return Outcome<int>::failure(QStringLiteral("cannot write '%1': %2").arg(path, file.errorString()));
    QByteArray buffer;
    switch (format) {
    case Format::Text:
        buffer = CamletTextFormat::header();
        break;
    case Format::Csv:
        buffer = CamletCsvFormat::header();
        break;
    case Format::Addresses:
        break;
    }
    int count = 0;
    bool writeFailed = false;
    // Written in pieces, so a large catalogue never sits in memory as text.
    auto flush = [&] {
        if (!writeFailed && file.write(buffer) != buffer.size())
            writeFailed = true;
        buffer.clear();
    };
    try {
        rows([&](const QVariantList &values) {
            switch (format) {
            case Format::Text:
                CamletTextFormat::appendRow(buffer, values);
                break;
            case Format::Csv:
                CamletCsvFormat::appendRow(buffer, values);
                break;
            case Format::Addresses:
                AddressListFormat::appendRow(buffer, values);
                break;
            }
            ++count;
            if (buffer.size() >= 256 * 1024)
                flush();
        });
    } catch (const std::exception &error) {
        file.cancelWriting();
        return Outcome<int>::failure(QString::fromUtf8(error.what()));
    }
    flush();
    if (writeFailed || !file.commit())
        return Outcome<int>::failure(QStringLiteral("cannot write '%1': %2").arg(path, file.errorString()));
    return count;
}
