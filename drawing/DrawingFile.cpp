/*
 * Opens a drawing as a file descriptor, with one implementation for Windows and one for POSIX, and
 * turns failures into IoError. The constructor either leaves fd_ open on a regular file or throws
 * with nothing left open, so the destructor, which runs only after a completed constructor, closes
 * fd_ without a check. read() then hands out the bytes in order, and 0 means the end of the file.
 */
#include "DrawingFile.h"

#include "IoError.h"
#include "IoErrorMessage.h"

#include <cerrno>
#include <climits>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace plimsek {

namespace {

[[noreturn]] void Fail(int errorCode, const std::filesystem::path& fileName) {
    throw IoError(IoErrorMessage(errorCode, fileName));
}

} // namespace

#ifdef _WIN32

DrawingFile::DrawingFile(const std::filesystem::path& fileName) : fileName_(fileName) {
    if (fileName.empty()) throw IoError("No drawing file name");
    // _O_BINARY passes carriage returns and Ctrl-Z through as plain bytes; _SH_DENYWR lets others
    // read the file but not write it.
    if (const int error =
            _wsopen_s(&fd_, fileName.c_str(), _O_RDONLY | _O_BINARY, _SH_DENYWR, _S_IREAD))
        Fail(error, fileName);
    struct _stat64 status;
    if (_fstat64(fd_, &status) != 0 || (status.st_mode & _S_IFMT) != _S_IFREG) {
        _close(fd_);
        throw IoError("File access denied");
    }
}

DrawingFile::~DrawingFile() {
    _close(fd_);
}

std::size_t DrawingFile::read(char* destination, std::size_t capacity) {
    // _read returns an int, so a larger request is capped and simply comes back short.
    const int n =
        _read(fd_, destination, static_cast<unsigned>(capacity > INT_MAX ? INT_MAX : capacity));
    if (n < 0) Fail(errno, fileName_);
    return static_cast<std::size_t>(n);
}

#else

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
