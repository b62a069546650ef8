// plimsek-show.exe FILE...: what Explorer's Open with -> Plimsek runs on a
// drawing. It converts the drawing into the user's drawings folder where it
// needs it, ends a Plimsek that is running, makes the drawing Plimsek's and
// starts Plimsek.exe from its own folder.

#include "ErrorText.h"
#include "ProgramDir.h"
#include "RunningProgram.h"
#include "Settings.h"
#include "ShowDrawing.h"
#include "SystemMessage.h"
#include "Text.h"

#include <windows.h>

#include <exception>
#include <string>
#include <vector>

namespace {

using namespace plimsek;

// A running Plimsek ends within milliseconds of being asked; this leaves a
// loaded machine room and still tells the user in seconds.
constexpr unsigned long EndWait = 10000;

// The program reads no command line and is given none beyond its own quoted
// name; it starts in its folder, where its data files are. Returns once its
// main window is there to be found and ended by the next helper.
void StartProgram(const std::wstring& folder) {
    const std::wstring program = folder + L"Plimsek.exe";
    std::wstring commandLine = L"\"" + program + L"\"";
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started = {};
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        folder.c_str(), &startup, &started))
        throw std::runtime_error("Cannot start " + Utf8FromWide(program) + ": " +
                                 SystemMessage(GetLastError()));
    CloseHandle(started.hThread);
    // Its window is made before its message loop first waits for input.
    WaitForInputIdle(started.hProcess, EndWait);
    CloseHandle(started.hProcess);
}

// A message that names the file, as plimsek-convert's own do.
std::string Named(const std::wstring& file, const std::string& message) {
    const std::string name = Utf8FromWide(file);
    return message.starts_with(name) ? message : name + ": " + message;
}

// As the program's own error box: the stop icon, one OK; its caption the
// program's name, whatever this helper's file is called.
void ReportFailure(const std::vector<std::string>& messages) {
    std::string text;
    for (const std::string& message : messages)
        text += (text.empty() ? "" : "\n") + ErrorBoxText(message);
    MessageBoxW(nullptr, WideFromUtf8(text).c_str(), L"Plimsek",
                MB_OK | MB_ICONSTOP | MB_SETFOREGROUND);
}

} // namespace

int wmain(int argc, wchar_t* argv[]) {
    if (argc < 2) {
        ReportFailure({"Give the drawing to show: plimsek-show FILE..."});
        return 2;
    }
    // Every drawing is converted, so that all of them are in the drawings
    // folder to choose from; the first that can be shown is shown.
    std::wstring shown;
    std::vector<std::string> failures;
    for (int i = 1; i < argc; ++i) {
        try {
            const std::wstring drawing = DrawingToShow(argv[i]);
            if (shown.empty()) shown = drawing;
        } catch (const std::exception& error) {
            failures.push_back(Named(argv[i], error.what()));
        }
    }
    if (!failures.empty()) ReportFailure(failures);
    if (shown.empty()) return 1;
    try {
        const ShowingTurn turn(3 * EndWait);
        // The running copy writes its own drawing as it ends; ours comes after.
        EndRunningProgram(EndWait);
        WriteDrawingFileName(shown);
        StartProgram(ProgramDirOf(ModuleFileName()));
        return 0;
    } catch (const std::exception& error) {
        ReportFailure({error.what()});
    }
    return 1;
}
