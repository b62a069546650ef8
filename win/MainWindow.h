#pragma once

#include "AnimationHost.h"
#include "AnimationSurface.h"
#include "FormProcedure.h"
#include "PacedTimer.h"

#include <windows.h>

#include <string>

namespace plimsek {

// The full-screen window the drawing is animated on. Its handlers are the
// program's lifecycle: FormCreate takes the pointer and the rendering context,
// FormDestroy gives them back and remembers the drawing.
class TfrmGL final : public AnimationHost {
public:
    TfrmGL();  // makes the window, hidden, and runs FormCreate
    ~TfrmGL(); // runs FormDestroy

    TfrmGL(const TfrmGL&) = delete;
    TfrmGL& operator=(const TfrmGL&) = delete;

    HWND Handle() const { return Window; }
    void Show();
    // Ends the message loop, and with it the program.
    void Close();

private:
    template <typename Form> friend LRESULT CALLBACK FormProcedure(HWND, UINT, WPARAM, LPARAM);

    static constexpr UINT DesignInterval = 200; // ms until the first tick sets the pace
    static constexpr int DesignWidth = 537;     // only seen if full screen fails
    static constexpr int DesignHeight = 408;

    // What the shared messages' handlers report a failure through: the error box.
    static void ReportFailure(const std::string& message);
    LRESULT Dispatch(UINT message, WPARAM w, LPARAM l);

    void FormCreate();
    void FormResize();
    void FormPaint();
    void FormKeyDown(WORD key);
    void FormClick();
    void FormDestroy();

    void PlaceFullScreen();
    void ShowInformationDialog();

    void SetTimerInterval(int milliseconds) override { Timer1.SetInterval(milliseconds); }
    void PaintFrame() override { FormPaint(); }
    void CloseMainWindow() override { Close(); }

    HWND Window = nullptr;
    PacedTimer Timer1{1, DesignInterval};
    AnimationSurface Surface; // WinDC and GLContext, from FormCreate to FormDestroy
    bool Built = false;       // window made from its design; size changes now run FormResize
    bool Destroyed = false;   // FormDestroy has run
};

// The program's main window, from start-up to exit.
extern TfrmGL* frmGL;

} // namespace plimsek
