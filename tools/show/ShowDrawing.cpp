#include "ShowDrawing.h"

#include "Convert.h"
#include "DrawingsFolder.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <csignal>
#include <cstring>
#include <iterator>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plimsek {

namespace {

// The setting holds text; a name whose bytes are no text in the locale would
// come back as another name, so such a drawing is shown from a copy instead.
bool NameSurvivesTheSetting(const std::filesystem::path& file) {
    const QByteArray bytes = QByteArray::fromStdString(file.native());
    return QFile::encodeName(QFile::decodeName(bytes)) == bytes;
}

// QTemporaryFile makes a file for its owner alone, and the conversion keeps
// the mode of the file it replaces: the kept drawing is an ordinary document,
// as open as the umask lets a new file be.
bool AsNewDocument(const QTemporaryFile& file) {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return ::fchmod(file.handle(), 0666 & ~mask) == 0;
}

// The name of the file being converted into, for the handlers below: set
// while it exists, and of fixed size, as a signal handler may not allocate.
char removeOnSignal[4096];
// Those another process sends, and those of a crash.
constexpr int Sent[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM};
constexpr int Signals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGABRT, SIGSEGV, SIGBUS, SIGFPE};

extern "C" void RemoveAndDie(int number) {
    if (removeOnSignal[0] != '\0') ::unlink(removeOnSignal);
    // Then as if it had not been caught: the same signal, the same status.
    std::signal(number, SIG_DFL);
    std::raise(number);
}

// While it lives, a signal that ends the process (the file manager's, the
// user's Ctrl+C, a crash) removes the file named by arm() first. Signals sent
// between its making and arm() wait until the name is known. Only SIGKILL
// leaves the file, for the next start to remove.
class RemovedOnSignal {
public:
    RemovedOnSignal() {
        sigset_t sent;
        sigemptyset(&sent);
        for (const int number : Sent)
            sigaddset(&sent, number);
        ::pthread_sigmask(SIG_BLOCK, &sent, &mask_);
        struct sigaction action = {};
        action.sa_handler = RemoveAndDie;
        sigemptyset(&action.sa_mask);
        // A signal ignored when we were started (a job in the background of
        // a shell ignores Ctrl+C) stays ignored.
        for (std::size_t i = 0; i < std::size(Signals); ++i) {
            ::sigaction(Signals[i], nullptr, &before_[i]);
            if (before_[i].sa_handler != SIG_IGN) ::sigaction(Signals[i], &action, nullptr);
        }
    }
    // A name too long for the handlers is left for the next start.
    void arm(const QByteArray& name) {
        if (static_cast<std::size_t>(name.size()) < sizeof removeOnSignal)
            std::memcpy(removeOnSignal, name.constData(), name.size() + 1);
        release();
    }
    ~RemovedOnSignal() {
        release();
        for (std::size_t i = 0; i < std::size(Signals); ++i)
            ::sigaction(Signals[i], &before_[i], nullptr);
        removeOnSignal[0] = '\0';
    }
    RemovedOnSignal(const RemovedOnSignal&) = delete;
    RemovedOnSignal& operator=(const RemovedOnSignal&) = delete;

private:
    void release() {
        if (!held_) return;
        held_ = false;
        ::pthread_sigmask(SIG_SETMASK, &mask_, nullptr);
    }

    sigset_t mask_;
    struct sigaction before_[std::size(Signals)] = {};
    bool held_ = true;
};

QString Converted(const std::filesystem::path& file, std::FILE* report) {
    const QString folder = DrawingsFolder();
    RemoveStaleConversions(folder);
    // Hidden, so the chooser never lists a drawing that is still being written.
    QTemporaryFile converted(folder + '/' + ConvertingPrefix + "XXXXXX.dxf");
    RemovedOnSignal removed;
    if (!converted.open() || !AsNewDocument(converted))
        throw DrawingsFolderError("Cannot write into the folder " + folder.toStdString() + ": " +
                                  converted.errorString().toStdString());
    converted.close();
    const QByteArray name = QFile::encodeName(converted.fileName());
    removed.arm(name);
    const std::filesystem::path into = name.toStdString();
    const convert::ConvertReport done = convert::ConvertDrawing(file, into);
    const QString kept =
        KeepConverted(converted.fileName(), folder, QFile::decodeName(file.filename().c_str()));
    if (report != nullptr)
        std::fprintf(report, "%sconverted into %s\n", done.Describe().c_str(),
                     QFile::encodeName(kept).constData());
    return kept;
}

} // namespace

QString DrawingToShow(const std::filesystem::path& file, std::FILE* report) {
    if (NameSurvivesTheSetting(file) && convert::ShowsAsItStands(file)) {
        const QString drawing = QFileInfo(QFile::decodeName(file.c_str())).absoluteFilePath();
        if (report != nullptr)
            std::fprintf(report, "%s shows as it stands: not converted\n",
                         QFile::encodeName(drawing).constData());
        return drawing;
    }
    return Converted(file, report);
}

} // namespace plimsek
