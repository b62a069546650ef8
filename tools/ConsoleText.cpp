/*
 * Hands bytes through unconverted in both directions, since the program's UTF-8 is also what the
 * system uses here.
 */
#include "ConsoleText.h"

namespace plimsek {

std::vector<std::string> CommandArguments(int argc, char** argv) {
    // argc may be 0; skipping a name then would start the range past its end.
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

std::filesystem::path ArgumentPath(const std::string& argument) {
    return argument;
}

bool PutText(std::FILE* stream, std::string_view text) {
    return std::fwrite(text.data(), 1, text.size(), stream) == text.size();
}

void RawStandardOutput() {}

} // namespace plimsek
