// The screen saver's command line, read as Windows and its users write it:
// each row a command line and what it asks for. Run under wine by the
// Windows check; prints each row that fails and exits 1.

#include "SaverSwitch.h"

#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>

using plimsek::ArgumentsOf;
using plimsek::ParseSaverSwitch;
using plimsek::SaverSwitch;
using Mode = SaverSwitch::Mode;

namespace {

struct Row {
    const wchar_t* commandLine;
    SaverSwitch wanted;
};

constexpr bool Wide = sizeof(std::uintptr_t) == 8;

const Row Rows[] = {
    // Run: the letter in either case, with a slash, a dash or neither.
    {L"Plimsek.scr /s", {Mode::Run, 0}},
    {L"Plimsek.scr /S", {Mode::Run, 0}},
    {L"Plimsek.scr -s", {Mode::Run, 0}},
    {L"Plimsek.scr s", {Mode::Run, 0}},
    {L"\"C:\\Windows\\System32\\Plimsek.scr\" /S", {Mode::Run, 0}},
    {L"Plimsek.scr\t /s  ", {Mode::Run, 0}},
    // The preview's window after a space, spaces, a colon, or nothing.
    {L"Plimsek.scr /p 1234", {Mode::Preview, 1234}},
    {L"Plimsek.scr /P:1234", {Mode::Preview, 1234}},
    {L"Plimsek.scr -p   655410", {Mode::Preview, 655410}},
    {L"Plimsek.scr /p: 77", {Mode::Preview, 77}},
    {L"Plimsek.scr /p77", {Mode::Preview, 77}},
    {L"\"C:\\Program Files\\Plimsek\\Plimsek.scr\" /p 12", {Mode::Preview, 12}},
    // ... and none where there is no number to be read.
    {L"Plimsek.scr /p", {Mode::Preview, 0}},
    {L"Plimsek.scr /p 12x", {Mode::Preview, 0}},
    {L"Plimsek.scr /p -12", {Mode::Preview, 0}},
    {L"Plimsek.scr /p 99999999999999999999999", {Mode::Preview, 0}},
    // The largest number a window handle holds, on 64-bit and 32-bit Windows, and one more.
    {Wide ? L"Plimsek.scr /p 18446744073709551615" : L"Plimsek.scr /p 4294967295",
     {Mode::Preview, std::numeric_limits<std::uintptr_t>::max()}},
    {Wide ? L"Plimsek.scr /p 18446744073709551616" : L"Plimsek.scr /p 4294967296",
     {Mode::Preview, 0}},
    // The settings, owned or not; no switch, or one not known, asks for them too.
    {L"Plimsek.scr /c:4321", {Mode::Configure, 4321}},
    {L"Plimsek.scr /C 4321", {Mode::Configure, 4321}},
    {L"Plimsek.scr /c", {Mode::Configure, 0}},
    {L"Plimsek.scr", {Mode::Configure, 0}},
    {L"\"Plimsek.scr\"", {Mode::Configure, 0}},
    {L"\"C:\\Sp ace\\Plimsek.scr", {Mode::Configure, 0}},
    {L"Plimsek.scr   ", {Mode::Configure, 0}},
    {L"Plimsek.scr /", {Mode::Configure, 0}},
    {L"Plimsek.scr /a 55", {Mode::Configure, 0}},
    {L"Plimsek.scr /x", {Mode::Configure, 0}},
    // A quoted program name may hold what looks like a switch.
    {L"\"C:\\a /s\\Plimsek.scr\" /p 5", {Mode::Preview, 5}},
    {L"\"C:\\a /s\\Plimsek.scr\"", {Mode::Configure, 0}},
};

const char* NameOf(Mode mode) {
    switch (mode) {
    case Mode::Run:
        return "run";
    case Mode::Preview:
        return "preview";
    case Mode::Configure:
        return "configure";
    }
    return "?";
}

} // namespace

int main() {
    int failed = 0;
    for (const Row& row : Rows) {
        const SaverSwitch got = ParseSaverSwitch(ArgumentsOf(row.commandLine));
        if (got == row.wanted) continue;
        ++failed;
        std::printf("%ls: %s %llu, not %s %llu\n", row.commandLine, NameOf(got.mode),
                    static_cast<unsigned long long>(got.window), NameOf(row.wanted.mode),
                    static_cast<unsigned long long>(row.wanted.window));
    }
    std::printf("%d of %zu command lines read wrongly\n", failed, std::size(Rows));
    return failed == 0 ? 0 : 1;
}
