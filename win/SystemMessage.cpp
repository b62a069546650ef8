/*
 * Fetches the system's text into a buffer Windows allocates, copies and frees it, then trims the
 * copy.
 */
#include "SystemMessage.h"

#include "Text.h"

#include <windows.h>

namespace plimsek {

std::string SystemMessage(unsigned long error) {
    wchar_t* text = nullptr;
    // IGNORE_INSERTS leaves marks such as %1 unexpanded, as no arguments are passed.
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring message = length > 0 ? std::wstring(text, length) : std::wstring();
    // Still null if the call failed, which LocalFree accepts.
    LocalFree(text);
    // The error box adds its own full stop.
    while (!message.empty() &&
           (message.back() == L'\n' || message.back() == L'\r' || message.back() == L'.'))
        message.pop_back();
    // A text trimmed to nothing also yields the number, as "error 5" for 5.
    return message.empty() ? "error " + std::to_string(error) : Utf8FromWide(message);
}

} // namespace plimsek
