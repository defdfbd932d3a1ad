#pragma once

// The key paths of the settings store, always opened whole from the user's root.
namespace SettingsKeys {
inline constexpr char Product[] = "Software\\Quillfen\\Glimmerscope";
inline constexpr char Options[] = "Software\\Quillfen\\Glimmerscope\\Options";
inline constexpr char Proxy[] = "Software\\Quillfen\\Glimmerscope\\Proxy";
inline constexpr char Multimedia[] = "Software\\Quillfen\\Glimmerscope\\Multimedia";
inline constexpr char UserInformation[] = "Software\\Quillfen\\Glimmerscope\\User Information";
} // namespace SettingsKeys
