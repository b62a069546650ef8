#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace plimsek::convert {

// Writes a file all at once or not at all: the text goes to a new temporary
// file in the same folder, which replaces `out` only when it is complete, so
// a failure leaves `out` as it was and no half file. A new file has the mode
// the umask gives a document (0666 less it), a replaced one keeps its mode
// and group. A symbolic link is written through to the file it leads to; a
// FIFO, a device or a terminal is written to as it is, since it cannot be
// replaced, and so is a file with other names (hard links) or of another
// user, which replacing would part from them (a failure there may leave it
// half written). /dev/stdout and /dev/fd/N are their descriptors. A file
// that its permissions keep from being written is refused, as cp would.
// Throws ConvertError with the system's reason. `out` must not be the file
// `in` is, under any name. OutputFile.cpp is the POSIX side; OutputFileWin32.cpp
// the Windows one, where a junction is followed like a link and NUL or CON
// written in place.
void WriteWhole(const std::filesystem::path& out, const std::filesystem::path& in,
                std::string_view text);

// Whether the two names are one file (the same device and inode, or volume
// and file index), so that neither a second name nor a link hides it.
bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b);

} // namespace plimsek::convert
