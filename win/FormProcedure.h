#pragma once

#include <windows.h>

namespace plimsek {

// The window procedure of a class whose every window is one object's, the
// object given as CreateWindowExW's last argument: WM_NCCREATE hands the
// object its window (Form::Window) and keeps it with the window, and from
// then on each message goes to the object's Dispatch. A form makes this its
// friend; it then needs no procedure of its own.
template <typename Form>
LRESULT CALLBACK FormProcedure(HWND window, UINT message, WPARAM w, LPARAM l) {
    if (message == WM_NCCREATE) {
        auto* form = static_cast<Form*>(reinterpret_cast<CREATESTRUCTW*>(l)->lpCreateParams);
        form->Window = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
    }
    auto* form = reinterpret_cast<Form*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    return form != nullptr ? form->Dispatch(message, w, l) : DefWindowProcW(window, message, w, l);
}

} // namespace plimsek
