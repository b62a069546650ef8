#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace plimsek {

// The program's state: the values that pass between its handlers, all here
// under the names the program has always given them, with who writes each.
// They are program-wide on purpose: the handlers are the lifecycle, and each
// acts on what an earlier one left. Tests make their own with SharedState
// (tests/SharedState.h), which puts back what was there.
//
// Beside them, and not here because they are another layer's:
// - the drawing itself, in the fixed tables of drawing/Tables.h
//   (SourcePoints, PointCount, PolylineEnds, DrawPoints, DrawPointsVersion)
//   and LastLoadSummary (drawing/LoadSummary.h): written only by LoadDrawing;
// - ProgramDir, the program's folder in the front end's own string type
//   (desktop/ProgramDir.h, win/ProgramDir.h): written once by FormCreate;
// - frmGL and FormA, the main window and the information dialog themselves.

// The drawing shown. Written by FormCreate (from the setting) and by the
// dialog's ButtonPlimsekClick (the drawing chosen); read by the tick's reload
// and by FormDestroy, which writes it back to the setting. UTF-16, as every
// front end's file names are (Qt's strings, Windows' wide characters).
extern std::u16string DrawingFileName;
// The help document. Written by the main window before each showing of the
// dialog; read by the dialog's Button2Click.
extern std::u16string HelpFileName;
// Written by the dialog's Button3Click; read by the tick, which closes the
// main window. Never cleared once set.
extern bool QuitRequested;
// Written by the dialog's ButtonPlimsekClick; read and cleared by the tick
// that reloads DrawingFileName.
extern bool ReloadRequested;
// Index of the last DrawPoints entry that a frame includes; never negative.
// Written by the tick (Timer1Timer), which advances it and starts it over;
// read by the frame drawing.
extern std::int32_t DrawProgress;

// DrawingFileName as the loader takes it. A name that has no form on this
// system (a lone surrogate from a hand-edited setting, where file names are
// UTF-8) is a bad name, told as one rather than in a library's words.
std::filesystem::path DrawingPath();

} // namespace plimsek
