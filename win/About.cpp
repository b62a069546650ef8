#include "About.h"

namespace plimsek {

TFormA* FormA = nullptr;

// Shows nothing yet: the dialog's window, resources and handlers come in
// their own change, behind this interface.
TFormA::TFormA() = default;
TFormA::~TFormA() = default;

void TFormA::ShowModal(HWND) {}

void TFormA::SetTitle(const std::wstring&) {}

void TFormA::ShowPlimsekButton() {}

} // namespace plimsek
