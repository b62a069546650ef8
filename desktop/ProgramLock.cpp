#include "ProgramLock.h"

#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace plimsek {

namespace {

using Clock = std::chrono::steady_clock;

// How often the lock is tried again while the program ends: it ends in
// milliseconds, and a waiting helper costs nothing meanwhile.
constexpr std::chrono::milliseconds Poll{20};

// Never followed through a link: the runtime folder is the user's own, but the
// file is opened for writing.
int OpenLockFile() {
    const QString name = ProgramLockFile();
    if (name.isEmpty()) return -1;
    return ::open(QFile::encodeName(name).constData(),
                  O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
}

bool Lock(int fd) {
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EINTR) return false;
    }
    return true;
}

// The holder's process id; 0 while it has not written it yet.
pid_t HolderOf(int fd) {
    char text[24] = {};
    const ssize_t length = ::pread(fd, text, sizeof text - 1, 0);
    if (length <= 0) return 0;
    char* end = nullptr;
    const long pid = std::strtol(text, &end, 10);
    return end != text && *end == '\n' && pid > 0 ? static_cast<pid_t>(pid) : 0;
}

void WriteHolder(int fd) {
    const std::string text = std::to_string(::getpid()) + '\n';
    if (::ftruncate(fd, 0) == 0) {
        [[maybe_unused]] const auto written = ::pwrite(fd, text.data(), text.size(), 0);
    }
}

// Whether the process handles SIGTERM itself yet (Linux's view of it): before
// that, the signal would kill it on the spot, its drawing not written.
bool CatchesTermination(const std::string& proc) {
    QFile status(QString::fromStdString(proc + "/status"));
    if (!status.open(QIODevice::ReadOnly)) return false;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("SigCgt:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (SIGTERM - 1)) & 1;
    return false;
}

// Only a Plimsek of this user is asked to end: the lock could, after a crash,
// have been kept by something the program started, and its process id since
// taken by another program. A helper still on its way to becoming Plimsek, or
// a Plimsek still starting, is asked once it is one that ends in order.
bool IsOurPlimsek(pid_t pid) {
    const std::string proc = "/proc/" + std::to_string(pid);
    struct stat info = {};
    if (::stat(proc.c_str(), &info) != 0 || info.st_uid != ::getuid()) return false;
    char target[4096];
    const ssize_t length = ::readlink((proc + "/exe").c_str(), target, sizeof target - 1);
    if (length <= 0) return false;
    target[length] = '\0';
    const char* slash = std::strrchr(target, '/');
    return std::strcmp(slash != nullptr ? slash + 1 : target, "Plimsek") == 0 &&
           CatchesTermination(proc);
}

// The lock came with exec from the helper that took it, on a descriptor open
// without close-on-exec; nothing this program starts (a help viewer) may keep it
// after the program has gone, or the next helper would wait for that instead.
void KeepInheritedLockToOurselves(int fd) {
    struct stat lock = {};
    if (::fstat(fd, &lock) != 0) return;
    DIR* folder = ::opendir("/proc/self/fd");
    if (folder == nullptr) return;
    while (const dirent* entry = ::readdir(folder)) {
        const int other = std::atoi(entry->d_name);
        struct stat info = {};
        if (other == fd || entry->d_name[0] == '.' || ::fstat(other, &info) != 0) continue;
        if (info.st_dev == lock.st_dev && info.st_ino == lock.st_ino)
            ::fcntl(other, F_SETFD, ::fcntl(other, F_GETFD) | FD_CLOEXEC);
    }
    ::closedir(folder);
}

} // namespace

QString ProgramLockFile() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return folder.isEmpty() ? QString() : folder + QStringLiteral("/plimsek.lock");
}

void HoldProgramLock() {
    const int fd = OpenLockFile();
    if (fd < 0) return;
    if (Lock(fd)) {
        // Held until the process ends: the descriptor is never closed.
        WriteHolder(fd);
        return;
    }
    if (HolderOf(fd) == ::getpid()) KeepInheritedLockToOurselves(fd);
    ::close(fd);
}

void TakeProgramLock(std::chrono::milliseconds wait) {
    const int fd = OpenLockFile();
    if (fd < 0) return;
    const Clock::time_point deadline = Clock::now() + wait;
    pid_t asked = 0;
    while (!Lock(fd)) {
        const pid_t holder = HolderOf(fd);
        if (holder != 0 && holder != asked && IsOurPlimsek(holder)) {
            ::kill(holder, SIGTERM);
            asked = holder;
        }
        if (Clock::now() >= deadline) {
            ::close(fd);
            const std::string who = holder != 0 ? " (process " + std::to_string(holder) + ")" : "";
            throw ProgramLockError("Plimsek is already running" + who + " and did not end within " +
                                   std::to_string(wait.count() / 1000) +
                                   " seconds; the drawing was not changed");
        }
        std::this_thread::sleep_for(Poll);
    }
    WriteHolder(fd);
    // Open across exec, for the program this process becomes.
    ::fcntl(fd, F_SETFD, ::fcntl(fd, F_GETFD) & ~FD_CLOEXEC);
}

} // namespace plimsek
