#pragma once

#include <QString>

// The settings the benchmarks start from, written through the settings schema.
namespace BenchSettings {

// A store in `file` for viewers that only download and show: no proxy, no
// autosave, no sound, a file-name mask down to the millisecond.
void writeQuietViewers(const QString &file);

// A store in `file` as a returning user leaves it: no splash, the list on
// `category`.
void writeReturningUser(const QString &file, const QString &category);

} // namespace BenchSettings
