#pragma once

#include "JpegDecoder.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>

// Decodes downloaded pictures on a background thread shared by all windows, so
// that a large picture (an 8192 x 8192 one takes more than a second) never
// freezes the windows. The result comes back as a queued signal on the
// owner's thread; a worker destroyed meanwhile (its window closed) receives
// nothing, and the work already started is simply thrown away.
class PictureDecodeWorker final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PictureDecodeWorker)

public:
    // A picture as the background thread hands it back, with the ticket of
    // the call that asked for it.
    struct DecodedPicture
    {
        quint64 ticket = 0;
        QString readError;           // the file could not be read; nothing decoded
        JpegDecoder::Result picture; // the decoder's result when the file was read
        QByteArray bytes;            // the file's bytes exactly, when read
        QByteArray sha256;           // of the bytes, hex, from inspect() when they decoded
        bool ok() const { return readError.isEmpty() && picture.ok(); }
    };

    explicit PictureDecodeWorker(QObject *parent = nullptr);
    ~PictureDecodeWorker() override;

    // Opens the file at once (so the caller may delete it right after), then
    // reads it, refusing one larger than maxBytes, and decodes it on the
    // background thread. Returns the ticket that the outcome will carry; a
    // later call's ticket is larger.
    quint64 decode(const QString &path, qint64 maxBytes);
    // The same for a small display: decoded only as large as needed to cover
    // `cover` (see JpegDecoder::decodeCovering), then scaled down on the
    // background thread to fit within it, so that the window only copies it.
    // The bytes are not kept in the outcome.
    quint64 decodeCovering(const QString &path, qint64 maxBytes, QSize cover);
    // The same for a picture already in memory (a frame of a stream).
    quint64 decodeData(const QByteArray &bytes);
    // What the camlet check needs of a body: decoded at 1/8 of its size
    // (enough to prove it is a whole picture and learn its size) and, when
    // it decodes, its SHA-256. The bytes are not kept in the result.
    quint64 inspect(const QByteArray &bytes);

    // Waits until the background thread is idle; for tests and shutdown.
    static bool waitForIdle(int ms);

    // A picture that went off display, for a later picture of the same size
    // to be decoded into; kept only when nothing else holds it.
    static void recycle(QImage picture);

Q_SIGNALS:
    void decoded(const PictureDecodeWorker::DecodedPicture &picture);

private:
    struct Mailbox;
    quint64 start(const QString &path, qint64 maxBytes, QSize cover);
    quint64 startInMemory(const QByteArray &bytes, bool inspectOnly);

    std::shared_ptr<Mailbox> m_mailbox;
    quint64 m_lastTicket = 0;
};

Q_DECLARE_METATYPE(PictureDecodeWorker::DecodedPicture)
