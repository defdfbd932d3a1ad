#pragma once

#include "SettingsKeys.h"

#include <QString>
#include <array>
#include <type_traits>
#include <variant>

// One setting of the store: the key path that holds it, its name as the
// program writes it, and the value a first start writes. Every reader and
// writer names a setting through one of these, so a name is spelt once.
template <typename T> struct Setting
{
    const char *key;
    const char *name;
    // A flag's default is a bool, a text's one is UTF-8.
    std::conditional_t<std::is_same_v<T, bool>, bool, const char *> defaultValue;

    QString keyPath() const { return QString::fromLatin1(key); }
    QString valueName() const { return QString::fromLatin1(name); }
    T fallback() const
    {
        if constexpr (std::is_same_v<T, bool>)
            return defaultValue;
        else
            return QString::fromUtf8(defaultValue);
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

// In the order a first start writes them, which is the order the store lists
// each key's values in.
inline constexpr std::array<AnySetting, 19> All = {
    &Category, &OnDelete, &OnRemove, &OnAdd, &Splash,   &UseProxy,  &Server, &Port,      &User,    &Password,
    &Name,     &Homepage, &Email,    &Icq,   &Autosave, &Directory, &Mask,   &PlaySound, &WavFile,
};

} // namespace Settings
