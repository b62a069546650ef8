#pragma once

#include "AnimationHost.h"
#include "AnimationSurface.h"
#include "FormProcedure.h"
#include "PacedTimer.h"

#include <windows.h>

#include <optional>
#include <string>

namespace plimsek {

// The screen saver's window: the animation of the remembered drawing, frame
// for frame as the main window draws it. Full screen it covers every monitor,
// the drawing on the primary one as the main window shows it there, the
// pointer hidden, and it ends at the first key, click or real mouse movement.
// As a preview it is a child of the window it is given, fitted to that
// window's client area, and ends when that window goes. Either way it only
// reads the setting, and a failure shows no box: it is reported as debug
// output (OutputDebugStringW) and the screen stays black.
class SaverWindow final : public AnimationHost {
public:
    // Full screen without a host; else the preview inside it.
    explicit SaverWindow(HWND host);
    ~SaverWindow();

    SaverWindow(const SaverWindow&) = delete;
    SaverWindow& operator=(const SaverWindow&) = delete;

    // Null when the window could not be made, and once it has gone.
    HWND Handle() const { return Window; }

private:
    template <typename Form> friend LRESULT CALLBACK FormProcedure(HWND, UINT, WPARAM, LPARAM);

    static constexpr UINT DesignInterval = 200;    // the main window's first pace
    static constexpr UINT_PTR Timer2 = 2;          // the preview's look at its host
    static constexpr UINT HostCheckInterval = 500; // ms
    static constexpr int MoveThreshold = 4;        // pixels a hand on the mouse goes beyond

    bool FullScreen() const { return Host == nullptr; }
    // What the shared messages' handlers report a failure through: debug output.
    static void ReportFailure(const std::string& message);
    LRESULT Dispatch(UINT message, WPARAM w, LPARAM l);

    void FormCreate();
    void FormResize();
    void FormPaint();
    void FormMouseMove(POINT where);
    void Timer2Timer();
    void FormDestroy();

    void Place();
    RECT AnimationArea() const;
    void Close();

    void SetTimerInterval(int milliseconds) override { Timer1.SetInterval(milliseconds); }
    void PaintFrame() override { FormPaint(); }
    // Only the information dialog asks for that, and the screen saver has none.
    void CloseMainWindow() override {}

    HWND Host;
    HWND Window = nullptr;
    PacedTimer Timer1{1, DesignInterval};
    AnimationSurface Surface;
    std::optional<POINT> PointerOrigin; // where the first mouse move found the pointer
    bool Destroyed = false;
};

} // namespace plimsek
