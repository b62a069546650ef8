#include "OutputFile.h"

#include "ConvertError.h"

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

// The temporary file, removed again unless it has become `out`. Its name is
// short, so that an output named with as many bytes as a name may have
// still has room for it beside it.
class Temporary {
public:
    explicit Temporary(const std::filesystem::path& out) {
        const std::filesystem::path folder = out.has_parent_path() ? out.parent_path() : ".";
        name_ = (folder / ".plimsek-convert-XXXXXX").string();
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

// The file a name leads to: through every symbolic link, each resolved from
// its own folder, so that a link is written through, not replaced by a file
// of its own. A link that leads nowhere names the file to make.
std::filesystem::path Destination(const std::filesystem::path& out) {
    std::filesystem::path name = out;
    for (int links = 0; links < 40; ++links) {
        std::error_code error;
        if (!std::filesystem::is_symlink(name, error)) return name;
        const std::filesystem::path target = std::filesystem::read_symlink(name, error);
        if (error) return name;
        name = target.is_absolute() ? target : name.parent_path() / target;
    }
    return name; // a loop of links: the caller's stat tells
}

// The descriptor a name stands for (/dev/stdout, /dev/fd/N,
// /proc/self/fd/N), or -1: written to as it is, since the file it leads to
// may be a pipe that has no name to open again.
int DescriptorNamed(const std::filesystem::path& out) {
    const std::string name = out.string();
    if (name == "/dev/stdout") return STDOUT_FILENO;
    if (name == "/dev/stderr") return STDERR_FILENO;
    for (const std::string_view folder : {"/dev/fd/", "/proc/self/fd/"}) {
        if (!name.starts_with(folder) || name.size() == folder.size()) continue;
        int fd = 0;
        for (const char c : name.substr(folder.size())) {
            if (c < '0' || c > '9' || fd > 100000) return -1;
            fd = fd * 10 + (c - '0');
        }
        return fd;
    }
    return -1;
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

// A FIFO, a device or a terminal cannot be replaced, only written to; nor
// can a file kept under other names (hard links) or by another user without
// losing them.
void WriteInPlace(const std::filesystem::path& out, std::string_view text, bool truncate) {
    const int fd = ::open(out.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) Fail(out, errno);
    int error = WriteAll(fd, text);
    if (error == 0 && truncate && ::ftruncate(fd, static_cast<off_t>(text.size())) != 0)
        error = errno;
    if (::close(fd) != 0 && error == 0) Fail(out, errno);
    if (error != 0) Fail(out, error);
}

// Where cp or a shell's > would refuse to write, so does the conversion:
// the folder may let the file be replaced, but the file's own permissions
// say it is not to be written.
void RefuseUnwritable(const std::filesystem::path& named, const std::filesystem::path& out,
                      const struct stat& existing) {
    if (::faccessat(AT_FDCWD, out.c_str(), W_OK, AT_EACCESS) == 0) return;
    if (errno != EACCES) Fail(named, errno);
    if (existing.st_uid != ::geteuid())
        throw ConvertError(named.string() +
                           " belongs to another user, who does not let you write it");
    throw ConvertError(named.string() + " is read-only");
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
    if (const int fd = DescriptorNamed(named); fd >= 0) {
        if (const int error = WriteAll(fd, text)) Fail(named, error);
        return;
    }
    struct stat existing;
    const bool exists = ::stat(named.c_str(), &existing) == 0;
    if (!exists && errno != ENOENT) Fail(named, errno); // a loop of links, a file as a folder
    if (exists && S_ISDIR(existing.st_mode)) Fail(named, EISDIR);
    if (exists && !S_ISREG(existing.st_mode)) return WriteInPlace(named, text, false);

    const std::filesystem::path out = Destination(named);
    mode_t mode = NewFileMode();
    if (exists) {
        RefuseUnwritable(named, out, existing);
        if (existing.st_nlink > 1 || existing.st_uid != ::geteuid())
            return WriteInPlace(named, text, true);
        mode = existing.st_mode & 0777;
    }

    Temporary temporary(out);
    if (exists) {
        // The file's group stays: a new file takes the folder's or the user's.
        struct stat made;
        if (::fstat(temporary.fd(), &made) != 0) Fail(named, errno);
        if (made.st_gid != existing.st_gid && ::fchown(temporary.fd(), -1, existing.st_gid) != 0)
            return WriteInPlace(named, text, true);
    }
    if (::fchmod(temporary.fd(), mode) != 0) Fail(named, errno);
    if (const int error = WriteAll(temporary.fd(), text)) Fail(named, error);
    if (temporary.close() != 0) Fail(named, errno);
    if (::rename(temporary.name(), out.c_str()) != 0) Fail(named, errno);
    temporary.keep();
}

} // namespace plimsek::convert
