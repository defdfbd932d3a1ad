/*
 * Writes the settings stores the benchmarks start from, into a Registry over the given file. Each
 * value is written through its Settings entry, under the key path that entry names.
 */
#include "BenchSettings.h"

#include "Registry.h"

namespace BenchSettings {

void writeQuietViewers(const QString &file)
{
    Registry store(file);
    store.openKey(Settings::UseProxy.keyPath(), true).write(Settings::UseProxy, false);
    // One key serves autosave, sound and mask.
    Registry::Key multimedia = store.openKey(Settings::Autosave.keyPath(), true);
    multimedia.write(Settings::Autosave, false);
    multimedia.write(Settings::PlaySound, false);
    multimedia.write(Settings::Mask, QStringLiteral("Cam Name__DD_HH_MM_SS_MsMs"));
}

void writeReturningUser(const QString &file, const QString &category)
{
    Registry store(file);
    Registry::Key options = store.openKey(Settings::Splash.keyPath(), true);
    options.write(Settings::Splash, false);
    options.write(Settings::Category, category);
}

} // namespace BenchSettings
