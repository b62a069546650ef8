/*
 * Turns a command-line style argument, either a plain file name or a file URI, into a local path.
 * Text without a leading scheme is passed on untouched, so a percent sign in a plain name stays
 * literal. A URI must use the file scheme and name no host but localhost, and only its path is
 * percent-decoded; whatever fails a check gives nullopt.
 */
#include "FileUri.h"

#include <cctype>
#include <string>

namespace plimsek {

namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "scheme://" as RFC 3986 spells a scheme: a letter, then letters, digits, + - .
bool StartsWithScheme(std::string_view s, std::string_view& scheme) {
    const std::size_t colon = s.find("://");
    if (colon == std::string_view::npos || colon == 0) return false;
    if (!std::isalpha(static_cast<unsigned char>(s[0]))) return false;
    for (std::size_t i = 1; i < colon; ++i) {
        // The cctype functions are undefined for negative values, which a plain char above 0x7F
        // can be.
        const auto c = static_cast<unsigned char>(s[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
    }
    scheme = s.substr(0, colon);
    return true;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

} // namespace

std::optional<std::filesystem::path> LocalFileFrom(std::string_view nameOrUri) {
    std::string_view scheme;
    if (!StartsWithScheme(nameOrUri, scheme)) {
        if (nameOrUri.empty()) return std::nullopt;
        return std::filesystem::path(nameOrUri);
    }
    if (!EqualsIgnoringCase(scheme, "file")) return std::nullopt;
    std::string_view rest = nameOrUri.substr(scheme.size() + 3);
    const std::size_t slash = rest.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    const std::string_view host = rest.substr(0, slash);
    if (!host.empty() && !EqualsIgnoringCase(host, "localhost")) return std::nullopt;
    // The slash stays, so the decoded path is absolute.
    rest = rest.substr(slash);
    // A query or fragment names no part of a file.
    if (rest.find_first_of("?#") != std::string_view::npos) return std::nullopt;

    std::string path;
    path.reserve(rest.size());
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] != '%') {
            path += rest[i];
            continue;
        }
        // Both digits must lie inside the text: "%4" at the end is refused.
        if (i + 2 >= rest.size()) return std::nullopt;
        const int high = HexValue(rest[i + 1]);
        const int low = HexValue(rest[i + 2]);
        // %00 is refused too, as a NUL would end the name early in C calls.
        if (high < 0 || low < 0 || (high == 0 && low == 0)) return std::nullopt;
        // Decodes bytes, not characters: "%C3" gives 12 * 16 + 3 = 195.
        path += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return std::filesystem::path(path);
}

} // namespace plimsek
