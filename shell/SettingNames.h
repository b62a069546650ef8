#pragma once

namespace plimsek {

// Where the remembered drawing is kept, the same on every platform: the
// per-user value of section Plimsek of organisation Velmar (on Windows
// HKEY_CURRENT_USER\Software\Velmar\Plimsek). Plain ASCII, which every
// platform's string type takes as it stands.
inline constexpr char SettingsOrganisation[] = "Velmar";
inline constexpr char SettingsSection[] = "Plimsek";
// The value is read by one spelling and written by another: the registry
// matches names without regard to case, and the other stores are made to.
inline constexpr char DrawingSettingReadName[] = "Filename";
inline constexpr char DrawingSettingWriteName[] = "FileName";

} // namespace plimsek
