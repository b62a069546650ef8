#pragma once

#include "AnimationMessages.h"

#include <windows.h>

namespace plimsek {

// The one window procedure of the windows the animation is drawn on (the main
// window and the screen saver's), each window one object's, the object given
// as CreateWindowExW's last argument: WM_NCCREATE hands the object its window
// (Form::Window) and keeps it with the window. From then on the messages every
// such window answers alike are answered here (AnswerAnimationMessage, from
// the form's Timer1 and Surface, failures going to Form::ReportFailure), and
// each other message goes to the form's Dispatch. A form makes this its
// friend; it then needs no procedure of its own.
template <typename Form>
LRESULT CALLBACK FormProcedure(HWND window, UINT message, WPARAM w, LPARAM l) {
    if (message == WM_NCCREATE) {
        auto* form = static_cast<Form*>(reinterpret_cast<CREATESTRUCTW*>(l)->lpCreateParams);
        form->Window = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
    }
    auto* form = reinterpret_cast<Form*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (form == nullptr) return DefWindowProcW(window, message, w, l);
    if (const auto answer = AnswerAnimationMessage(window, *form, form->Timer1, form->Surface,
                                                   Form::ReportFailure, message, w))
        return *answer;
    return form->Dispatch(message, w, l);
}

} // namespace plimsek
