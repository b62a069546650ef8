// How often the program wakes up, against the floor for a frame per tick: a
// bare full-screen OpenGL window that only clears and swaps on a plain QTimer
// at the same rate. Each runs on its own for the same time, one after the
// other in one run, on the display this bench is given:
//
//   xvfb-run -a -s "-screen 0 1024x768x24" build/bench/bench_wakeups [SECONDS]
//
// Two counts of the main thread, taken over the same seconds:
// - its poll() and ppoll() calls, traced with strace -p (when strace is there
//   and may attach): the event loop's waits, and libxcb's look at the X
//   connection before each write, which returns at once; those that slept
//   (over a millisecond) are counted apart, against the ticks a second;
// - its voluntary context switches, as the kernel counts them in
//   /proc/PID/task/PID/status: each time the thread slept (in poll(), or
//   waiting for the X server's reply inside a buffer swap) and was woken.
//   That is what costs power on an idle machine.
// The Xlib/xcb reader thread is shown apart: it wakes for what the X server
// sends, not for our timer.
//
// Plimsek runs with an empty drawing (a tick every 300 ms) and with the
// shipped 1.dxf (150 ms while much is left to draw), each against the bare
// window at the same interval.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QOpenGLContext>
#include <QProcess>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QWindow>

#include <qopengl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The floor: a window that does nothing but present a cleared frame per tick.
int RunBareWindow(int argc, char** argv, int milliseconds) {
    QGuiApplication application(argc, argv);
    QWindow window;
    window.setSurfaceType(QSurface::OpenGLSurface);
    window.setFlags(Qt::Window | Qt::FramelessWindowHint);
    window.setGeometry(QGuiApplication::primaryScreen()->geometry());
    window.show();
    QOpenGLContext context;
    if (!context.create()) return 2;
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(milliseconds);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (!window.isExposed() || !context.makeCurrent(&window)) return;
        glClear(GL_COLOR_BUFFER_BIT);
        context.swapBuffers(&window);
    });
    timer.start();
    return application.exec();
}

// Voluntary context switches of one thread of a process.
long long Switches(qint64 pid, qint64 tid) {
    QFile status(QStringLiteral("/proc/%1/task/%2/status").arg(pid).arg(tid));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("voluntary_ctxt_switches:")) return line.mid(24).trimmed().toLongLong();
    return -1;
}

// Every thread but the main one, added up.
long long OtherThreadsSwitches(qint64 pid) {
    long long sum = 0;
    for (const QString& task : QDir(QStringLiteral("/proc/%1/task").arg(pid))
                                   .entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (task.toLongLong() != pid) sum += std::max(0LL, Switches(pid, task.toLongLong()));
    return sum;
}

struct Rates {
    double polls = -1; // -1: not traced
    double pollWaits = -1;
    double mainThread = 0;
    double otherThreads = 0;
};

struct Polls {
    double calls = -1;
    double waits = -1;
};

// poll() and ppoll() calls of the main thread over `seconds`, and those of
// them that slept (over a millisecond in the call): libxcb polls the X
// connection before each write, a call that returns at once.
Polls TracePolls(qint64 pid, double seconds, const QString& log) {
    QProcess strace;
    strace.setProcessChannelMode(QProcess::MergedChannels);
    strace.start(QStringLiteral("strace"),
                 {QStringLiteral("-T"), QStringLiteral("-e"), QStringLiteral("trace=poll,ppoll"),
                  QStringLiteral("-o"), log, QStringLiteral("-p"), QString::number(pid)});
    if (!strace.waitForStarted()) return {};
    QThread::msleep(200); // attached
    QFile::resize(log, 0);
    QThread::usleep(static_cast<unsigned long>(seconds * 1e6));
    // One that could not attach has ended by now.
    const bool attached = strace.state() == QProcess::Running;
    strace.terminate();
    strace.waitForFinished(5000);
    QFile traced(log);
    if (!attached || !traced.open(QIODevice::ReadOnly)) return {};
    long long calls = 0;
    long long waits = 0;
    for (const QByteArray& line : traced.readAll().split('\n')) {
        if (!line.contains("poll(")) continue;
        ++calls;
        // The time in the call ends the line: <0.150012>.
        const qsizetype open = line.lastIndexOf('<');
        if (open >= 0 && line.mid(open + 1, line.size() - open - 2).toDouble() > 0.001) ++waits;
    }
    return {calls / seconds, waits / seconds};
}

// Starts the process, lets it settle, then counts for `seconds`.
Rates Measure(const QString& program, const QStringList& arguments,
              const QProcessEnvironment& environment, double seconds, const QString& log) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(program, arguments);
    if (!process.waitForStarted()) {
        std::fprintf(stderr, "cannot start %s\n", qPrintable(program));
        std::exit(1);
    }
    QThread::msleep(1500); // start-up, first expose, first load
    const qint64 pid = process.processId();
    const long long main0 = Switches(pid, pid), other0 = OtherThreadsSwitches(pid);
    QThread::usleep(static_cast<unsigned long>(seconds * 1e6));
    const long long main1 = Switches(pid, pid), other1 = OtherThreadsSwitches(pid);
    // Traced after the count, so the tracer's own stops do not add to it.
    const Polls polls = TracePolls(pid, seconds, log);
    if (process.state() != QProcess::Running || main0 < 0 || main1 < 0) {
        std::fprintf(stderr, "%s ended early\n", qPrintable(program));
        std::exit(1);
    }
    process.terminate();
    if (!process.waitForFinished(5000)) process.kill();
    process.waitForFinished(5000);
    return {polls.calls, polls.waits, (main1 - main0) / seconds, (other1 - other0) / seconds};
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--bare") == 0)
        return RunBareWindow(argc, argv, std::atoi(argv[2]));

    QCoreApplication application(argc, argv);
    const double seconds = argc > 1 ? std::atof(argv[1]) : 20;
    const QString self = QCoreApplication::applicationFilePath();
    // Another build of the program can be measured in its place.
    const QString plimsek = qEnvironmentVariableIsEmpty("PLIMSEK_PROGRAM")
                                ? QStringLiteral(PROGRAM)
                                : qEnvironmentVariable("PLIMSEK_PROGRAM");

    QTemporaryDir work;
    const QString empty = work.filePath(QStringLiteral("empty.dxf"));
    QFile(empty).open(QIODevice::WriteOnly);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), work.path());
    const QString settingsFile = work.filePath(QStringLiteral("Velmar/Plimsek.conf"));

    struct Case {
        const char* name;
        QString drawing;
        int interval;
    };
    const Case cases[] = {
        {"empty drawing", empty, 300},
        {"1.dxf", QFileInfo(plimsek).dir().filePath(QStringLiteral("1.dxf")), 150}};
    const QString log = work.filePath(QStringLiteral("strace.log"));
    std::printf("main thread, per second, over %.0f s each, on %d cores\n", seconds,
                QThread::idealThreadCount());
    bool allWithin = true;
    for (const Case& c : cases) {
        QSettings(settingsFile, QSettings::IniFormat)
            .setValue(QStringLiteral("FileName"), c.drawing);
        const Rates bare = Measure(self, {QStringLiteral("--bare"), QString::number(c.interval)},
                                   environment, seconds, log);
        const Rates ours = Measure(plimsek, {}, environment, seconds, log);
        const double ratio = bare.mainThread > 0 ? ours.mainThread / bare.mainThread : 0;
        allWithin = allWithin && ratio <= 1.2;
        std::printf("%s, against the bare window at %d ms:\n", c.name, c.interval);
        std::printf("  wake-ups (voluntary switches)  bare %6.1f   Plimsek %6.1f   ratio %4.2f\n",
                    bare.mainThread, ours.mainThread, ratio);
        if (bare.polls > 0 && ours.polls >= 0)
            allWithin = allWithin && ours.polls <= 1.2 * bare.polls;
        if (bare.polls >= 0 && ours.polls >= 0) {
            std::printf(
                "  poll() calls                   bare %6.1f   Plimsek %6.1f   ratio %4.2f\n",
                bare.polls, ours.polls, bare.polls > 0 ? ours.polls / bare.polls : 0);
            std::printf(
                "  poll() calls that slept        bare %6.1f   Plimsek %6.1f   ticks %5.1f\n",
                bare.pollWaits, ours.pollWaits, 1000.0 / c.interval);
        } else
            std::printf(
                "  poll() calls                   not traced (strace missing or refused)\n");
        std::printf("  other threads' wake-ups        bare %6.1f   Plimsek %6.1f\n",
                    bare.otherThreads, ours.otherThreads);
    }
    std::printf(allWithin ? "within 1.2x the bare window\n" : "more than 1.2x the bare window\n");
    return 0;
}
