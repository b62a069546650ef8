#pragma once

#include <windows.h>

#include <functional>
#include <string>

namespace plimsek {

// The information dialog: the program's title and contact links, and four
// buttons (close, help, end the program, choose another drawing). It never
// calls into the main window; it only sets the shared values the next tick
// acts on.
class TFormA {
public:
    // Lays the dialog out for the screen (FormCreate included), hidden.
    TFormA();
    ~TFormA();
    TFormA(const TFormA&) = delete;
    TFormA& operator=(const TFormA&) = delete;

    // Runs the dialog's modal loop over `owner` and returns when the dialog
    // closes, whichever way. Timer ticks of the thread go on meanwhile, every
    // other window of the program is disabled, and the arrow pointer is shown.
    void ShowModal(HWND owner);
    void SetTitle(const std::wstring& title); // LabelTitle's caption
    void ShowPlimsekButton();                 // ButtonPlimsek visible

    // Runs each click handler. The program puts its error-box runner here so
    // that a failure in the dialog is reported like one in any other handler;
    // by default, and for whatever the guard lets through, the error box shows it.
    std::function<void(const std::function<void()>&)> HandlerGuard;

    // The dialog window and its components, for whoever needs to look at them.
    HWND Handle = nullptr;
    HWND Label1 = nullptr;
    HWND Label2 = nullptr;
    HWND Button1 = nullptr;
    HWND LabelTitle = nullptr;
    HWND Label5 = nullptr;
    HWND ProgramIcon = nullptr;
    HWND Bevel1 = nullptr;
    HWND Button2 = nullptr;
    HWND Button3 = nullptr;
    HWND ButtonPlimsek = nullptr;
    // OpenDialog1, the drawing chooser, is the system's, run by ButtonPlimsekClick.

    // The dialog's own font, which draws nothing and sets the scale: a line of
    // it is LineHeight() high on this screen (20 at 120 dpi).
    HFONT Font() const { return dialogFont_; }
    int LineHeight() const { return lineHeight_; }

    void FormCreate();
    void FormDpiChanged(int dpi, const RECT& suggested);
    void FormShow();
    void cancel_();
    void Button2Click();
    void Button3Click();
    void ButtonPlimsekClick();
    void Label2Click();
    void Label5Click();

private:
    static INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM w, LPARAM l);
    INT_PTR OnMessage(UINT message, WPARAM w, LPARAM l);
    void BuildComponents();
    void ScaleTo(int dpi);
    void PlaceAt(int left, int top);
    void RunModalLoop();
    void FitLabels();
    void Run(void (TFormA::*handler)());
    void Close();

    int lineHeight_ = 20;
    bool closed_ = true;
    HWND lastFocused_ = nullptr;
    HFONT dialogFont_ = nullptr;
    HFONT boldFont_ = nullptr;
    HFONT mailFont_ = nullptr;
    HFONT titleFont_ = nullptr;
    HFONT webFont_ = nullptr;
    HBITMAP picture_ = nullptr;
};

// The program's one information dialog, made after the main window and gone
// before it; null outside that time.
extern TFormA* FormA;

} // namespace plimsek
