#pragma once

#include "StreamRules.h"

#include <QByteArray>
#include <QObject>
#include <QString>

class WavPlayer;

// What a viewer does with each new picture, as the settings ask at that
// moment: the new-picture sound, the copy in the autosave folder under a name
// made from the file-name mask, and keeping that folder within its limits
// (on the retention worker, once a minute at most). Every call reads the
// settings afresh; a settings store that cannot be read throws.
class NewPictureActions final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NewPictureActions)

public:
    NewPictureActions(const QString &settingsFile, QObject *parent);

    // The name of the camlet's picture now, after the mask; throws the
    // mask's failure as a PictureFetchError.
    QString pictureFileName(const QString &camName) const;
    void playSound();
    // Saves the picture under fileName when autosave is on (not an unchanged
    // one when only changed pictures are kept). The failure's text, or empty.
    QString autosave(const QString &fileName, const QByteArray &picture, bool unchanged);
    // A stream's picture on display: the sound and autosave keep the meaning
    // they have for a camlet downloaded again, at most once per interval each
    // (now and the interval in milliseconds of one clock). A saved picture's
    // name goes to fileName. The failure's text, or empty.
    QString streamPictureShown(qint64 now, qint64 intervalMs, const QString &camName, const QByteArray &picture,
                               bool unchanged, QString *fileName);

Q_SIGNALS:
    // The autosave folder could not be kept within its limits.
    void retentionFailed(const QString &text);

private:
    QString m_settingsFile;
    WavPlayer *m_waveFile;
    StreamRules::OncePer m_streamSave, m_streamSound;
};
