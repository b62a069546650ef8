#include "OutputFile.h"

#include "Convert.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plimsek::convert {

namespace {

[[noreturn]] void Fail(const std::filesystem::path& out, int error) {
    throw ConvertError("cannot write " + out.string() + ": " + std::strerror(error));
}

// The temporary file, removed again unless it has become `out`.
class Temporary {
public:
    explicit Temporary(const std::filesystem::path& out) {
        const std::filesystem::path folder = out.has_parent_path() ? out.parent_path() : ".";
        name_ = (folder / ("." + out.filename().string() + ".XXXXXX")).string();
        fd_ = ::mkostemp(name_.data(), O_CLOEXEC);
        if (fd_ < 0) Fail(out, errno);
    }
    ~Temporary() {
        if (fd_ >= 0) ::close(fd_);
        if (!kept_) ::unlink(name_.c_str());
    }
    Temporary(const Temporary&) = delete;
    Temporary& operator=(const Temporary&) = delete;

    int fd() const { return fd_; }
    const char* name() const { return name_.c_str(); }
    int close() {
        const int result = ::close(fd_);
        fd_ = -1;
        return result;
    }
    void keep() { kept_ = true; }

private:
    std::string name_;
    int fd_ = -1;
    bool kept_ = false;
};

// A new file's permissions, as the user's umask makes them (mkstemp gives 0600).
mode_t NewFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

} // namespace

bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
    struct stat sa;
    struct stat sb;
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

void WriteWhole(const std::filesystem::path& out, const std::filesystem::path& in,
                std::string_view text) {
    if (SameFile(out, in))
        throw ConvertError(out.string() + " is the drawing being converted: write to another file");
    struct stat existing;
    mode_t mode = NewFileMode();
    if (::stat(out.c_str(), &existing) == 0) {
        if (S_ISDIR(existing.st_mode)) Fail(out, EISDIR);
        mode = existing.st_mode & 0777;
    }

    Temporary temporary(out);
    if (::fchmod(temporary.fd(), mode) != 0) Fail(out, errno);
    for (std::size_t done = 0; done < text.size();) {
        const ssize_t n = ::write(temporary.fd(), text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) Fail(out, n < 0 ? errno : EIO);
        done += static_cast<std::size_t>(n);
    }
    if (temporary.close() != 0) Fail(out, errno);
    if (::rename(temporary.name(), out.c_str()) != 0) Fail(out, errno);
    temporary.keep();
}

} // namespace plimsek::convert
