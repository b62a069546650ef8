/*
 * Reads a drawing into memory after turning away formats that the ASCII reader cannot take. The
 * first 32 bytes are buffered, judged, then handed out again ahead of the rest, so the reader
 * still sees the stream from its start. A bad group code leaves the reader as a byte offset, which
 * a second pass over the bytes turns into a line number; the file variant opens the file anew for
 * it, because the first pass has moved on.
 */
#include "DrawingInput.h"

#include "ConvertError.h"
#include "DrawingFile.h"
#include "EntityReader.h"
#include "PathText.h"
#include "TextReader.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace plimsek::convert {

namespace {

constexpr std::string_view BinaryDxf = "AutoCAD Binary DXF";

// Hands out the first bytes, already looked at, before the rest of the source.
class PeekedSource final : public ByteSource {
public:
    explicit PeekedSource(ByteSource& inner) : inner_(inner) {
        // A read may give fewer bytes than asked, so this goes on until the head is full or a read
        // gives 0; a shorter source leaves `size_` below 32.
        while (size_ < sizeof head_) {
            const std::size_t n = inner_.read(head_ + size_, sizeof head_ - size_);
            if (n == 0) break;
            size_ += n;
        }
    }
    std::string_view head() const { return {head_, size_}; }
    std::size_t read(char* destination, std::size_t capacity) override {
        if (given_ < size_) {
            // A call that begins in the head ends there too: asked for 100 bytes, it gives at most
            // 32, and the next call reaches `inner_`.
            const std::size_t n = std::min(capacity, size_ - given_);
            std::memcpy(destination, head_ + given_, n);
            given_ += n;
            return n;
        }
        return inner_.read(destination, capacity);
    }

private:
    ByteSource& inner_;
    char head_[32];
    std::size_t size_ = 0;
    std::size_t given_ = 0;
};

// DWG files start with their version, "AC" and four digits ("AC1032").
bool IsDwg(std::string_view head) {
    return head.size() >= 6 && head.substr(0, 2) == "AC" &&
           std::all_of(head.begin() + 2, head.begin() + 6,
                       [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

std::uint64_t LineAt(ByteSource& source, std::uint64_t offset) {
    std::uint64_t ends = 0;
    std::uint64_t at = 0;
    char previous = 0;
    auto buffer = std::make_unique<char[]>(1 << 16);
    for (;;) {
        const std::size_t n = source.read(buffer.get(), 1 << 16);
        for (std::size_t i = 0; i < n; ++i, ++at) {
            const char c = buffer[i];
            // With offset 1 in "0 CR LF LINE", the CR makes `ends` 1, the LF after it adds
            // nothing, and the L returns 2.
            if (at >= offset && static_cast<unsigned char>(c) > 32) return ends + 1;
            if (c == '\r' || (c == '\n' && previous != '\r')) ++ends;
            previous = c;
        }
        if (n == 0) return ends + 1;
    }
}

void ReadDrawingInput(ByteSource& source, const std::string& name,
                      const std::function<std::uint64_t(std::uint64_t)>& lineAt,
                      DrawingData& data) {
    PeekedSource peeked(source);
    if (peeked.head().starts_with(BinaryDxf))
        throw ConvertError(name + " is a binary DXF drawing: save it as ASCII DXF");
    if (IsDwg(peeked.head())) throw ConvertError(name + " is a DWG drawing: export it as DXF");
    try {
        ReadDrawing(peeked, data);
    } catch (const BadGroupCode& bad) {
        throw ConvertError(name + ": line " + std::to_string(lineAt(bad.offset)) +
                           ": Invalid numeric input (a group code must be a whole number)");
    }
}

void ReadDrawingFile(const std::filesystem::path& in, DrawingData& data) {
    DrawingFile file(in);
    ReadDrawingInput(
        file, PathText(in),
        [&](std::uint64_t offset) {
            DrawingFile again(in);
            return LineAt(again, offset);
        },
        data);
}

} // namespace plimsek::convert
