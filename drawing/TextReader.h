#pragma once

#include "NumberScanner.h"

#include <cstddef>
#include <cstdint>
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
    bool equals(std::string_view word) const { return !truncated && text == word; }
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

    explicit TextReader(ByteSource& source) : source_(source) {}
    TextReader(const TextReader&) = delete;
    TextReader& operator=(const TextReader&) = delete;

    // True when no byte is left before the end of the file (or a Ctrl-Z).
    bool atEnd();

    // Consumes one line and its line end. At the end of the file the line is empty.
    void readLine(Line& line);

    // Consumes lines until one equals `word` exactly (that line included) and
    // returns true, or reaches the end of the file and returns false. This is
    // the loader's hot path: it scans whole buffers with memchr.
    bool skipToLine(std::string_view word);

    // Reads a group code as described above; 0 when only blanks are left.
    std::int32_t readGroupCode();

    // Bytes consumed so far from the start of the data, so that a caller can
    // find the line of an error afterwards without counting lines as it reads.
    std::uint64_t offset() const { return discarded_ + pos_; }

private:
    bool fill();
    void consumeLineEnd();
    void takeLongLine(Line& line, const char* begin, const char* end);
    void readLineInParts(Line& line);
    void skipRestOfLine();

    ByteSource& source_;
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
    bool sourceDone_ = false;
    std::uint64_t discarded_ = 0; // bytes moved out of the buffer before pos_ 0
    char buffer_[BufferSize];
};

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
