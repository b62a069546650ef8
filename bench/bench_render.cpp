// The cost of one frame of a full drawing and of one animation tick, and
// proof that our code allocates in neither. Needs a display with OpenGL: run
// it under xvfb-run -a -s "-screen 0 1024x768x24" build/bench/bench_render
// Counts operator new and, on glibc, every malloc, calloc, realloc and aligned
// allocation of the UI thread, each put down to the code that asked for it:
// ours (linked into this program), Qt's, or the OpenGL driver's and the
// libraries below it (Mesa, X). Exits non-zero when our code or Qt's
// allocates in a frame or a tick, a tick that changes the pace of the running
// timer included.

#include "AnimationClock.h"
#include "AnimationPosition.h"
#include "FrameRenderer.h"
#include "MainWindow.h"
#include "Projection.h"
#include "Tables.h"
#include "Timer.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QOpenGLContext>
#include <QScreen>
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
#include <new>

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
    PointCount = k;
}

class BenchHost : public AnimationHost {
public:
    BenchHost(QOpenGLContext* context, QWindow* window) : Context(context), Window(window) {
        Timer.start(); // running, as in the program, so a pace change restarts it
    }
    void SetTimerInterval(int milliseconds) override { Timer.setInterval(milliseconds); }
    int Interval() const { return Timer.interval(); }
    void PaintFrame() override {
        if (Draw) FormPaint(Context, Window);
    }
    void CloseMainWindow() override {}

    bool Draw = true;

private:
    QOpenGLContext* Context;
    QWindow* Window;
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

} // namespace

int main(int argc, char* argv[]) {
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

    DrawProgress = PointCount;
    const Result paint = Measure(repeats, [&] { FormPaint(&context, &window); });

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

    Print("FormPaint, 5000 entries:", paint, "frame");
    Print("Timer1Timer with its frame:", tick, "tick");
    Print("Timer1Timer without drawing:", clock, "tick");
    Print("  ticks that change the pace:", paceChange, "tick");
    return AllocatesNothingOfOurs(paint) && AllocatesNothingOfOurs(tick) &&
                   AllocatesNothingOfOurs(clock) && AllocatesNothingOfOurs(paceChange)
               ? 0
               : 1;
}
