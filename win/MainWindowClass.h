#pragma once

namespace plimsek {

// The window class of Plimsek.exe's main window. "TfrmGL" alone is the name
// of many a program's OpenGL form; plimsek-show finds the running program by
// this one, and asks only it to end. The installer (Plimsek.nsi), which cannot
// include this, spells it out to find a running copy the same way.
inline constexpr wchar_t MainWindowClass[] = L"Velmar.Plimsek.TfrmGL";

} // namespace plimsek
