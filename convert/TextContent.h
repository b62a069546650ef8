#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace plimsek::convert {

// The most kept of one string once decoded: a line of lettering longer than
// this is no annotation, and every string's strokes stay bounded.
inline constexpr std::size_t MostTextBytes = 4096;

// Code points that the special codes %%d, %%p and %%c stand for.
inline constexpr char32_t DegreeSign = 0x00B0;
inline constexpr char32_t PlusMinusSign = 0x00B1;
inline constexpr char32_t DiameterSign = 0x2300;

// The plain text of a TEXT or ATTRIB value (`paragraphs` false) or of an
// MTEXT's (true), as UTF-8 with its lines separated by '\n'. Both decode the
// special codes (%%d, %%p, %%c, %%%, %%nnn; %%u, %%o, %%k dropped), \U+XXXX
// and the caret controls (^I a tab, ^J a new line, "^ " a caret). An MTEXT's
// formatting is stripped: \P, \N and \X break the line, \~ is a blank, \\ \{
// \} their characters, \L \l \O \o \K \k and braces dropped, \f \F \H \W \C
// \c \A \Q \T \p with their values to the ';', and \S a stack written as a/b.
// A byte that is no UTF-8 is kept as it is, for the lettering to stand in for.
// At most MostTextBytes, cut between characters.
std::string PlainText(std::string_view raw, bool paragraphs);

// Appends code point `c` to `out` in UTF-8.
void AppendUtf8(char32_t c, std::string& out);

// The code point at `at` in `text`, moving `at` past it; a byte that starts
// no well-formed UTF-8 sequence is one character of its own, U+FFFD.
char32_t NextCodePoint(std::string_view text, std::size_t& at);

} // namespace plimsek::convert
