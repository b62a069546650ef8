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

// The file a name leads to: through every symbolic link, so that a link is
// written through, not replaced by a file of its own. A link that leads
// nowhere names the file to make.
std::filesystem::path Destination(const std::filesystem::path& out) {
    std::filesystem::path name = out;
    for (int links = 0; links < 40; ++links) {
        std::error_code error;
        if (!std::filesystem::is_symlink(name, error)) return name;
        const std::filesystem::path target = std::filesystem::read_symlink(name, error);
        if (error) return name;
        name = target.is_absolute() ? target : name.parent_path() / target;
    }
    return name; // a loop of links: opening it tells
}

// All of `text` to `fd`; the system's error, or 0.
int WriteAll(int fd, std::string_view text) {
    for (std::size_t done = 0; done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n < 0 ? errno : EIO;
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

// A FIFO, a device or a terminal cannot be replaced, only written to.
void WriteInPlace(const std::filesystem::path& out, std::string_view text) {
    const int fd = ::open(out.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) Fail(out, errno);
    const int error = WriteAll(fd, text);
    if (::close(fd) != 0 && error == 0) Fail(out, errno);
    if (error != 0) Fail(out, error);
}

} // namespace

bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
    struct stat sa;
    struct stat sb;
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

void WriteWhole(const std::filesystem::path& named, const std::filesystem::path& in,
                std::string_view text) {
    if (SameFile(named, in))
        throw ConvertError(named.string() +
                           " is the drawing being converted: write to another file");
    const std::filesystem::path out = Destination(named);
    struct stat existing;
    mode_t mode = NewFileMode();
    if (::stat(out.c_str(), &existing) == 0) {
        if (S_ISDIR(existing.st_mode)) Fail(named, EISDIR);
        if (!S_ISREG(existing.st_mode)) return WriteInPlace(named, text);
        mode = existing.st_mode & 0777;
    }

    Temporary temporary(out);
    if (::fchmod(temporary.fd(), mode) != 0) Fail(named, errno);
    if (const int error = WriteAll(temporary.fd(), text)) Fail(named, error);
    if (temporary.close() != 0) Fail(named, errno);
    if (::rename(temporary.name(), out.c_str()) != 0) Fail(named, errno);
    temporary.keep();
}

} // namespace plimsek::convert
