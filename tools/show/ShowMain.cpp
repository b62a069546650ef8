// plimsek-show: what plimsek-convert --show hands drawings to. It lives in
// the program's folder beside Plimsek and needs Qt, for the setting and for
// the error box; plimsek-convert itself stays without Qt, which would slow every
// plain conversion. Only plimsek-convert starts it: plimsek-show [--quiet] FILE...

#include "ProgramLock.h"
#include "Settings.h"
#include "ShowDrawing.h"
#include "ShowFailure.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

// A running Plimsek ends within milliseconds of being asked; this leaves a
// loaded machine room and still tells the user in seconds.
constexpr std::chrono::seconds EndWait{10};

// Plimsek of the same build or package, wherever that was installed or built.
std::filesystem::path ProgramBesideUs() {
    return std::filesystem::read_symlink("/proc/self/exe").parent_path() / "Plimsek";
}

// Becomes the program, which then reads the setting just written. The program
// reads no command line and is given none; no shell is involved.
void StartProgram(const std::filesystem::path& program) {
    char* const arguments[] = {const_cast<char*>(program.c_str()), nullptr};
    ::execv(program.c_str(), arguments);
    throw std::runtime_error("Cannot start " + program.string() + ": " + std::strerror(errno));
}

// A message that names the file, as plimsek-convert's own do.
std::string Named(const std::string& file, const std::string& message) {
    return message.starts_with(file) ? message : file + ": " + message;
}

} // namespace

int main(int argc, char* argv[]) {
    using namespace plimsek;
    const bool quiet = argc >= 3 && std::string_view(argv[1]) == "--quiet";
    const int first = quiet ? 2 : 1;
    if (argc <= first) {
        std::fprintf(stderr, "usage: plimsek-show [--quiet] FILE... (as plimsek-convert --show "
                             "starts it)\n");
        return 2;
    }
    // Every drawing is converted, so that all of them are in the drawings
    // folder to choose from; the first that can be shown is shown.
    QString shown;
    std::vector<std::string> failures;
    for (int i = first; i < argc; ++i) {
        const std::filesystem::path file = argv[i];
        try {
            const QString drawing = DrawingToShow(file, quiet ? nullptr : stderr);
            if (shown.isEmpty()) shown = drawing;
        } catch (const std::exception& error) {
            failures.push_back(Named(file.string(), error.what()));
        }
    }
    if (!failures.empty()) ReportShowFailure(failures);
    if (shown.isEmpty()) return 1;
    try {
        // The running copy writes its own drawing as it ends; ours comes after.
        TakeProgramLock(EndWait);
        WriteDrawingFileName(shown);
        StartProgram(ProgramBesideUs());
    } catch (const std::exception& error) {
        ReportShowFailure({error.what()});
    }
    return 1;
}
