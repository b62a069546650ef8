#include "TextReader.h"

#include "IoError.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace plimsek {

namespace {

constexpr char CtrlZ = 26;

bool IsLineEnd(char c) {
    return c == '\r' || c == '\n';
}
bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// A group code field: an optional sign and decimal digits that fit an int32.
bool ParseGroupCode(std::string_view token, std::int32_t& code) {
    std::string_view digits = token;
    bool negative = false;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), IsDigit)) return false;
    std::int64_t value = 0;
    for (char c : digits) {
        value = value * 10 + (c - '0');
        if (value > std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1) return false;
    }
    if (negative) value = -value;
    if (value > std::numeric_limits<std::int32_t>::max()) return false;
    code = static_cast<std::int32_t>(value);
    return true;
}

} // namespace

std::size_t MemorySource::read(char* destination, std::size_t capacity) {
    const std::size_t n = std::min({capacity, chunk_, bytes_.size()});
    std::memcpy(destination, bytes_.data(), n);
    bytes_.remove_prefix(n);
    return n;
}

// Makes more bytes available after end_, keeping the unread ones. Returns
// false when the file (or a Ctrl-Z) has ended and nothing was added.
bool TextReader::fill() {
    if (sourceDone_) return false;
    block_ = NoBlock;
    if (pos_ > 0) {
        std::memmove(buffer_, buffer_ + pos_, end_ - pos_);
        discarded_ += pos_;
        end_ -= pos_;
        pos_ = 0;
        std::memset(buffer_ + end_, 0, BlockSize); // the moved bytes left copies behind
    }
    std::size_t n = source_.read(buffer_ + end_, BufferSize - end_);
    if (n == 0) {
        sourceDone_ = true;
        return false;
    }
    // Cutting the data at a Ctrl-Z here means no other code has to know about it.
    if (const void* z = std::memchr(buffer_ + end_, CtrlZ, n)) {
        n = static_cast<const char*>(z) - (buffer_ + end_);
        sourceDone_ = true;
    }
    end_ += n;
    std::memset(buffer_ + end_, 0, BlockSize);
    return n > 0;
}

// Sixteen bytes compared with CR and with LF in one step each, as SSE2 (part
// of every x86-64) does; elsewhere byte by byte, which compilers vectorise.
void TextReader::findEndsInBlock(std::size_t base) {
    const char* const p = buffer_ + base;
    std::uint64_t ends = 0;
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    for (std::size_t i = 0; i < BlockSize; i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const __m128i hits = _mm_or_si128(_mm_cmpeq_epi8(bytes, cr), _mm_cmpeq_epi8(bytes, lf));
        ends |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(hits))} << i;
    }
#else
    for (std::size_t i = 0; i < BlockSize; ++i)
        ends |= std::uint64_t{IsLineEnd(p[i])} << i;
#endif
    // Past end_ nothing is a line end yet.
    if (const std::size_t valid = end_ - base; valid < BlockSize)
        ends &= (std::uint64_t{1} << valid) - 1;
    block_ = base;
    blockEnds_ = ends;
}

void TextReader::consumeLineEnd() {
    const char c = buffer_[pos_++];
    if (c == '\r' && (pos_ < end_ || fill()) && buffer_[pos_] == '\n') ++pos_;
}

// Values are short and nearly always whole in the buffer, so they are looked
// at where they are, not copied; readLine() has done so if it could. `scanned`
// bytes after pos_ are known to hold no line end.
void TextReader::readLineSlowly(Line& line, std::size_t scanned) {
    for (;;) {
        const char* begin = buffer_ + pos_;
        const char* end = buffer_ + end_;
        const char* p = findLineEnd(begin + scanned, end);
        // In place once the line and its whole line end (a CR's LF too) are here.
        if (p < end ? *p == '\n' || p + 1 < end || sourceDone_ : sourceDone_) {
            if (static_cast<std::size_t>(p - begin) <= Line::Capacity) {
                line.text = {begin, static_cast<std::size_t>(p - begin)};
                line.truncated = false;
            } else {
                takeLongLine(line, begin, p);
            }
            pos_ = p - buffer_;
            if (p < end) consumeLineEnd();
            return;
        }
        if (pos_ == 0 && end_ == BufferSize) {
            readLineInParts(line);
            return;
        }
        scanned = p - begin;
        fill();
    }
}

void TextReader::takeLongLine(Line& line, const char* begin, const char* end) {
    line.text = {begin, Line::Capacity};
    line.truncated = true;
    line.blankOverflow = std::all_of(begin + Line::Capacity, end, IsBlank);
    line.number.reset();
    line.number.add({begin, static_cast<std::size_t>(end - begin)});
}

// A line longer than the buffer: its first bytes are kept aside and the rest
// is read through, a buffer at a time.
void TextReader::readLineInParts(Line& line) {
    std::size_t size = 0;
    line.truncated = false;
    line.blankOverflow = true;
    line.number.reset();
    while (pos_ < end_ || fill()) {
        const char* begin = buffer_ + pos_;
        const char* end = buffer_ + end_;
        const char* p = findLineEnd(begin, end);

        const std::size_t length = p - begin;
        const std::size_t kept = std::min(length, Line::Capacity - size);
        std::memcpy(line.kept + size, begin, kept);
        size += kept;
        line.number.add({begin, length});
        if (kept < length) {
            line.truncated = true;
            if (line.blankOverflow) line.blankOverflow = std::all_of(begin + kept, p, IsBlank);
        }
        pos_ = p - buffer_;
        if (p < end) {
            consumeLineEnd();
            break;
        }
    }
    line.text = {line.kept, size};
}

void TextReader::skipRestOfLine() {
    while (pos_ < end_ || fill()) {
        const char* end = buffer_ + end_;
        const char* p = findLineEnd(buffer_ + pos_, end);
        pos_ = p - buffer_;
        if (p < end) {
            consumeLineEnd();
            return;
        }
    }
}

bool TextReader::skipToLine(std::string_view word) {
    const std::size_t w = word.size();
    // Whether buffer_[pos_] starts a line; callers stand at a line start.
    bool lineStart = true;
    for (;;) {
        const char* base = buffer_;
        const char* p = base + pos_;
        const char* end = base + end_;
        bool needMore = false;
        while (const void* hit = std::memchr(p, word.front(), end - p)) {
            const char* h = static_cast<const char*>(hit);
            const bool atStart = h == base + pos_ ? lineStart : IsLineEnd(h[-1]);
            const std::size_t left = end - h;
            if (atStart && left <= w && !sourceDone_) {
                // Too close to the end of the buffer to decide: keep it and read on.
                pos_ = h - base;
                lineStart = true;
                needMore = true;
                break;
            }
            if (atStart && left >= w && std::memcmp(h, word.data(), w) == 0 &&
                (left == w || IsLineEnd(h[w]))) {
                pos_ = h - base + w;
                if (pos_ < end_) consumeLineEnd();
                return true;
            }
            p = h + 1;
        }
        if (!needMore) {
            if (end > base + pos_) lineStart = IsLineEnd(end[-1]);
            pos_ = end_;
        }
        if (!fill() && !needMore) return false;
    }
}

// Any group code readPlainGroupCode() does not take: blanks and empty lines
// before it, a sign, more digits, something after it on its line, a line end
// beyond the buffer, or no number at all.
bool TextReader::readAnyGroupCode(std::int32_t& code) {
    bool lineStart = true; // callers stand at the start of a line
    for (;;) {
        if (pos_ == end_ && !fill()) {
            code = 0;
            return true;
        }
        if (static_cast<unsigned char>(buffer_[pos_]) > 32) break;
        lineStart = IsLineEnd(buffer_[pos_]);
        ++pos_;
    }
    // The token stays where it is until it is judged: fill() keeps every byte
    // from pos_ on, and a token of at most 32 bytes always fits.
    std::size_t n = 0;
    while (n < 32 && (pos_ + n < end_ || fill()) &&
           static_cast<unsigned char>(buffer_[pos_ + n]) > 32)
        ++n;
    const bool valid = ParseGroupCode({buffer_ + pos_, n}, code);
    if (!valid && lineStart) return false;
    pos_ += n;
    skipRestOfLine();
    return valid;
}

std::int32_t TextReader::readOtherGroupCode() {
    std::int32_t code = 0;
    if (!readAnyGroupCode(code)) throw IoError("Invalid numeric input");
    return code;
}

namespace {

// A value line as the coordinate grammar reads it: the number's text without
// its sign, which from_chars takes as it stands.
struct DecimalText {
    const char* first = nullptr;
    const char* last = nullptr;
    bool negative = false;
    bool negativeExponent = false;
};

// Leading spaces, an optional sign, digits with at most one point, an
// optional exponent, then only blanks; false for anything else.
bool ScanDecimal(std::string_view s, DecimalText& number) {
    std::size_t i = 0;
    while (i < s.size() && s[i] == ' ')
        ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) number.negative = s[i++] == '-';

    const std::size_t numberStart = i;
    int digits = 0;
    int points = 0;
    for (; i < s.size(); ++i) {
        if (IsDigit(s[i]))
            ++digits;
        else if (s[i] == '.' && points == 0)
            ++points;
        else
            break;
    }
    if (digits == 0) return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) number.negativeExponent = s[i++] == '-';
        const std::size_t exponentStart = i;
        while (i < s.size() && IsDigit(s[i]))
            ++i;
        if (i == exponentStart) return false;
    }
    const std::size_t numberEnd = i;
    while (i < s.size() && IsBlank(s[i]))
        ++i;
    if (i != s.size()) return false;
    number.first = s.data() + numberStart;
    number.last = s.data() + numberEnd;
    return true;
}

bool IsLong(const DecimalText& number) {
    return static_cast<std::size_t>(number.last - number.first) > Line::Capacity;
}

} // namespace

float ConvertValue(std::string_view s) {
    DecimalText number;
    if (!ScanDecimal(s, number)) return 0;
    if (IsLong(number)) {
        NumberScanner longNumber;
        longNumber.add(s);
        return longNumber.value();
    }

    const char* first = number.first;
    const char* last = number.last;
    const bool negative = number.negative;
    const bool negativeExponent = number.negativeExponent;
    float value = 0;
    if (std::from_chars(first, last, value).ec == std::errc::result_out_of_range) {
        // Too large for a float is an infinity, too small is zero, as the
        // hardware would give; only the direction has to be found out.
        double wide = 0;
        const bool huge = std::from_chars(first, last, wide).ec == std::errc::result_out_of_range
                              ? !negativeExponent
                              : std::fabs(wide) > FLT_MAX;
        value = huge ? std::numeric_limits<float>::infinity() : 0.0f;
    }
    return negative ? -value : value;
}

float ConvertValue(const Line& line) {
    return line.truncated ? line.number.value() : ConvertValue(line.text);
}

namespace {

// Powers of ten that a double holds exactly.
constexpr double ExactPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                  1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                  1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// Nearly every coordinate is a plain decimal of a few digits: leading spaces,
// an optional sign, digits with at most one point, trailing blanks. When its
// digits make an integer that a double holds exactly and it has at most 22
// decimals, one division of two exact doubles is the correctly rounded
// value, the very double from_chars gives. False for anything else.
// from_chars itself, as exact, took 1.8 times as long on a LINE drawing's
// coordinates (18.5 against 10.4 ns a number), the grammar's own checks
// around it included, and the whole conversion of 1.8 million lines 1.10
// times as long.
bool ReadPlainDecimal(std::string_view s, double& value) {
    const char* p = s.data();
    const char* const end = p + s.size();
    while (p < end && *p == ' ')
        ++p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    // More than 19 digits may wrap around, harmlessly: they are refused.
    std::uint64_t digits = 0;
    const char* const first = p;
    while (p < end && IsDigit(*p))
        digits = digits * 10 + static_cast<unsigned>(*p++ - '0');
    std::ptrdiff_t count = p - first;
    std::ptrdiff_t decimals = 0;
    if (p < end && *p == '.') {
        const char* const point = ++p;
        while (p < end && IsDigit(*p))
            digits = digits * 10 + static_cast<unsigned>(*p++ - '0');
        decimals = p - point;
        count += decimals;
    }
    while (p < end && IsBlank(*p))
        ++p;
    if (p != end || count == 0 || count > 19 || digits > (std::uint64_t{1} << 53) || decimals > 22)
        return false;
    value = static_cast<double>(digits) / ExactPowers[decimals];
    if (negative) value = -value;
    return true;
}

} // namespace

double ConvertDouble(std::string_view s) {
    // The division has to round once, to a double: not so in wider registers.
    if constexpr (FLT_EVAL_METHOD == 0)
        if (double value; ReadPlainDecimal(s, value)) return value;
    DecimalText number;
    if (!ScanDecimal(s, number)) return 0;
    if (IsLong(number)) {
        NumberScanner longNumber;
        longNumber.add(s);
        return longNumber.wideValue();
    }
    double value = 0;
    if (std::from_chars(number.first, number.last, value).ec == std::errc::result_out_of_range) {
        // Out of a double's range by hundreds of decades either way, so the
        // digits before the point and the exponent tell which way.
        NumberScanner scanner;
        scanner.add(s);
        return scanner.wideValue();
    }
    return number.negative ? -value : value;
}

double ConvertDouble(const Line& line) {
    return line.truncated ? line.number.wideValue() : ConvertDouble(line.text);
}

} // namespace plimsek
