#pragma once

#include "TextReader.h"

#include <filesystem>

namespace plimsek {

// A drawing file opened for reading. Only regular files are accepted: a FIFO
// or a device would block the display or never end, so they are refused
// before the first byte is read. Others may read the file while it is open.
class DrawingFile final : public ByteSource {
public:
    // Throws IoError with the message the user sees.
    explicit DrawingFile(const std::filesystem::path& fileName);
    ~DrawingFile();
    DrawingFile(const DrawingFile&) = delete;
    DrawingFile& operator=(const DrawingFile&) = delete;

    std::size_t read(char* destination, std::size_t capacity) override;

private:
    std::filesystem::path fileName_;
#ifdef _WIN32
    void* handle_ = nullptr; // a HANDLE, without <windows.h> in every user's way
#else
    int fd_ = -1;
#endif
};

} // namespace plimsek
