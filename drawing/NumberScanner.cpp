#include "NumberScanner.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <limits>

namespace plimsek {

namespace {

// Past this a float is an infinity or zero whatever else the text holds; the
// bound keeps every sum below in range.
constexpr std::int64_t ExponentLimit = 100'000'000;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

} // namespace

void NumberScanner::addDigit(char c) {
    anyDigit_ = true;
    if (kept_ == 0 && c == '0') {
        // A leading zero only moves the point.
        if (point_) scale_ = std::max(scale_ - 1, -ExponentLimit);
        return;
    }
    if (kept_ < KeptDigits) {
        digits_[kept_++] = c;
        if (point_) --scale_;
        return;
    }
    droppedNonZero_ = droppedNonZero_ || c != '0';
    if (!point_) scale_ = std::min(scale_ + 1, ExponentLimit);
}

void NumberScanner::add(std::string_view piece) {
    for (const char c : piece) {
        switch (state_) {
        case State::Lead:
            if (c == ' ') continue;
            if (c == '+' || c == '-') {
                negative_ = c == '-';
                state_ = State::Sign;
                continue;
            }
            [[fallthrough]];
        case State::Sign:
            state_ = State::Mantissa;
            [[fallthrough]];
        case State::Mantissa:
            if (IsDigit(c))
                addDigit(c);
            else if (c == '.' && !point_)
                point_ = true;
            else if ((c == 'e' || c == 'E') && anyDigit_)
                state_ = State::ExponentMark;
            else if (IsBlank(c) && anyDigit_)
                state_ = State::Trail;
            else
                state_ = State::Bad;
            continue;
        case State::ExponentMark:
            if (c == '+' || c == '-') {
                negativeExponent_ = c == '-';
                state_ = State::ExponentSign;
                continue;
            }
            [[fallthrough]];
        case State::ExponentSign:
            if (!IsDigit(c)) {
                state_ = State::Bad;
                continue;
            }
            state_ = State::Exponent;
            [[fallthrough]];
        case State::Exponent:
            if (IsDigit(c))
                exponent_ = std::min(exponent_ * 10 + (c - '0'), ExponentLimit);
            else
                state_ = IsBlank(c) ? State::Trail : State::Bad;
            continue;
        case State::Trail:
            if (!IsBlank(c)) state_ = State::Bad;
            continue;
        case State::Bad:
            return;
        }
    }
}

template <class Real> Real NumberScanner::convert() const {
    const bool complete = (state_ == State::Mantissa && anyDigit_) || state_ == State::Exponent ||
                          state_ == State::Trail;
    if (!complete) return 0;
    if (kept_ == 0) return negative_ ? -Real{0} : Real{0};

    // The same number in a text of bounded length: the kept digits, a 1 for
    // any non-zero digit dropped (it decides the rounding the same way), and
    // one exponent for all.
    char text[KeptDigits + 32];
    std::size_t n = kept_;
    std::copy(digits_, digits_ + kept_, text);
    std::int64_t power = scale_ + (negativeExponent_ ? -exponent_ : exponent_);
    if (droppedNonZero_) {
        text[n++] = '1';
        --power;
    }
    const int written =
        std::snprintf(text + n, sizeof text - n, "e%lld", static_cast<long long>(power));
    n += static_cast<std::size_t>(written);

    Real result = 0;
    if (std::from_chars(text, text + n, result).ec == std::errc::result_out_of_range) {
        // Too large for the type is an infinity, too small is zero.
        const bool huge = static_cast<std::int64_t>(kept_) + power > 0;
        result = huge ? std::numeric_limits<Real>::infinity() : Real{0};
    }
    return negative_ ? -result : result;
}

float NumberScanner::value() const {
    return convert<float>();
}

double NumberScanner::wideValue() const {
    return convert<double>();
}

} // namespace plimsek
