/*
 * Turns the raw value of a drawing's text into plain UTF-8 in one pass from left to right, and
 * converts between code points and UTF-8 bytes. A loop offers each byte to a handler for percent,
 * backslash or caret codes, and what no handler takes is copied, dropped or replaced by itself.
 * The handlers share one read position and one output string, so a code may write nothing, one
 * character or a line break. The byte-level functions at the end keep no state.
 */
#include "TextContent.h"

namespace plimsek::convert {

namespace {

constexpr char32_t Replacement = 0xFFFD;

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsContinuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Holds only a view of the raw text, which must outlive it, and serves for one run(), since that
// moves the output out.
class Decoder {
public:
    Decoder(std::string_view raw, bool paragraphs) : raw_(raw), paragraphs_(paragraphs) {}

    std::string run() {
        // The last character begun is finished, so that the cut below finds it whole.
        while (at_ < raw_.size() && (out_.size() < MostTextBytes || IsContinuation(raw_[at_]))) {
            const char c = raw_[at_];
            // A handler that returns false has neither moved at_ nor written anything, so the
            // character falls through to the plain handling below.
            if (c == '%' && special()) continue;
            if (c == '\\' && escape()) continue;
            if (c == '^' && caret()) continue;
            ++at_;
            // A carriage return is dropped further down, so "\r\n" gives one break, not two.
            if (c == '\n') {
                lineBreak();
            } else if (c == '\r') {
            } else if (c == '\t') {
                out_ += ' ';
            } else if (paragraphs_ && (c == '{' || c == '}')) {
            } else if (stack_ && (c == '/' || c == '#' || c == '^')) {
                out_ += c == '^' ? ' ' : '/';
            } else if (stack_ && c == ';') {
                stack_ = false;
            } else {
                out_ += c;
            }
        }
        // Cut between characters, never inside one.
        if (out_.size() > MostTextBytes) {
            std::size_t end = MostTextBytes;
            // out_[end] is the first byte to go; if it continues a character, the cut moves back
            // to that character's lead byte. A three-byte character at 4095 to 4097 is dropped
            // whole, leaving 4095 bytes.
            while (end > 0 && IsContinuation(out_[end]))
                --end;
            out_.resize(end);
        }
        return std::move(out_);
    }

private:
    // Whether at(n) may be read; at_ never passes the end, so the subtraction cannot wrap.
    bool ahead(std::size_t n) const { return raw_.size() - at_ > n; }
    char at(std::size_t n) const { return raw_[at_ + n]; }

    void lineBreak() { out_ += paragraphs_ ? '\n' : ' '; }

    // %%d, %%p, %%c, %%%, %%nnn and the toggles %%u, %%o, %%k.
    bool special() {
        if (!ahead(2) || at(1) != '%') return false;
        const char code = Lower(at(2));
        if (code == 'd' || code == 'p' || code == 'c') {
            AppendUtf8(code == 'd' ? DegreeSign : code == 'p' ? PlusMinusSign : DiameterSign, out_);
        } else if (code == '%') {
            out_ += '%';
        } else if (code == 'u' || code == 'o' || code == 'k') {
        } else if (ahead(4) && IsDigit(at(2)) && IsDigit(at(3)) && IsDigit(at(4))) {
            const int n = (at(2) - '0') * 100 + (at(3) - '0') * 10 + (at(4) - '0');
            if (n >= 32 && n < 127) out_ += static_cast<char>(n);
            at_ += 5;
            return true;
        } else {
            // The first percent sign is then copied as text and the second is tried afresh.
            return false;
        }
        at_ += 3;
        return true;
    }

    // ^I, ^J, ^M and "^ ": the caret controls of both kinds of text.
    bool caret() {
        if (!ahead(1)) return false;
        const char c = at(1);
        if (c == ' ') {
            out_ += '^';
        } else if (c == 'I') {
            out_ += ' ';
        } else if (c == 'J' || c == 'M') {
            lineBreak();
        } else if (c >= '@' && c <= '_') {
        } else {
            return false;
        }
        at_ += 2;
        return true;
    }

    bool escape() {
        if (!ahead(1)) return false;
        const char c = at(1);
        // Tested before the check on paragraphs_, so both kinds of text decode \U+ and \M+.
        if (c == 'U' && ahead(6) && at(2) == '+') return unicode();
        if (c == 'M' && ahead(7) && at(2) == '+') {
            // A character of an Asian code page, which the font has not.
            AppendUtf8(Replacement, out_);
            at_ += 8;
            return true;
        }
        if (!paragraphs_) return false; // a TEXT's backslash is a backslash
        // Steps over the backslash and its letter first; the cases below move on or back from
        // there.
        at_ += 2;
        switch (c) {
        case 'P':
        case 'N':
        case 'X':
            lineBreak();
            return true;
        case '~':
            out_ += ' ';
            return true;
        case '\\':
        case '{':
        case '}':
            out_ += c;
            return true;
        case 'L':
        case 'l':
        case 'O':
        case 'o':
        case 'K':
        case 'k':
            return true;
        case 'S':
            // Lasts until run() meets a plain ';', or to the end of the text if none follows.
            stack_ = true;
            return true;
        case 'f':
        case 'F':
        case 'H':
        case 'W':
        case 'C':
        case 'c':
        case 'A':
        case 'Q':
        case 'T':
        case 'p':
            // "\H2.5;Wall" leaves "Wall"; without a ';' the rest of the text is consumed.
            while (at_ < raw_.size() && raw_[at_] != ';')
                ++at_;
            if (at_ < raw_.size()) ++at_;
            return true;
        default:
            at_ -= 1; // an unknown code: its letter stands for itself
            return true;
        }
    }

    // \U+XXXX, four hex digits.
    bool unicode() {
        char32_t c = 0;
        for (std::size_t i = 3; i < 7; ++i) {
            const int d = HexDigit(at(i));
            // at_ has not moved yet, so a malformed code keeps its backslash and is read on as
            // text, even in paragraphs.
            if (d < 0) return false;
            c = c * 16 + static_cast<char32_t>(d);
        }
        at_ += 7;
        if (c == '\n' || c == '\r')
            lineBreak();
        else if (c >= 32)
            AppendUtf8(c >= 0xD800 && c < 0xE000 ? Replacement : c, out_);
        return true;
    }

    std::string_view raw_;
    bool paragraphs_;
    std::size_t at_ = 0;
    bool stack_ = false; // within \S...;
    std::string out_;
};

} // namespace

std::string PlainText(std::string_view raw, bool paragraphs) {
    return Decoder(raw, paragraphs).run();
}

// The lead byte's high bits tell the length, and each later byte carries six bits: 0xB0 becomes
// 0xC2 0xB0. The range of `c` is not checked here.
void AppendUtf8(char32_t c, std::string& out) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | ((c >> 18) & 0x07));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// `at` must be less than the text's size, as the lead byte is read unchecked; each call moves it
// by at least one, so a loop over the text ends.
char32_t NextCodePoint(std::string_view text, std::size_t& at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    std::size_t length = 0;
    char32_t c = 0;
    if (lead < 0x80) {
        ++at;
        return lead;
    } else if (lead >= 0xC2 && lead < 0xE0) {
        length = 2;
        c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead < 0xF0) {
        length = 3;
        c = lead & 0x0F;
    } else if (lead >= 0xF0 && lead < 0xF5) {
        length = 4;
        c = lead & 0x07;
    }
    // Length 0 means a stray continuation byte or an impossible lead; the other test catches a
    // sequence cut off by the end of the text.
    if (length == 0 || text.size() - at < length) {
        ++at;
        return Replacement;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) {
            // Skips the lead byte alone, so a valid character right after a broken sequence is
            // still read.
            ++at;
            return Replacement;
        }
        c = (c << 6) | (byte(at + i) & 0x3F);
    }
    // Overlong forms and what lies beyond Unicode are no characters.
    const char32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
    // 0xE0 0x80 0x80, for example, decodes to 0, below the 0x800 that three bytes are needed for.
    if (c < least || c > 0x10FFFF) {
        ++at;
        return Replacement;
    }
    at += length;
    return c;
}

} // namespace plimsek::convert
