#include "CamletExchange.h"

#include "AddressListFormat.h"
#include "CamletCsvFormat.h"
#include "CamletRecord.h"
#include "CamletTextFormat.h"
#include "RegularFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <cstring>
#include <exception>
#include <stdexcept>

#include <sys/stat.h>
#include <unistd.h>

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
    // The name comes from the user or a script: a pipe or device under it
    // would block the open or never end, so only an ordinary file is read.
    const Outcome<int> opened = RegularFile::open(path, MaxFileBytes);
    if (!opened)
        return failed(opened.error());
    QFile file;
    if (!file.open(opened.value(), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(opened.value());
        return failed(QStringLiteral("cannot read '%1': %2").arg(path, file.errorString()));
    }
    return read(file, *format);
}

namespace {

// Why a write failed, in words: a full disk says so, and no "Unknown error".
QString writeFailure(const QString &path, const QFileDevice &file, int error)
{
    if (error == ENOSPC || error == EDQUOT || file.error() == QFileDevice::ResourceError)
        return QStringLiteral("cannot write '%1': the disk is full").arg(path);
    QString why = file.errorString();
    if (why.isEmpty() || why == QLatin1String("Unknown error"))
        why = error != 0 ? QString::fromLocal8Bit(std::strerror(error)) : QStringLiteral("the write failed");
    return QStringLiteral("cannot write '%1': %2").arg(path, why);
}

// A NUL ends a line for every reader of these files and for the spreadsheets
// they go to, so a text that holds one cannot be written as it is.
void refuseNul(const QVariantList &values)
{
    for (int field = 0; field < CamletRecord::AssignableFieldCount; ++field) {
        if (CamletRecord::Fields[field].type == CamletRecord::FieldType::Text &&
            values.value(field).toString().contains(QChar(0)))
            throw std::runtime_error(QStringLiteral("the camlet '%1' holds a NUL character in %2, which a camlet "
                                                    "list cannot hold; nothing was written")
                                         .arg(values.value(CamletRecord::Name).toString().remove(QChar(0)),
                                              QLatin1String(CamletRecord::Fields[field].name))
                                         .toStdString());
    }
}

} // namespace

Outcome<int> CamletExchange::writeFile(const QString &path, Format format, const RowSource &rows)
{
    QSaveFile file(path);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly))
        return Outcome<int>::failure(writeFailure(path, file, errno));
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
    qint64 total = 0;
    bool writeFailed = false;
    int writeError = 0;
    // Written in pieces, so a large catalogue never sits in memory as text.
    auto flush = [&] {
        errno = 0;
        if (!writeFailed && file.write(buffer) != buffer.size()) {
            writeFailed = true;
            writeError = errno;
        }
        total += buffer.size();
        buffer.clear();
    };
    try {
        rows([&](const QVariantList &values) {
            refuseNul(values);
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
    // Qt 6.4's QSaveFile took a full disk's refusal of the last bytes for
    // success, leaving an empty file under the name: what reached the file
    // is measured before it takes the name.
    errno = 0;
    if (!writeFailed && !file.flush()) {
        writeFailed = true;
        writeError = errno;
    }
    struct stat written
    {
    };
    if (!writeFailed && (::fstat(file.handle(), &written) != 0 || written.st_size != total)) {
        writeFailed = true;
        writeError = ENOSPC;
    }
    if (writeFailed) {
        const QString why = writeFailure(path, file, writeError);
        file.cancelWriting();
        return Outcome<int>::failure(why);
    }
    errno = 0;
    if (!file.commit())
        return Outcome<int>::failure(writeFailure(path, file, errno));
    return count;
}
