#pragma once

#include "IoError.h"
#include "NumberScanner.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace plimsek {

// Where the reader's bytes come from: a drawing file, or memory in tests.
// read() returns 0 only at the end of the data and throws IoError on failure.
class ByteSource {
public:
    virtual std::size_t read(char* destination, std::size_t capacity) = 0;

protected:
    ~ByteSource() = default;
};

// Hands out bytes held in memory, at most `chunk` at a time, so tests can
// split line ends and words across refills at will.
class MemorySource final : public ByteSource {
public:
    explicit MemorySource(std::string_view bytes, std::size_t chunk = 1 << 20)
        : bytes_(bytes), chunk_(chunk == 0 ? 1 : chunk) {}
    std::size_t read(char* destination, std::size_t capacity) override;

private:
    std::string_view bytes_;
    std::size_t chunk_;
};

// One line of the file as far as anyone needs to look at it: its first
// `Capacity` bytes; longer lines are consumed whole and flagged, so memory
// never grows with a line's length. The text is valid until the reader is
// next used: it is handed out in place in the reader's buffer when it can be.
struct Line {
    static constexpr std::size_t Capacity = 256;
    std::string_view text;
    bool truncated = false;     // the line had more than Capacity bytes
    bool blankOverflow = false; // ... and everything past Capacity was spaces or tabs
    NumberScanner number;       // a truncated line, whole, read as a coordinate
    char kept[Capacity];        // where text is when the line is not in place

    std::string_view view() const { return text; }
    // Most lines differ from a word in their first byte, which spares a memcmp call.
    bool equals(std::string_view word) const {
        return !truncated && text.size() == word.size() && (word.empty() || text[0] == word[0]) &&
               text == word;
    }
};

// Turns the untrusted bytes of a drawing file into lines and group codes,
// reading front to back through one fixed buffer. This is the only code that
// knows the character rules:
// - a line ends at CR LF, at a lone CR or at a lone LF;
// - Ctrl-Z (26) is the end of the file, wherever it stands;
// - a group code is the first run of non-blank bytes (at most 32) after any
//   bytes <= 32, an int32 with an optional sign; the rest of its line is dropped.
// readGroupCode() throws IoError("Invalid numeric input") for anything else.
class TextReader {
public:
    static constexpr std::size_t BufferSize = 128 * 1024;

    explicit TextReader(ByteSource& source) : source_(source) {
        std::memset(buffer_, 0, BlockSize); // what follows end_ is zero (see buffer_)
    }
    TextReader(const TextReader&) = delete;
    TextReader& operator=(const TextReader&) = delete;

    // True when no byte is left before the end of the file (or a Ctrl-Z).
    bool atEnd() { return pos_ == end_ && !fill(); }

    // Consumes one line and its line end. At the end of the file the line is empty.
    void readLine(Line& line);

    // Consumes lines until one equals `word` exactly (that line included) and
    // returns true, or reaches the end of the file and returns false. This is
    // the loader's hot path: it scans whole buffers with memchr.
    bool skipToLine(std::string_view word);

    // Reads a group code as described above; 0 when only blanks are left.
    std::int32_t readGroupCode();

    // readGroupCode() for a reader that must not stop at a bad code: false
    // instead of the error. The reader then stands at the start of the line
    // that holds the bad code when the code began that line, so it can still be
    // read or skipped as a line, and past that line otherwise.
    bool tryReadGroupCode(std::int32_t& code);

    // Bytes consumed so far from the start of the data, so that a caller can
    // find the line of an error afterwards without counting lines as it reads.
    std::uint64_t offset() const { return discarded_ + pos_; }

private:
    bool fill();
    const char* findLineEnd(const char* p, const char* end);
    void findEndsInBlock(std::size_t base);
    bool readPlainGroupCode(std::int32_t& code);
    bool readAnyGroupCode(std::int32_t& code);
    std::int32_t readOtherGroupCode();
    void readLineSlowly(Line& line, std::size_t scanned);
    void consumeLineEnd();
    void takeLongLine(Line& line, const char* begin, const char* end);
    void readLineInParts(Line& line);
    void skipRestOfLine();

    ByteSource& source_;
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
    bool sourceDone_ = false;
    std::uint64_t discarded_ = 0; // bytes moved out of the buffer before pos_ 0
    // The line ends of one aligned block of the buffer: bit i is set where
    // buffer_[block_ + i] is a CR or an LF before end_. Any change to the
    // buffer forgets them; NoBlock is no block at all (at - NoBlock wraps
    // around to more than BlockSize for every offset).
    static constexpr std::size_t BlockSize = 64;
    static constexpr std::size_t NoBlock = BufferSize + BlockSize;
    std::size_t block_ = NoBlock;
    std::uint64_t blockEnds_ = 0;
    // A block that holds end_ runs past it: the BlockSize bytes after end_
    // are kept zero.
    char buffer_[BufferSize + BlockSize];
};

// The reader's fast paths, which every pair of a drawing goes through, are
// here to be inlined into the loops that read pairs.

// The first CR or LF in [p, end), or end, where end is the end of the bytes
// in the buffer. Lines are short, so rather than a search from each line's
// start, the line ends of the block of the buffer it is in are found at once,
// the way memchr looks at many bytes in one step, and the lines after it in
// that block take their ends from the same mask.
inline const char* TextReader::findLineEnd(const char* p, const char* end) {
    std::size_t at = static_cast<std::size_t>(p - buffer_);
    const std::size_t stop = static_cast<std::size_t>(end - buffer_);
    while (at < stop) {
        if (at - block_ >= BlockSize) findEndsInBlock(at & ~(BlockSize - 1));
        const std::uint64_t ends = blockEnds_ >> (at - block_);
        if (ends != 0) return buffer_ + at + std::countr_zero(ends); // before end_, so end
        at = block_ + BlockSize;
    }
    return end;
}

inline void TextReader::readLine(Line& line) {
    const char* const begin = buffer_ + pos_;
    const char* const end = buffer_ + end_;
    const char* const p = findLineEnd(begin, end);
    // In place when the line is short and the byte after its end (a CR's
    // possible LF) is in the buffer too.
    if (end - p >= 2 && static_cast<std::size_t>(p - begin) <= Line::Capacity) {
        line.text = {begin, static_cast<std::size_t>(p - begin)};
        line.truncated = false;
        pos_ = p - buffer_ + (p[0] == '\r' && p[1] == '\n' ? 2 : 1);
        return;
    }
    readLineSlowly(line, p - begin);
}

// The codes as writers put them: right-aligned digits directly followed by
// the line end, all in the buffer. Up to 9 digits cannot overflow.
inline bool TextReader::readPlainGroupCode(std::int32_t& code) {
    if (end_ - pos_ < 2) return false;
    const char* const last = buffer_ + end_ - 1; // a CR's LF stays in reach
    const char* p = buffer_ + pos_;
    // The zero after end_ stops both runs, so they need no bound of their own.
    while (*p == ' ')
        ++p;
    const char* const digits = p;
    std::int32_t value = 0;
    while (*p >= '0' && *p <= '9' && p - digits < 9)
        value = value * 10 + (*p++ - '0');
    if (p == digits || p >= last || (*p != '\r' && *p != '\n')) return false;
    if (*p++ == '\r' && *p == '\n') ++p;
    pos_ = p - buffer_;
    code = value;
    return true;
}

// Only the plain code is read here, so that this stays small enough to be
// inlined into the loop of pairs; the rest, and the error, are out of line.
inline std::int32_t TextReader::readGroupCode() {
    std::int32_t code = 0;
    if (readPlainGroupCode(code)) return code;
    return readOtherGroupCode();
}

inline bool TextReader::tryReadGroupCode(std::int32_t& code) {
    return readPlainGroupCode(code) || readAnyGroupCode(code);
}

// Converts a value line the way coordinates are read: leading spaces, an
// optional sign, digits with at most one point, an optional exponent, then
// only blanks. Anything else gives 0. Out of float range gives an infinity
// (or 0 for underflow), never an error. A number of any length is read as the
// number it is.
float ConvertValue(const Line& line);
float ConvertValue(std::string_view text);

// The same grammar read into a double, for readers whose coordinates need
// more digits than a float keeps (a drawing at 1e6 with details of 0.01).
double ConvertDouble(const Line& line);
double ConvertDouble(std::string_view text);

} // namespace plimsek
