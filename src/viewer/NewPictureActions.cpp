#include "NewPictureActions.h"

#include "AutosaveRetention.h"
#include "AutosaveWriter.h"
#include "FormWidgets.h"
#include "PictureFetchError.h"
#include "PictureFileName.h"
#include "Registry.h"
#include "RetentionWorker.h"
#include "WavPlayer.h"

#include <QDateTime>

NewPictureActions::NewPictureActions(const QString &settingsFile, QObject *parent)
    : QObject(parent), m_settingsFile(settingsFile), m_waveFile(FormWidgets::named(new WavPlayer(parent), "WaveFile1"))
{
}

QString NewPictureActions::pictureFileName(const QString &camName) const
{
    Registry registry(m_settingsFile);
    const QString mask = registry.openKey(Settings::Mask.keyPath(), true).read(Settings::Mask);
    const Outcome<QString> name = PictureFileName::buildPictureFileName(camName, QDateTime::currentDateTime(), mask);
    // Without a name the file to create would be the folder itself; say
    // what is wrong instead of what the file system makes of that.
    if (!name)
        throw PictureFetchError(name.error());
    return name.value();
}

// Each reads the settings afresh; the local accessor closes its key when it
// goes, also when a read fails.
void NewPictureActions::playSound()
{
    Registry registry(m_settingsFile);
    const Registry::Key multimedia = registry.openKey(Settings::PlaySound.keyPath(), false);
    if (multimedia.read(Settings::PlaySound))
        m_waveFile->play(multimedia.read(Settings::WavFile));
}

QString NewPictureActions::autosave(const QString &fileName, const QByteArray &picture, bool unchanged)
{
    Registry registry(m_settingsFile);
    const Registry::Key multimedia = registry.openKey(Settings::Autosave.keyPath(), false);
    if (!multimedia.read(Settings::Autosave))
        return {};
    if (unchanged && multimedia.read(Settings::SaveChangedOnly))
        return {};
    const QString directory = multimedia.read(Settings::Directory);
    const Outcome<void> written = AutosaveWriter::writePicture(directory, fileName, picture);
    if (!written)
        return written.error();
    if (!multimedia.read(Settings::LimitFolder))
        return {};
    const AutosaveRetention::Limits limits =
        AutosaveRetention::limits(multimedia.read(Settings::KeepDays), multimedia.read(Settings::KeepMegabytes));
    // On the worker: a large folder takes too long to go through here.
    RetentionWorker::shared().request(directory, limits, fileName, this,
                                      [this](const QString &failure) { Q_EMIT retentionFailed(failure); });
    return {};
}

QString NewPictureActions::streamPictureShown(qint64 now, qint64 intervalMs, const QString &camName,
                                              const QByteArray &picture, bool unchanged, QString *fileName)
{
    try {
        if (m_streamSound.allow(now, intervalMs))
            playSound();
        if (m_streamSave.allow(now, intervalMs)) {
            *fileName = pictureFileName(camName);
            return autosave(*fileName, picture, unchanged);
        }
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    }
    return {};
}
