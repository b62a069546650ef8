#pragma once

namespace plimsek {

// The window class of Plimsek.exe's main window. "TfrmGL" alone is the name
// of many a program's OpenGL form; plimsek-show finds the running program by
// this one, and asks only it to end.
inline constexpr wchar_t MainWindowClass[] = L"Velmar.Plimsek.TfrmGL";

} // namespace plimsek
