/*
 * Turns a command line into a SaverSwitch: ArgumentsOf cuts off the program's name, then
 * ParseSaverSwitch reads a letter and a window number from the rest. Both only move views over the
 * caller's text, so the view ArgumentsOf returns lives no longer than that text. Malformed input
 * raises no error but ends as Configure or window 0.
 */
#include "SaverSwitch.h"

#include <limits>

namespace plimsek {

namespace {

bool IsSpace(wchar_t c) {
    return c == L' ' || c == L'\t';
}

std::wstring_view SkipSpaces(std::wstring_view text) {
    while (!text.empty() && IsSpace(text.front()))
        text.remove_prefix(1);
    return text;
}

// Digits to their end; anything else after them (a space, a second switch)
// is not looked at.
std::uintptr_t WindowNumber(std::wstring_view text) {
    constexpr std::uintptr_t most = std::numeric_limits<std::uintptr_t>::max();
    std::uintptr_t number = 0;
    std::size_t digits = 0;
    for (; digits < text.size() && text[digits] >= L'0' && text[digits] <= L'9'; ++digits) {
        const auto digit = static_cast<std::uintptr_t>(text[digits] - L'0');
        // Tested before multiplying, since unsigned overflow would wrap unnoticed. With a 32-bit
        // maximum of 4294967295, 429496729 may still take a 5 but not a 6.
        if (number > (most - digit) / 10) return 0;
        number = number * 10 + digit;
    }
    // "12 x" gives 12, "12x" gives 0.
    const bool ended = digits == text.size() || IsSpace(text[digits]);
    return ended ? number : 0;
}

} // namespace

SaverSwitch ParseSaverSwitch(std::wstring_view arguments) {
    std::wstring_view text = SkipSpaces(arguments);
    if (!text.empty() && (text.front() == L'/' || text.front() == L'-')) text.remove_prefix(1);
    if (text.empty()) return {};
    const wchar_t letter = text.front() | 0x20; // ASCII letters to lower case
    text.remove_prefix(1);
    if (!text.empty() && text.front() == L':') text.remove_prefix(1);
    const std::uintptr_t window = WindowNumber(SkipSpaces(text));
    // Only the first letter decides, so "/scr" runs too.
    switch (letter) {
    case L's':
        return {SaverSwitch::Mode::Run, 0};
    case L'p':
        return {SaverSwitch::Mode::Preview, window};
    case L'c':
        return {SaverSwitch::Mode::Configure, window};
    default:
        return {};
    }
}

std::wstring_view ArgumentsOf(std::wstring_view commandLine) {
    std::size_t end = 0;
    if (!commandLine.empty() && commandLine.front() == L'"') {
        // A quoted name ends at the next quote; there is no escaping in it.
        end = commandLine.find(L'"', 1);
        // An unclosed quote takes the whole line, leaving no arguments.
        end = end == std::wstring_view::npos ? commandLine.size() : end + 1;
    } else {
        while (end < commandLine.size() && !IsSpace(commandLine[end]))
            ++end;
    }
    return commandLine.substr(end);
}

} // namespace plimsek
