/*
 * Turns four window messages into calls on the form or the pointer, and returns an empty optional
 * for the rest so that the caller can tell an unanswered message from an answer of 0.
 */
#include "AnimationMessages.h"

#include "AnimationClock.h"
#include "Pointer.h"
#include "RunHandler.h"

namespace plimsek {

std::optional<LRESULT> AnswerAnimationMessage(HWND window, AnimationHost& form,
                                              const PacedTimer& timer,
                                              const AnimationSurface& surface,
                                              void (*report)(const std::string&), UINT message,
                                              WPARAM w) {
    switch (message) {
    case WM_TIMER:
        if (w != timer.Id()) return std::nullopt;
        RunHandler([&form] { Timer1Timer(form); }, report);
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        // BeginPaint marks the area as painted before the handler runs, so a message loop run by
        // `report` is not sent WM_PAINT again for it.
        BeginPaint(window, &paint);
        RunHandler([&form] { form.PaintFrame(); }, report);
        EndPaint(window, &paint);
        return 0;
    }
    case WM_ERASEBKGND:
        // The frame covers every pixel; without a context the black background shows.
        if (surface.HasContext()) return 1;
        return std::nullopt;
    case WM_SETCURSOR:
        SetCursor(ApplicationPointer());
        // TRUE ends the processing here; DefWindowProcW could otherwise set another pointer.
        return TRUE;
    default:
        return std::nullopt;
    }
}

} // namespace plimsek
