#pragma once

#include "SettingsKeys.h"

#include <QString>
#include <array>
#include <optional>
#include <type_traits>
#include <variant>

// One setting of the store: the key path that holds it, its name as the
// program writes it, and the value a first start writes. Every reader and
// writer names a setting through one of these, so a name is spelt once.
template <typename T> struct Setting
{
    using Stored = std::conditional_t<std::is_same_v<T, bool>, bool, const char *>;

    const char *key;
    const char *name;
    // A flag's default is a bool, a text's one is UTF-8.
    Stored defaultValue;
    // What a read gives when the value is missing, for a setting that files
    // written before it existed do not hold. It may differ from the default
    // a new file gets: such a file keeps behaving as it did. Without it a
    // missing flag fails its read (a missing text reads empty).
    std::optional<Stored> whenAbsent = std::nullopt;

    QString keyPath() const { return QString::fromLatin1(key); }
    QString valueName() const { return QString::fromLatin1(name); }
    T fallback() const { return converted(defaultValue); }
    T absentValue() const { return converted(*whenAbsent); }

private:
    static T converted(Stored value)
    {
        if constexpr (std::is_same_v<T, bool>)
            return value;
        else
            return QString::fromUtf8(value);
    }
};

using FlagSetting = Setting<bool>;
using TextSetting = Setting<QString>;
using AnySetting = std::variant<const FlagSetting *, const TextSetting *>;

// Every setting of the program but the window layouts, which it keeps none of.
namespace Settings {

// The main window's remembered view and its confirmations.
inline constexpr TextSetting Category{SettingsKeys::Options, "Category", "World"};
inline constexpr FlagSetting OnDelete{SettingsKeys::Options, "OnDelete", true};
inline constexpr FlagSetting OnRemove{SettingsKeys::Options, "OnRemove", false};
inline constexpr FlagSetting OnAdd{SettingsKeys::Options, "OnAdd", false};
inline constexpr FlagSetting Splash{SettingsKeys::Options, "Splash", true};

inline constexpr FlagSetting UseProxy{SettingsKeys::Proxy, "UseProxy", false};
inline constexpr TextSetting Server{SettingsKeys::Proxy, "Server", ""};
inline constexpr TextSetting Port{SettingsKeys::Proxy, "Port", ""};
inline constexpr TextSetting User{SettingsKeys::Proxy, "User", ""};
// Kept in the desktop's keyring where one runs (see Registry).
inline constexpr TextSetting Password{SettingsKeys::Proxy, "Password", ""};

inline constexpr TextSetting Name{SettingsKeys::UserInformation, "Name", "Glimmerscope user"};
inline constexpr TextSetting Homepage{SettingsKeys::UserInformation, "Homepage", ""};
inline constexpr TextSetting Email{SettingsKeys::UserInformation, "Email", ""};
inline constexpr TextSetting Icq{SettingsKeys::UserInformation, "ICQ", ""};

inline constexpr FlagSetting Autosave{SettingsKeys::Multimedia, "Autosave", false};
inline constexpr TextSetting Directory{SettingsKeys::Multimedia, "Directory", ""};
// PictureFileName::defaultMask(), spelt out here so that the store needs no
// part of the viewer; a test holds the two equal.
inline constexpr TextSetting Mask{SettingsKeys::Multimedia, "Mask", "Cam Name__DD_MM_YYYY__HH_MM_SS"};
inline constexpr FlagSetting PlaySound{SettingsKeys::Multimedia, "PlaySound", false};
inline constexpr TextSetting WavFile{SettingsKeys::Multimedia, "WavFile", ""};

// A viewer whose download failed tries again after a growing wait instead of
// resting until Update Now.
inline constexpr FlagSetting KeepTrying{SettingsKeys::Options, "KeepTrying", false, false};
// Autosave skips a picture whose bytes equal the previous one's. New files
// start with it on; a file from before it keeps saving every picture.
inline constexpr FlagSetting SaveChangedOnly{SettingsKeys::Multimedia, "SaveChangedOnly", true, false};
// Bounds the autosave folder: the oldest pictures of the program's own names
// go first. The limits are decimal digits; empty or 0 sets no bound of its kind.
inline constexpr FlagSetting LimitFolder{SettingsKeys::Multimedia, "LimitFolder", false, false};
inline constexpr TextSetting KeepDays{SettingsKeys::Multimedia, "KeepDays", "30", "30"};
inline constexpr TextSetting KeepMegabytes{SettingsKeys::Multimedia, "KeepMegabytes", "1000", "1000"};
// Where each category's camera wall was last, and whether it filled the screen.
inline constexpr TextSetting WallPlaces{SettingsKeys::Options, "WallPlaces", "", ""};

// The certificates the user has trusted for a host and port (see
// CertificatePins): none in a new file, nor in one from before them.
inline constexpr TextSetting TrustedCertificates{SettingsKeys::Options, "TrustedCertificates", "", ""};

// In the order a first start writes them, which is the order the store lists
// each key's values in.
inline constexpr std::array<AnySetting, 26> All = {
    &Category,
    &OnDelete,
    &OnRemove,
    &OnAdd,
    &Splash,
    &UseProxy,
    &Server,
    &Port,
    &User,
    &Password,
    &Name,
    &Homepage,
    &Email,
    &Icq,
    &Autosave,
    &Directory,
    &Mask,
    &PlaySound,
    &WavFile,
    &KeepTrying,
    &SaveChangedOnly,
    &LimitFolder,
    &KeepDays,
    &KeepMegabytes,
    &WallPlaces,
    &TrustedCertificates,
};

} // namespace Settings
