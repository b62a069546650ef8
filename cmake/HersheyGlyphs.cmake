# Turns a Hershey font in James Hurt's format (.jhf) into a C++ header of
# fixed-size tables, at build time, so the lettering carries no font file:
#   cmake -DFONT=futural.jhf -DOUT=HersheyGlyphs.h -P HersheyGlyphs.cmake
# Each line of the font is one glyph: five columns of a number, three of its
# count of pairs, then the pairs, each two characters taken from 'R' (82):
# the first pair the glyph's left and right side, " R" lifting the pen. A long
# glyph may go on over the next lines. The file is read as hex so that no
# character of it (';', '\', '[') means anything to CMake.
cmake_minimum_required(VERSION 3.25)
if(NOT FONT OR NOT OUT)
    message(FATAL_ERROR "usage: cmake -DFONT=FILE.jhf -DOUT=FILE.h -P HersheyGlyphs.cmake")
endif()
file(READ "${FONT}" hex HEX)
string(LENGTH "${hex}" hexLength)

# The font's lines, as lists of byte values, CR and LF dropped.
set(lines "")
set(line "")
set(at 0)
while(at LESS hexLength)
    string(SUBSTRING "${hex}" ${at} 2 byte)
    math(EXPR at "${at} + 2")
    math(EXPR value "0x${byte}")
    if(value EQUAL 10)
        list(APPEND lines "${line}")
        set(line "")
    elseif(NOT value EQUAL 13)
        string(APPEND line "${value},")
    endif()
endwhile()
if(NOT line STREQUAL "")
    list(APPEND lines "${line}")
endif()

# A number of a column field: its digits, blanks around them.
function(field_number bytes first count result)
    set(digits "")
    math(EXPR last "${first} + ${count} - 1")
    foreach(i RANGE ${first} ${last})
        list(GET bytes ${i} b)
        if(b GREATER_EQUAL 48 AND b LESS_EQUAL 57)
            math(EXPR d "${b} - 48")
            string(APPEND digits "${d}")
        elseif(NOT b EQUAL 32)
            message(FATAL_ERROR "${FONT}: a glyph's header is not a number")
        endif()
    endforeach()
    if(digits STREQUAL "")
        message(FATAL_ERROR "${FONT}: a glyph's header is not a number")
    endif()
    math(EXPR n "${digits}")
    set(${result} ${n} PARENT_SCOPE)
endfunction()

set(points "")
set(glyphs "")
set(pointCount 0)
set(glyphCount 0)
set(pending "") # the glyph being read, over as many lines as it takes
set(wanted 0)
foreach(line IN LISTS lines)
    string(REPLACE "," ";" bytes "${line}")
    list(FILTER bytes EXCLUDE REGEX "^$")
    if(wanted EQUAL 0)
        list(LENGTH bytes size)
        if(size EQUAL 0)
            continue()
        endif()
        if(size LESS 10)
            message(FATAL_ERROR "${FONT}: glyph ${glyphCount} is cut short")
        endif()
        field_number("${bytes}" 5 3 pairs)
        math(EXPR wanted "2 * ${pairs}")
        list(SUBLIST bytes 8 -1 pending)
    else()
        list(APPEND pending ${bytes})
    endif()
    list(LENGTH pending have)
    if(have LESS wanted)
        continue()
    endif()
    if(have GREATER wanted)
        message(FATAL_ERROR "${FONT}: glyph ${glyphCount} has more pairs than it says")
    endif()
    list(GET pending 0 left)
    list(GET pending 1 right)
    math(EXPR left "${left} - 82")
    math(EXPR right "${right} - 82")
    set(first ${pointCount})
    set(i 2)
    while(i LESS wanted)
        list(GET pending ${i} x)
        math(EXPR j "${i} + 1")
        list(GET pending ${j} y)
        if(x EQUAL 32 AND y EQUAL 82)
            string(APPEND points "PenUp,0,")
        else()
            math(EXPR x "${x} - 82")
            math(EXPR y "${y} - 82")
            string(APPEND points "${x},${y},")
        endif()
        math(EXPR pointCount "${pointCount} + 1")
        math(EXPR i "${i} + 2")
    endwhile()
    math(EXPR count "${pointCount} - ${first}")
    string(APPEND glyphs "    {${left}, ${right}, ${first}, ${count}},\n")
    math(EXPR glyphCount "${glyphCount} + 1")
    set(wanted 0)
    set(pending "")
endforeach()
if(NOT wanted EQUAL 0)
    message(FATAL_ERROR "${FONT}: the last glyph is cut short")
endif()
if(NOT glyphCount EQUAL 96)
    message(FATAL_ERROR "${FONT}: ${glyphCount} glyphs, not the 96 of ASCII 32...127")
endif()

get_filename_component(fontName "${FONT}" NAME)
file(WRITE "${OUT}.new"
"// Made from ${fontName} of Debian's hershey-fonts-data by cmake/HersheyGlyphs.cmake: not to be edited.
// The Hershey Fonts were originally created by Dr. A. V. Hershey while working
// at the U. S. National Bureau of Standards. The format of the font data in this
// distribution was originally created by James Hurt, Cognition, Inc.
#pragma once

#include <cstdint>

namespace plimsek::convert::hershey {

// A glyph's pen strokes in font units, y downwards: its points are
// Points[2 * first ...], `count` pairs of x and y, PenUp lifting the pen.
struct Glyph {
    std::int8_t left;  // its box: where the pen starts and where the next glyph does
    std::int8_t right;
    std::uint16_t first;
    std::uint16_t count;
};

inline constexpr std::int8_t PenUp = -128;

// ASCII 32 (blank) to 127, one glyph each.
inline constexpr Glyph Glyphs[${glyphCount}] = {
${glyphs}};

inline constexpr std::int8_t Points[${pointCount} * 2] = {${points}};

} // namespace plimsek::convert::hershey
")
# Touched only when it changes, so that nothing is built again for nothing.
file(COPY_FILE "${OUT}.new" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.new")
