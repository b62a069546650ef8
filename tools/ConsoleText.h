#pragma once

// The command line and the standard streams as a command-line tool meets
// them: UTF-8 inside the program, whatever the system speaks outside. On
// Linux that is the bytes as they come; on Windows the command line is
// UTF-16, and so is a console, while a file or a pipe gets UTF-8.

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace plimsek {

// The program's arguments after its own name, as UTF-8.
std::vector<std::string> CommandArguments(int argc, char** argv);

// The file an argument names.
std::filesystem::path ArgumentPath(const std::string& argument);

// Writes UTF-8 text to `stream`, stdout or stderr, so that a console shows it as
// written. False when it could not be written.
bool PutText(std::FILE* stream, std::string_view text);

// Lets standard output carry a file's bytes as they are: the C runtime on
// Windows would turn each LF into CR LF.
void RawStandardOutput();

} // namespace plimsek
