// The cost of one frame of a full drawing and of one animation tick, and
// proof that our code allocates in neither. It starts an Xvfb of its own, of
// the size given (1920x1080 unless told), and counts that server's CPU next
// to its own: a frame is put on the screen by the server, whose work the
// program's figures alone would leave out.
//   build/bench/bench_render [REPEATS] [WIDTHxHEIGHT]
// Counts operator new and, on glibc, every malloc, calloc, realloc and aligned
// allocation of the UI thread, each put down to the code that asked for it:
// ours (linked into this program), Qt's, or the OpenGL driver's and the
// libraries below it (Mesa, X). Exits non-zero when our code or Qt's
// allocates in a frame or a tick, a tick that changes the pace of the running
// timer included.

#include "AnimationClock.h"
#include "FrameRenderer.h"
#include "KeptPicture.h"
#include "MainWindow.h"
#include "OwnXServer.h"
#include "Projection.h"
#include "SharedValues.h"
#include "Tables.h"
#include "Timer.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QOpenGLContext>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <qopengl.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>

#include <string>

#include <sys/resource.h>
#include <unistd.h>

#if defined(__GLIBC__)
#define PLIMSEK_COUNT_MALLOC 1
#include <dlfcn.h>
#include <execinfo.h>
#include <malloc.h>
#endif

namespace {

std::atomic<long> Allocations{0};
// Only the UI thread's allocations count: Qt's X event reader thread queues
// whatever the X server sends, whenever it sends it.
thread_local bool OnMeasuredThread = false;

void Count() {
    if (OnMeasuredThread) ++Allocations;
}

#ifdef PLIMSEK_COUNT_MALLOC
} // namespace

extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
}

namespace {

// The driver is called from our GL calls directly, and from Qt's buffer swap.
enum Origin { Ours, QtLibraries, DriverInGlCalls, DriverInSwap, Origins };
const char* const OriginNames[Origins] = {"our code", "Qt", "the GL driver in our GL calls",
                                          "the GL driver in the buffer swap"};
std::atomic<long> Mallocs[Origins];
std::atomic<bool> CountingMallocs{false};
thread_local bool InCounter = false;
const void* ProgramBase = nullptr;

bool InLibrary(const char* path, const char* name) {
    const char* slash = std::strrchr(path, '/');
    return std::strncmp(slash ? slash + 1 : path, name, std::strlen(name)) == 0;
}

// Qt's libraries and its plugins (the GLX integration swaps the buffers).
bool InQt(const char* path) {
    return InLibrary(path, "libQt6") || std::strstr(path, "/qt6/plugins/") != nullptr;
}

bool IsInterposed(const char* name) {
    static const char* const names[] = {"malloc",   "calloc",        "realloc",
                                        "memalign", "aligned_alloc", "posix_memalign"};
    if (name == nullptr) return false;
    for (const char* n : names)
        if (std::strcmp(name, n) == 0) return true;
    return false;
}

// Whose code asked: the first caller, past the interposed entry point,
// outside the C and C++ runtimes.
Origin OriginOfCaller() {
    void* frames[32];
    const int n = backtrace(frames, 32);
    Dl_info info[32];
    int first = 0;
    for (int i = 0; i < n; ++i) {
        if (dladdr(frames[i], &info[i]) == 0) info[i] = Dl_info{};
        if (i < 6 && info[i].dli_fbase == ProgramBase && IsInterposed(info[i].dli_sname))
            first = i + 1;
    }
    for (int i = first; i < n; ++i) {
        if (info[i].dli_fname == nullptr) continue;
        if (info[i].dli_fbase == ProgramBase) return Ours;
        if (InLibrary(info[i].dli_fname, "libc.so") || InLibrary(info[i].dli_fname, "libstdc++") ||
            InLibrary(info[i].dli_fname, "libgcc_s"))
            continue;
        if (InQt(info[i].dli_fname)) return QtLibraries;
        for (int j = i + 1; j < n; ++j)
            if (info[j].dli_fname != nullptr && InQt(info[j].dli_fname)) return DriverInSwap;
        return DriverInGlCalls;
    }
    return DriverInGlCalls;
}

void CountMalloc() {
    if (!OnMeasuredThread || InCounter || !CountingMallocs.load(std::memory_order_relaxed)) return;
    InCounter = true;
    ++Mallocs[OriginOfCaller()];
    InCounter = false;
}

void* RawAllocate(std::size_t size) {
    return __libc_malloc(size);
}
void* RawAllocateAligned(std::size_t alignment, std::size_t size) {
    return __libc_memalign(alignment, size);
}

// Counting looks up the caller of every allocation, which would weigh on the
// timings that follow the counts.
void StopCountingMallocs() {
    CountingMallocs = false;
}

void StartCountingMallocs() {
    Dl_info info{};
    dladdr(reinterpret_cast<const void*>(&StartCountingMallocs), &info);
    ProgramBase = info.dli_fbase;
    void* frames[4];
    backtrace(frames, 4); // loads the unwinder now, not inside a counted call
    CountingMallocs = true;
}
#else
// Only operator new is counted here.
enum Origin { Ours, Origins };
std::atomic<long> Mallocs[Origins];
void StartCountingMallocs() {}
void StopCountingMallocs() {}
void* RawAllocate(std::size_t size) {
    return std::malloc(size);
}
void* RawAllocateAligned(std::size_t alignment, std::size_t size) {
    return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
}
#endif

void* Allocate(std::size_t size) {
    Count();
    if (void* p = RawAllocate(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}

void* AllocateAligned(std::size_t size, std::align_val_t alignment) {
    Count();
    if (void* p = RawAllocateAligned(static_cast<std::size_t>(alignment), size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

} // namespace

#ifdef PLIMSEK_COUNT_MALLOC
// The C allocator, interposed for the whole process: Mesa and Qt allocate
// with it, not with operator new.
extern "C" {
void* malloc(std::size_t size) {
    CountMalloc();
    return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) {
    CountMalloc();
    return __libc_calloc(count, size);
}
void* realloc(void* p, std::size_t size) {
    CountMalloc();
    return __libc_realloc(p, size);
}
void* memalign(std::size_t alignment, std::size_t size) {
    CountMalloc();
    return __libc_memalign(alignment, size);
}
void* aligned_alloc(std::size_t alignment, std::size_t size) {
    CountMalloc();
    return __libc_memalign(alignment, size);
}
int posix_memalign(void** result, std::size_t alignment, std::size_t size) {
    CountMalloc();
    if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0) return EINVAL;
    void* p = __libc_memalign(alignment, size);
    if (p == nullptr) return ENOMEM;
    *result = p;
    return 0;
}
}
#endif

// Every allocation of the process goes through these while the bench runs.
void* operator new(std::size_t size) {
    return Allocate(size);
}
void* operator new[](std::size_t size) {
    return Allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    Count();
    return RawAllocate(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    Count();
    return RawAllocate(size == 0 ? 1 : size);
}
void* operator new(std::size_t size, std::align_val_t a) {
    return AllocateAligned(size, a);
}
void* operator new[](std::size_t size, std::align_val_t a) {
    return AllocateAligned(size, a);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}

namespace {

using namespace plimsek;
using Clock = std::chrono::steady_clock;

// 100 polylines of 49 vertices and a separator each: 5000 entries, the most
// the draw order holds, ended by the terminator.
void FillFullDrawing() {
    int k = 0;
    for (int polyline = 0; polyline < 100; ++polyline) {
        const float radius = 0.5f + 0.045f * static_cast<float>(polyline);
        for (int vertex = 0; vertex < 49; ++vertex) {
            const float angle = 6.2831853f * static_cast<float>(vertex) / 48.0f;
            DrawPoints[k++] = {radius * std::cos(angle) + 0.01f, radius * std::sin(angle) + 0.01f,
                               0};
        }
        DrawPoints[k++] = Point3{};
    }
    DrawPoints[k] = Point3{};
    ++DrawPointsVersion;
    PointCount = k;
}

// The animation's host: the frame drawn on the kept picture as the windows
// draw it, drawn whole as before it was kept, or a bare clear and swap of the
// same window, the floor any frame stands on.
enum class Frames { Kept, Whole, Bare };

class BenchHost : public AnimationHost {
public:
    BenchHost(QOpenGLContext* context, QWindow* window) : Context(context), Window(window) {
        KeepPictureOf(context, Kept);
        Whole.KeepInWindow(false); // every frame whole, as where the window does not keep it
        QObject::connect(&Timer, &plimsek::Timer::timeout, [this] { Timer1Timer(*this); });
        Timer.start(); // running, as in the program, so a pace change restarts it
    }
    void SetTimerInterval(int milliseconds) override { Timer.setInterval(milliseconds); }
    int Interval() const { return Timer.interval(); }
    void PaintFrame() override {
        if (!Draw) return;
        switch (Kind) {
        case Frames::Kept:
            FormPaint(Context, Window, Kept);
            break;
        case Frames::Whole:
            FormPaint(Context, Window, Whole);
            break;
        case Frames::Bare:
            glClear(GL_COLOR_BUFFER_BIT);
            Context->swapBuffers(Window);
            break;
        }
    }
    void CloseMainWindow() override {}
    bool Keeps() const { return Kept.Keeps(); }
    // As the windows do for an exposure: the next frame goes to the screen whole.
    void Exposed() { Kept.ShowWhole(); }

    bool Draw = true;
    Frames Kind = Frames::Kept;

private:
    QOpenGLContext* Context;
    QWindow* Window;
    KeptPicture Kept;
    KeptPicture Whole;
    plimsek::Timer Timer{200};
};

struct Result {
    double nanoseconds;
    long allocations; // operator new
    long mallocs[Origins];
    int repeats;
};

template <typename Step> Result Measure(int repeats, Step step) {
    for (int i = 0; i < 20; ++i)
        step(); // warm caches and the driver up
    Result result{};
    result.repeats = repeats;
    const long before = Allocations.load();
    for (int o = 0; o < Origins; ++o)
        result.mallocs[o] = Mallocs[o].load();
    const auto start = Clock::now();
    for (int i = 0; i < repeats; ++i)
        step();
    const auto elapsed = std::chrono::duration<double, std::nano>(Clock::now() - start).count();
    result.nanoseconds = elapsed / repeats;
    result.allocations = Allocations.load() - before;
    for (int o = 0; o < Origins; ++o)
        result.mallocs[o] = Mallocs[o].load() - result.mallocs[o];
    return result;
}

void Print(const char* what, const Result& r, const char* unit) {
    std::printf("%-32s %12.0f ns   %ld operator new in %d %ss\n", what, r.nanoseconds,
                r.allocations, r.repeats, unit);
#ifdef PLIMSEK_COUNT_MALLOC
    for (int o = 0; o < Origins; ++o)
        std::printf("%-32s %15s   malloc by %s: %ld (%.1f per %s)\n", "", "", OriginNames[o],
                    r.mallocs[o], double(r.mallocs[o]) / r.repeats, unit);
#endif
}

// Our code and Qt's allocate nothing; the driver's allocations are its own.
bool AllocatesNothingOfOurs(const Result& r) {
#ifdef PLIMSEK_COUNT_MALLOC
    if (r.mallocs[Ours] != 0 || r.mallocs[QtLibraries] != 0) return false;
#endif
    return r.allocations == 0;
}

// The X server's CPU time so far, from Linux's /proc: the nanoseconds every
// thread of it has run, which the scheduler counts exactly (the stat line's
// clock ticks are too coarse for a frame).
pid_t ServerPid = -1;
double ServerCpuSeconds() {
    if (ServerPid <= 0) return 0;
    const std::string tasks = "/proc/" + std::to_string(ServerPid) + "/task";
    double seconds = 0;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
        std::FILE* file = std::fopen((task.path() / "schedstat").c_str(), "r");
        if (file == nullptr) continue;
        unsigned long long nanoseconds = 0;
        if (std::fscanf(file, "%llu", &nanoseconds) == 1) seconds += double(nanoseconds) / 1e9;
        std::fclose(file);
    }
    return seconds;
}

// The mean time of the frames of `ticks` consecutive ticks from entry `from`
// on, each adding its three entries to the frame before, as the animation
// draws them; `sweeps` times over, starting each afresh. Next to it, the X
// server's CPU time a frame, up to a round trip that has it done with them.
struct FrameCost {
    double nanoseconds;
    double serverNanoseconds;
};

FrameCost FrameNanoseconds(BenchHost& host, Frames kind, std::int32_t from, int ticks, int sweeps) {
    host.Kind = kind;
    double total = 0;
    double server = 0;
    for (int sweep = 0; sweep < sweeps; ++sweep) {
        DrawProgress = from;
        host.PaintFrame(); // the picture so far, as the ticks before left it
        QGuiApplication::sync();
        const double serverBefore = ServerCpuSeconds();
        const auto start = Clock::now();
        for (int i = 0; i < ticks; ++i) {
            DrawProgress += EntriesPerTick;
            host.PaintFrame();
        }
        total += std::chrono::duration<double, std::nano>(Clock::now() - start).count();
        QGuiApplication::sync();
        server += (ServerCpuSeconds() - serverBefore) * 1e9;
    }
    return {total / (double(ticks) * sweeps), server / (double(ticks) * sweeps)};
}

// Frames at the start, the middle and the end of a cycle of the whole table,
// on the kept picture and drawn whole, next to a bare clear and swap: the
// program's time a frame, and the server's CPU a frame with it.
void CompareFramesAlongACycle(BenchHost& host, int sweeps) {
    constexpr int Ticks = 60;
    const std::int32_t span = Ticks * EntriesPerTick;
    std::printf("%-22s %11s %11s %11s %10s %10s\n", "frame at", "kept", "whole", "bare",
                "kept/bare", "whole/bare");
    for (const int percent : {0, 50, 100}) {
        const std::int32_t from =
            std::clamp<std::int32_t>(PointCount * percent / 100 - span / 2, 0, PointCount - span);
        const FrameCost kept = FrameNanoseconds(host, Frames::Kept, from, Ticks, sweeps);
        const FrameCost whole = FrameNanoseconds(host, Frames::Whole, from, Ticks, sweeps);
        const FrameCost bare = FrameNanoseconds(host, Frames::Bare, from, Ticks, sweeps);
        char what[32];
        std::snprintf(what, sizeof what, "%3d %% (entry %d)", percent, from + span / 2);
        std::printf("%-22s %8.0f us %8.0f us %8.0f us %9.2fx %9.2fx\n", what,
                    kept.nanoseconds / 1e3, whole.nanoseconds / 1e3, bare.nanoseconds / 1e3,
                    kept.nanoseconds / bare.nanoseconds, whole.nanoseconds / bare.nanoseconds);
        const double keptBoth = kept.nanoseconds + kept.serverNanoseconds;
        const double wholeBoth = whole.nanoseconds + whole.serverNanoseconds;
        const double bareBoth = bare.nanoseconds + bare.serverNanoseconds;
        std::printf("%-22s %8.0f us %8.0f us %8.0f us\n", "  its X server's CPU",
                    kept.serverNanoseconds / 1e3, whole.serverNanoseconds / 1e3,
                    bare.serverNanoseconds / 1e3);
        std::printf("%-22s %8.0f us %8.0f us %8.0f us %9.2fx %9.2fx\n", "  both together",
                    keptBoth / 1e3, wholeBoth / 1e3, bareBoth / 1e3, keptBoth / bareBoth,
                    wholeBoth / bareBoth);
    }
    host.Kind = Frames::Kept;
}

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage); // every thread: the renderer's own too
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The process's CPU time while the real timer runs the last `entries` of the
// cycle at the animation's own pace, up to the tick that starts it over.
struct Cpu {
    double program;
    double server;
    double Both() const { return program + server; }
};

Cpu CpuOfTheEnd(BenchHost& host, Frames kind, std::int32_t entries) {
    host.Kind = kind;
    DrawProgress = PointCount - entries;
    host.PaintFrame();
    QGuiApplication::sync(); // what the server still had to do for the frame before
    const double before = CpuSeconds();
    const double serverBefore = ServerCpuSeconds();
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (DrawProgress == 0) loop.quit();
    });
    poll.start(50);
    loop.exec();
    QGuiApplication::sync();
    return {CpuSeconds() - before, ServerCpuSeconds() - serverBefore};
}

void CompareCpuOfTheLastFifth(BenchHost& host, std::int32_t entries) {
    std::printf("\nCPU over the last %d entries of the cycle, at the animation's pace:\n", entries);
    const Cpu kept = CpuOfTheEnd(host, Frames::Kept, entries);
    const Cpu bare = CpuOfTheEnd(host, Frames::Bare, entries);
    const Cpu whole = CpuOfTheEnd(host, Frames::Whole, entries);
    std::printf("program alone: kept %.3f s, whole %.3f s, bare %.3f s: kept/bare %.2fx, "
                "whole/bare %.2fx\n",
                kept.program, whole.program, bare.program, kept.program / bare.program,
                whole.program / bare.program);
    std::printf("its X server:  kept %.3f s, whole %.3f s, bare %.3f s\n", kept.server,
                whole.server, bare.server);
    std::printf("both together: kept %.3f s, whole %.3f s, bare %.3f s: kept/bare %.2fx, "
                "whole/bare %.2fx\n",
                kept.Both(), whole.Both(), bare.Both(), kept.Both() / bare.Both(),
                whole.Both() / bare.Both());
    host.Kind = Frames::Kept;
}

} // namespace

int main(int argc, char* argv[]) {
    const std::string size = argc > 2 ? argv[2] : "1920x1080";
    const plimsek::test::OwnXServer server((size + "x24").c_str());
    if (server.Display().isEmpty()) {
        std::fprintf(stderr, "no Xvfb started\n");
        return 2;
    }
    ServerPid = server.Pid();
    ::setenv("DISPLAY", server.Display().constData(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    OnMeasuredThread = true;
    QGuiApplication application(argc, argv);
    QWindow window;
    window.setSurfaceType(QSurface::OpenGLSurface);
    window.setFormat(TfrmGL::ApplyPixelFormat());
    window.setFlags(Qt::Window | Qt::FramelessWindowHint);
    window.setGeometry(QGuiApplication::primaryScreen()->geometry());
    window.show();
    // Measured as the program runs: on a shown window whose start-up events
    // (expose, configure) have been handled.
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (!window.isExposed() && Clock::now() < deadline)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
    QCoreApplication::processEvents();
    QOpenGLContext context;
    context.setFormat(window.requestedFormat());
    if (!context.create() || !context.makeCurrent(&window)) {
        std::fprintf(stderr, "no OpenGL context\n");
        return 2;
    }
    // The window's own view of the drawing, as after its FormResize.
    const QSize pixels = window.size() * window.devicePixelRatio();
    const OrthoBox box = ProjectionFor(pixels.width(), pixels.height());
    glViewport(0, 0, pixels.width(), pixels.height());
    glMatrixMode(GL_PROJECTION);
    glOrtho(box.left, box.right, box.bottom, box.top, box.nearZ, box.farZ);
    glMatrixMode(GL_MODELVIEW);
    FillFullDrawing();
    BenchHost host(&context, &window);
    StartCountingMallocs();
    const int repeats = argc > 1 ? std::atoi(argv[1]) : 300;

    // A repaint between ticks (an exposure) of the whole drawing.
    DrawProgress = PointCount;
    const Result paint = Measure(repeats, [&] {
        host.Exposed();
        host.PaintFrame();
    });

    // Ticks at a steady pace, each with its frame, then the clock alone.
    DrawProgress = 0;
    const Result tick = Measure(repeats, [&] { Timer1Timer(host); });
    host.Draw = false;
    const int steadyTicks = std::min(repeats * 100, PointCount / EntriesPerTick / 2);
    const Result clock = Measure(steadyTicks, [&] {
        if (DrawProgress > PointCount / 2) DrawProgress = 0; // stay at the fast pace
        Timer1Timer(host);
    });
    // Every tick a pace change: just below and just above the threshold in turn.
    const Result paceChange = Measure(repeats, [&] {
        DrawProgress = host.Interval() == FastInterval ? PointCount - 10 : 0;
        Timer1Timer(host);
    });
    host.Draw = true;

    Print("FormPaint, 5000 entries again:", paint, "frame");
    Print("Timer1Timer with its frame:", tick, "tick");
    Print("Timer1Timer without drawing:", clock, "tick");
    Print("  ticks that change the pace:", paceChange, "tick");

    StopCountingMallocs();
    std::printf("\n%dx%d pixels, frames %s\n", pixels.width(), pixels.height(),
                host.Keeps() ? "kept in the window" : "drawn whole (the window keeps no frame)");
    CompareFramesAlongACycle(host, std::max(1, repeats / 30));
    CompareCpuOfTheLastFifth(host, repeats >= 100 ? PointCount / 5 : 9);

    return AllocatesNothingOfOurs(paint) && AllocatesNothingOfOurs(tick) &&
                   AllocatesNothingOfOurs(clock) && AllocatesNothingOfOurs(paceChange)
               ? 0
               : 1;
}
