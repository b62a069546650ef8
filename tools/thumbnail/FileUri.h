#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace plimsek {

// The local file a thumbnail host names: a plain path as it stands, or a
// file:// URI (no host or "localhost", %XX escapes decoded). Nothing for a URI
// of another scheme or host, a bad escape, or an escaped NUL: those name no
// file here, and guessing one could open the wrong file.
std::optional<std::filesystem::path> LocalFileFrom(std::string_view nameOrUri);

} // namespace plimsek
