#pragma once

#include <filesystem>
#include <string>

namespace plimsek::convert {

// A file name as UTF-8, for messages. On Windows, path::string() goes through
// the ANSI code page and throws on a name it cannot hold (Chinese under a
// Western code page); on Linux the name's bytes come back as they are.
inline std::string PathText(const std::filesystem::path& name) {
    const std::u8string text = name.u8string();
    return std::string(text.begin(), text.end());
}

} // namespace plimsek::convert
