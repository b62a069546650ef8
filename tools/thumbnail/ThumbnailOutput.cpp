/*
 * Picks one of two routes by whether the target opens as an empty regular file: write through that
 * descriptor, or hand over to WriteWhole. Error numbers come back as return values, and Fail turns
 * them into exceptions.
 */
#include "ThumbnailOutput.h"

#include "Convert.h"
#include "OutputFile.h"

#include <cerrno>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plimsek {

namespace {

[[noreturn]] void Fail(const std::filesystem::path& out, int error) {
    throw convert::ConvertError("cannot write " + out.string() + ": " + std::strerror(error));
}

int WriteAll(int fd, std::string_view bytes) {
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // A write of zero bytes counts as an error, or the loop would never end.
        if (n <= 0) return n < 0 ? errno : EIO;
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

// The host's empty file, open for writing; -1 when `out` is anything else.
int OpenHostsEmptyFile(const std::filesystem::path& out) {
    // Without O_CREAT or O_TRUNC, a missing file stays missing and a full one keeps its contents;
    // O_NONBLOCK keeps a pipe with no reader from hanging the open.
    const int fd = ::open(out.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return -1;
    struct stat file {};
    if (::fstat(fd, &file) != 0 || !S_ISREG(file.st_mode) || file.st_size != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

void WriteThumbnail(const std::filesystem::path& out, const std::filesystem::path& in,
                    std::string_view png) {
    if (convert::SameFile(out, in))
        throw convert::ConvertError(out.string() + " is the drawing itself");
    const int fd = OpenHostsEmptyFile(out);
    if (fd < 0) {
        convert::WriteWhole(out, in, png);
        return;
    }
    int error = WriteAll(fd, png);
    if (error != 0) {
        // Empty again, as the host made it: never half a picture.
        [[maybe_unused]] const int emptied = ::ftruncate(fd, 0);
        ::close(fd);
        Fail(out, error);
    }
    // Some file systems report a failed write only at close.
    if (::close(fd) != 0) Fail(out, errno);
}

} // namespace plimsek
