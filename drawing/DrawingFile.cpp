#include "DrawingFile.h"

#include "IoError.h"

#ifdef _WIN32
#include "WindowsIoErrorMessage.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include "IoErrorMessage.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace plimsek {

#ifdef _WIN32

namespace {

// The code Windows gave, told as Windows tells it: a file held open by
// another program without sharing is 32, a name with '<' in it 123.
[[noreturn]] void FailWithLastError() {
    throw IoError(WindowsIoErrorMessage(GetLastError()));
}

} // namespace

DrawingFile::DrawingFile(const std::filesystem::path& fileName) : fileName_(fileName) {
    if (fileName.empty()) throw IoError("No drawing file name");
    // Others may read it meanwhile, but not write it: a drawing changing
    // under the reader would be read half old, half new.
    const HANDLE file = CreateFileW(fileName.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) FailWithLastError();
    // A console, a printer port or a pipe would block the display or never end.
    if (GetFileType(file) != FILE_TYPE_DISK) {
        CloseHandle(file);
        throw IoError("File access denied");
    }
    handle_ = file;
}

DrawingFile::~DrawingFile() {
    CloseHandle(handle_);
}

std::size_t DrawingFile::read(char* destination, std::size_t capacity) {
    DWORD n = 0;
    if (!ReadFile(handle_, destination,
                  capacity > MAXDWORD ? MAXDWORD : static_cast<DWORD>(capacity), &n, nullptr))
        FailWithLastError();
    return n;
}

#else

namespace {

[[noreturn]] void Fail(int errorCode, const std::filesystem::path& fileName) {
    throw IoError(IoErrorMessage(errorCode, fileName));
}

} // namespace

DrawingFile::DrawingFile(const std::filesystem::path& fileName) : fileName_(fileName) {
    if (fileName.empty()) throw IoError("No drawing file name");
    // Refused before it is opened: opening a device can act on it (a tape
    // rewinds, a watchdog arms), and a socket cannot be opened at all.
    struct stat status;
    // A failing stat is passed over here, so that open() reports the reason through errno.
    if (::stat(fileName.c_str(), &status) == 0 && !S_ISREG(status.st_mode))
        throw IoError("File access denied");
    // O_NONBLOCK so that a FIFO put in the file's place since is not waited on.
    fd_ = ::open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0) Fail(errno, fileName);
    if (::fstat(fd_, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd_);
        throw IoError("File access denied");
    }
    ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
#ifdef POSIX_FADV_SEQUENTIAL
    ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
}

DrawingFile::~DrawingFile() {
    ::close(fd_);
}

std::size_t DrawingFile::read(char* destination, std::size_t capacity) {
    for (;;) {
        const ssize_t n = ::read(fd_, destination, capacity > SSIZE_MAX ? SSIZE_MAX : capacity);
        if (n >= 0) return static_cast<std::size_t>(n);
        // A signal that arrives before any byte was read is no error: the read is tried again.
        if (errno != EINTR) Fail(errno, fileName_);
    }
}

#endif

} // namespace plimsek
