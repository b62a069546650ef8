#include "Pointer.h"

namespace plimsek {

namespace {

bool Hidden = false;
int ArrowsShown = 0; // modal windows open, each showing the arrow

// The pointer changes at once, not only when the mouse next moves.
void Apply() {
    SetCursor(ApplicationPointer());
}

} // namespace

HCURSOR ApplicationPointer() {
    return Hidden && ArrowsShown == 0 ? nullptr : LoadCursorW(nullptr, IDC_ARROW);
}

void HideApplicationPointer() {
    Hidden = true;
    Apply();
}

void RestoreApplicationPointer() {
    Hidden = false;
    Apply();
}

ArrowPointer::ArrowPointer() {
    ++ArrowsShown;
    Apply();
}

ArrowPointer::~ArrowPointer() {
    --ArrowsShown;
    Apply();
}

} // namespace plimsek
