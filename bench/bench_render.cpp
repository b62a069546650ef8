// The cost of one frame of a full drawing and of one animation tick, and
// proof that neither allocates. Needs a display with OpenGL: run it under
// xvfb-run -a -s "-screen 0 1024x768x24" build/bench/bench_render
// Exits non-zero when a frame or a tick allocates, a tick that changes the
// pace of the running timer included.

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
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace {

std::atomic<long> Allocations{0};
// Only the UI thread's allocations count: Qt's X event reader thread queues
// whatever the X server sends, whenever it sends it.
thread_local bool OnMeasuredThread = false;

void Count() {
    if (OnMeasuredThread) ++Allocations;
}

void* Allocate(std::size_t size) {
    Count();
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}

void* AllocateAligned(std::size_t size, std::align_val_t alignment) {
    Count();
    const auto a = static_cast<std::size_t>(alignment);
    if (void* p = std::aligned_alloc(a, (size + a - 1) / a * a)) return p;
    throw std::bad_alloc();
}

} // namespace

// Every allocation of the process goes through these while the bench runs.
void* operator new(std::size_t size) {
    return Allocate(size);
}
void* operator new[](std::size_t size) {
    return Allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    Count();
    return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    Count();
    return std::malloc(size == 0 ? 1 : size);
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
    long allocations;
};

template <typename Step> Result Measure(int repeats, Step step) {
    for (int i = 0; i < 20; ++i)
        step(); // warm caches and the driver up
    const long before = Allocations.load();
    const auto start = Clock::now();
    for (int i = 0; i < repeats; ++i)
        step();
    const auto elapsed = std::chrono::duration<double, std::nano>(Clock::now() - start).count();
    return {elapsed / repeats, Allocations.load() - before};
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

    std::printf("FormPaint, 5000 entries:        %12.0f ns   %ld allocations in %d frames\n",
                paint.nanoseconds, paint.allocations, repeats);
    std::printf("Timer1Timer with its frame:     %12.0f ns   %ld allocations in %d ticks\n",
                tick.nanoseconds, tick.allocations, repeats);
    std::printf("Timer1Timer without drawing:    %12.0f ns   %ld allocations in %d ticks\n",
                clock.nanoseconds, clock.allocations, steadyTicks);
    std::printf("  ticks that change the pace:   %12.0f ns   %ld allocations in %d ticks"
                "\n",
                paceChange.nanoseconds, paceChange.allocations, repeats);
    return paint.allocations == 0 && tick.allocations == 0 && clock.allocations == 0 &&
                   paceChange.allocations == 0
               ? 0
               : 1;
}
