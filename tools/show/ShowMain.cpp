// plimsek-show: what plimsek-convert --show hands a drawing to. It lives in
// the program's folder beside Plimsek and needs Qt, for the setting and for
// the error box; plimsek-convert itself stays without Qt, which would slow every
// plain conversion. Only plimsek-convert starts it: plimsek-show [--quiet] FILE.

#include "Settings.h"
#include "ShowDrawing.h"
#include "ShowFailure.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unistd.h>

namespace {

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
    const bool quiet = argc == 3 && std::string_view(argv[1]) == "--quiet";
    if (argc != (quiet ? 3 : 2)) {
        std::fprintf(stderr,
                     "usage: plimsek-show [--quiet] FILE (as plimsek-convert --show starts it)\n");
        return 2;
    }
    const std::filesystem::path file = argv[argc - 1];
    try {
        WriteDrawingFileName(DrawingToShow(file, quiet ? nullptr : stderr));
        StartProgram(ProgramBesideUs());
    } catch (const std::exception& error) {
        ReportShowFailure(Named(file.string(), error.what()));
    }
    return 1;
}
