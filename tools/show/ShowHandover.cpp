#include "ShowHandover.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace plimsek {

namespace {

namespace fs = std::filesystem;

// The program beside the tool when installed (bin/plimsek, a link into the
// program's folder), or the build tree's own, plimsek/Plimsek next to tools/.
// The real folder it is in holds plimsek-show.
fs::path FindShowHelper() {
    std::error_code error;
    const fs::path tools = fs::read_symlink("/proc/self/exe", error).parent_path();
    const std::array<fs::path, 2> programs = {tools / "plimsek",
                                              tools.parent_path() / "plimsek" / "Plimsek"};
    for (const fs::path& program : programs) {
        const fs::path found = fs::canonical(program, error);
        if (!error) return found.parent_path() / "plimsek-show";
    }
    return {};
}

} // namespace

int HandOverToShow(const std::vector<std::string>& files, bool quiet) {
    const fs::path helper = FindShowHelper();
    if (helper.empty()) {
        std::fprintf(stderr, "plimsek-convert: Plimsek is not installed beside plimsek-convert\n");
        return 1;
    }
    std::vector<char*> arguments = {const_cast<char*>(helper.c_str())};
    if (quiet) arguments.push_back(const_cast<char*>("--quiet"));
    for (const std::string& file : files)
        arguments.push_back(const_cast<char*>(file.c_str()));
    arguments.push_back(nullptr);
    ::execv(helper.c_str(), arguments.data());
    std::fprintf(stderr, "plimsek-convert: cannot start %s: %s\n", helper.c_str(),
                 std::strerror(errno));
    return 1;
}

} // namespace plimsek
