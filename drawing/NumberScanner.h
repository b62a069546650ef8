#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace plimsek {

// Reads a coordinate's text in pieces, so that a value line of any length is
// converted with fixed memory. The format is the one ConvertValue takes
// (leading spaces, an optional sign, digits with at most one point, an
// optional exponent, then only blanks); anything else gives 0. The first
// significant digits are kept, which is more than enough to round to a float
// correctly; of the rest only their number and whether any is not 0 count.
class NumberScanner {
public:
    // More digits than any line the reader keeps whole, so that a number it
    // could convert directly converts here to the very same float.
    static constexpr std::size_t KeptDigits = 264;

    void reset() { *this = NumberScanner{}; }
    void add(std::string_view piece);
    float value() const;
    // The same number as a double, for readers that need more than a float keeps.
    double wideValue() const;

private:
    enum class State : std::uint8_t {
        Lead,
        Sign,
        Mantissa,
        ExponentMark,
        ExponentSign,
        Exponent,
        Trail,
        Bad
    };
    void addDigit(char c);
    template <class Real> Real convert() const;

    State state_ = State::Lead;
    bool negative_ = false;
    bool point_ = false;
    bool anyDigit_ = false;
    bool droppedNonZero_ = false; // a significant digit past KeptDigits was not 0
    bool negativeExponent_ = false;
    std::size_t kept_ = 0;
    // The kept digits, read as an integer, times 10 to this power is the
    // number without its written exponent.
    std::int64_t scale_ = 0;
    std::int64_t exponent_ = 0; // the written exponent, saturated
    char digits_[KeptDigits];
};

} // namespace plimsek
