#include "PictureProgram.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <unistd.h>

namespace plimsek {
namespace {

namespace fs = std::filesystem;

// Empty when this program's own folder cannot be found: a path relative to
// the working folder would run whatever lies there.
fs::path PictureProgramPath() {
    std::error_code selfError;
    // The real path, so a link to the tool still finds the program.
    const fs::path self = fs::canonical("/proc/self/exe", selfError);
    if (selfError) return {};
    const fs::path here = self.parent_path();
    // Installed, it is where the install put it; the build tree has none
    // there, but its own beside this one. No path of the build is compiled in.
    const fs::path installed = (here / PICTURE_FROM_INSPECT).lexically_normal();
    const fs::path built = here / "plimsek-picture";
    std::error_code ignored;
    return !fs::exists(installed, ignored) && fs::exists(built, ignored) ? built : installed;
}

} // namespace

std::string RunPictureProgram(const PictureOptions& options, const char* file) {
    const fs::path program = PictureProgramPath();
    if (program.empty()) return "cannot find plimsek-picture: this program's own path is unknown";
    const std::string size = std::to_string(options.width) + "x" + std::to_string(options.height);
    const std::string progress = options.progress < 0 ? "all" : std::to_string(options.progress);
    const char* arguments[] = {
        program.c_str(), options.output.c_str(), size.c_str(), progress.c_str(), file, nullptr};
    ::execv(program.c_str(), const_cast<char* const*>(arguments));
    return "cannot run " + program.string() + " for the picture: " + std::strerror(errno);
}

} // namespace plimsek
