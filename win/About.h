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
    TFormA(); // FormCreate: made hidden, after the main window
    ~TFormA();
    TFormA(const TFormA&) = delete;
    TFormA& operator=(const TFormA&) = delete;

    // Runs the dialog's modal loop over `owner` and returns when the dialog
    // closes, whichever way. Timer ticks of the thread go on meanwhile.
    void ShowModal(HWND owner);
    void SetTitle(const std::wstring& title); // LabelTitle's caption
    void ShowPlimsekButton();                 // ButtonPlimsek visible

    // Runs each click handler. The program puts its error-box runner here so
    // that a failure in the dialog is reported like one in any other handler;
    // by default the handler simply runs.
    std::function<void(const std::function<void()>&)> HandlerGuard;
};

// The program's one information dialog, made after the main window and gone
// before it; null outside that time.
extern TFormA* FormA;

} // namespace plimsek
