#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace plimsek::convert {

// Writes a file all at once or not at all: the text goes to a new temporary
// file in the same folder, which replaces `out` only when it is complete, so
// a failure leaves `out` as it was and no half file. A symbolic link (on
// Windows a junction too) is written through to the file it leads to; a
// FIFO, a device or a terminal (NUL, CON) is written to as it is, since it
// cannot be replaced. Throws ConvertError with the system's reason. `out`
// must not be the file `in` is, under any name. OutputFile.cpp is the POSIX
// side, OutputFileWin32.cpp the Windows one.
void WriteWhole(const std::filesystem::path& out, const std::filesystem::path& in,
                std::string_view text);

// Whether the two names are one file (the same device and inode, or volume
// and file index), so that neither a second name nor a link hides it.
bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b);

} // namespace plimsek::convert
