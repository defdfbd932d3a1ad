#include "PictureDecodeWorker.h"

#include "Outcome.h"
#include "PictureFetch.h"
#include "RegularFile.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QPointer>
#include <QThreadPool>

#include <cerrno>
#include <deque>
#include <mutex>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Where a finished job finds its worker; cleared when the worker goes, under
// the lock, so a job never posts to a destroyed object.
struct PictureDecodeWorker::Mailbox
{
    std::mutex mutex;
    PictureDecodeWorker *owner = nullptr;
};

namespace {

// Pictures that went off display, waiting to be decoded into. Viewers on the
// same beat hand in their pictures in bursts, so the spares are bounded by
// their bytes, not their count: as much as two full-HD pictures take, which
// is two of those or a dozen of 640 x 480.
struct SparePictures
{
    static constexpr qsizetype MostBytes = 2 * qsizetype(1920) * 1080 * 4;
    std::mutex mutex;
    std::deque<QImage> pictures;
    qsizetype bytes = 0;

    static SparePictures &instance()
    {
        static SparePictures spares;
        return spares;
    }

    QImage take(const QSize &size)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        for (auto it = pictures.begin(); it != pictures.end(); ++it) {
            if (it->size() == size) {
                QImage found = std::move(*it);
                pictures.erase(it);
                bytes -= found.sizeInBytes();
                return found;
            }
        }
        return {};
    }
};

// glibc serves a freed picture's memory to later allocations instead of
// giving it back, and after the first large free raises the size from which
// it maps blocks of their own; with many viewers the heap then grows with
// every picture size seen. A fixed threshold keeps every picture in a mapping
// of its own, returned when the picture goes; the spares above spare the
// cost of mapping anew for each picture.
void keepPicturesInTheirOwnMappings()
{
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
#endif
}

// One background thread for all windows: pictures are decoded one after the
// other, which keeps the memory of several large pictures from adding up.
QThreadPool &decodeThread()
{
    static QPointer<QThreadPool> pool;
    if (!pool) {
        static const bool tuned = (keepPicturesInTheirOwnMappings(), true);
        Q_UNUSED(tuned)
        pool = new QThreadPool(QCoreApplication::instance());
        pool->setMaxThreadCount(1);
    }
    return *pool;
}

// Reads the whole file behind fd, at most maxBytes of it.
Outcome<QByteArray> readAll(int fd, qint64 maxBytes)
{
    struct stat info
    {
    };
    if (::fstat(fd, &info) != 0)
        return Outcome<QByteArray>::failure(RegularFile::systemText(errno));
    if (info.st_size > maxBytes)
        return Outcome<QByteArray>::failure(PictureFetch::tooLargeText(maxBytes));
    QByteArray bytes(qsizetype(info.st_size), Qt::Uninitialized);
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t got = ::read(fd, bytes.data() + done, size_t(bytes.size() - done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return Outcome<QByteArray>::failure(RegularFile::systemText(errno));
        if (got == 0)
            break;
        done += got;
    }
    bytes.truncate(done);
    return bytes;
}

} // namespace

PictureDecodeWorker::PictureDecodeWorker(QObject *parent) : QObject(parent), m_mailbox(std::make_shared<Mailbox>())
{
    qRegisterMetaType<PictureDecodeWorker::DecodedPicture>();
    m_mailbox->owner = this;
}

PictureDecodeWorker::~PictureDecodeWorker()
{
    std::lock_guard<std::mutex> lock(m_mailbox->mutex);
    m_mailbox->owner = nullptr;
}

quint64 PictureDecodeWorker::decode(const QString &path, qint64 maxBytes)
{
    return start(path, maxBytes, QSize());
}

quint64 PictureDecodeWorker::decodeCovering(const QString &path, qint64 maxBytes, QSize cover)
{
    return start(path, maxBytes, cover.isValid() ? cover : QSize(1, 1));
}

quint64 PictureDecodeWorker::start(const QString &path, qint64 maxBytes, QSize cover)
{
    const quint64 ticket = ++m_lastTicket;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    const QString openError = fd < 0 ? RegularFile::systemText(errno) : QString();
    std::shared_ptr<Mailbox> mailbox = m_mailbox;
    decodeThread().start([mailbox, fd, ticket, maxBytes, openError, cover] {
        DecodedPicture outcome;
        outcome.ticket = ticket;
        if (fd < 0) {
            outcome.readError = openError;
        } else {
            Outcome<QByteArray> read = readAll(fd, maxBytes);
            ::close(fd);
            if (read) {
                if (cover.isValid()) {
                    outcome.picture = JpegDecoder::decodeCovering(read.value(), cover);
                    QImage &image = outcome.picture.image;
                    if (image.width() > cover.width() || image.height() > cover.height())
                        image = image.scaled(cover, Qt::KeepAspectRatio, Qt::SmoothTransformation);
                } else {
                    outcome.bytes = std::move(read).value();
                    outcome.picture = JpegDecoder::decodeData(
                        outcome.bytes, [](const QSize &size) { return SparePictures::instance().take(size); });
                }
            } else {
                outcome.readError = read.error();
            }
        }
        std::lock_guard<std::mutex> lock(mailbox->mutex);
        PictureDecodeWorker *owner = mailbox->owner;
        if (!owner)
            return;
        // Posted to the owner: delivered on its thread, and dropped with the
        // owner's other pending events if it is destroyed before then.
        QMetaObject::invokeMethod(
            owner, [owner, outcome = std::move(outcome)] { Q_EMIT owner->decoded(outcome); }, Qt::QueuedConnection);
    });
    return ticket;
}

quint64 PictureDecodeWorker::decodeData(const QByteArray &bytes)
{
    return startInMemory(bytes, false);
}

quint64 PictureDecodeWorker::inspect(const QByteArray &bytes)
{
    return startInMemory(bytes, true);
}

quint64 PictureDecodeWorker::startInMemory(const QByteArray &bytes, bool inspectOnly)
{
    const quint64 ticket = ++m_lastTicket;
    std::shared_ptr<Mailbox> mailbox = m_mailbox;
    decodeThread().start([mailbox, bytes, ticket, inspectOnly] {
        DecodedPicture outcome;
        outcome.ticket = ticket;
        if (inspectOnly) {
            outcome.picture = JpegDecoder::decodeScaled(bytes, 8);
            if (outcome.picture.ok())
                outcome.sha256 = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
        } else {
            outcome.bytes = bytes;
            outcome.picture = JpegDecoder::decodeData(
                outcome.bytes, [](const QSize &size) { return SparePictures::instance().take(size); });
        }
        std::lock_guard<std::mutex> lock(mailbox->mutex);
        PictureDecodeWorker *owner = mailbox->owner;
        if (!owner)
            return;
        QMetaObject::invokeMethod(
            owner, [owner, outcome = std::move(outcome)] { Q_EMIT owner->decoded(outcome); }, Qt::QueuedConnection);
    });
    return ticket;
}

bool PictureDecodeWorker::waitForIdle(int ms)
{
    return decodeThread().waitForDone(ms);
}

void PictureDecodeWorker::recycle(QImage picture)
{
    if (picture.isNull() || !picture.isDetached() || picture.format() != QImage::Format_RGB32)
        return;
    SparePictures &spares = SparePictures::instance();
    const std::lock_guard<std::mutex> lock(spares.mutex);
    if (picture.sizeInBytes() > SparePictures::MostBytes)
        return;
    spares.bytes += picture.sizeInBytes();
    spares.pictures.push_back(std::move(picture));
    while (spares.bytes > SparePictures::MostBytes) {
        spares.bytes -= spares.pictures.front().sizeInBytes();
        spares.pictures.pop_front();
    }
}
