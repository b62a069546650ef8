#pragma once

#include <filesystem>
#include <string_view>

namespace plimsek {

// Writes the finished picture to `out`, whole or not at all. A thumbnail host
// may have made `out` itself, empty, and read it back through the file it
// holds open (tumbler does): such a file is written in place, and emptied
// again should the write fail. Any other `out` is replaced atomically, by a
// temporary file in its folder, so a failure leaves it as it was. `out` must
// not be `in`. Throws convert::ConvertError with the system's reason.
void WriteThumbnail(const std::filesystem::path& out, const std::filesystem::path& in,
                    std::string_view png);

} // namespace plimsek
