#pragma once

#include "AnimationHost.h"
#include "KeptPicture.h"

#include <windows.h>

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

    // Draw-to-window, OpenGL and double-buffered, nothing else asked for.
    static void ApplyPixelFormat(HDC dc);

    static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM w, LPARAM l);

private:
    static constexpr UINT_PTR Timer1 = 1;
    static constexpr UINT DesignInterval = 200; // ms until the first tick sets the pace
    static constexpr int DesignWidth = 537;     // only seen if full screen fails
    static constexpr int DesignHeight = 408;

    LRESULT Dispatch(UINT message, WPARAM w, LPARAM l);

    void FormCreate();
    void FormResize();
    void FormPaint();
    void FormKeyDown(WORD key);
    void FormClick();
    void FormDestroy();

    void MakeRenderingContext();
    void PlaceFullScreen();
    void ShowInformationDialog();

    void SetTimerInterval(int milliseconds) override;
    void PaintFrame() override { FormPaint(); }
    void CloseMainWindow() override { Close(); }

    HWND Window = nullptr;
    HDC WinDC = nullptr;
    HGLRC GLContext = nullptr;
    KeptPicture Picture; // what FormPaint draws the frame with
    UINT Interval = DesignInterval;
    bool Built = false;     // window made from its design; size changes now run FormResize
    bool Destroyed = false; // FormDestroy has run
};

// The program's main window, from start-up to exit.
extern TfrmGL* frmGL;

} // namespace plimsek
