// A strict reader of JSON text (RFC 8259): one value, no trailing commas,
// no leading zeros, escapes only as the grammar has them, strings of valid
// UTF-8 only. It keeps just what the checks need: every string value stored
// under a given member name, decoded to UTF-8, in document order.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvan::fuzz {

// Checks JSON text by recursive descent and collects chosen strings on the way. The one entry
// point builds a reader, which makes a single forward pass: value() looks at the next character
// and hands over to the method for that kind of value, and object() and array() call value() again
// for what they contain. All of them share the position at_, which a success leaves just past what
// was read. A false from a grammar method is passed straight up and ends the whole read, so
// nothing backs up or tidies after a failure.
class StrictJson {
public:
    // nullopt when the text is not exactly one JSON value with white space around.
    static std::optional<std::vector<std::string>> stringsUnder(std::string_view text, std::string_view member)
    {
        StrictJson reader(text, member);
        reader.skipSpace();
        if (!reader.value())
            return std::nullopt;
        reader.skipSpace();
        // A value followed by anything but white space is refused: "{} x" stops at the x, short of
        // the end.
        if (reader.at_ != text.size())
            return std::nullopt;
        // Valid text without the member gives an empty vector, not nullopt, so has_value() alone
        // tells whether the text is strict JSON.
        return reader.found_;
    }

private:
    StrictJson(std::string_view text, std::string_view member)
        : text_(text)
        , member_(member)
    {
    }

    bool more() const { return at_ < text_.size(); }
    char peek() const { return more() ? text_[at_] : '\0'; }
    bool take(char c)
    {
        // peek() gives '\0' at the end as well as for a NUL byte in the text; more() tells the two
        // apart.
        if (peek() != c || !more())
            return false;
        ++at_;
        return true;
    }
    bool takeWord(std::string_view word)
    {
        // substr cuts the word short near the end of the text, so a partial "tru" compares unequal
        // and at_ stays put.
        if (text_.substr(at_, word.size()) != word)
            return false;
        at_ += word.size();
        return true;
    }
    void skipSpace()
    {
        while (more() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r'))
            ++at_;
    }

    bool value()
    {
        switch (peek()) {
        case '{':
            return object();
        case '[':
            return array();
        case '"': {
            // The content is dropped, but the string still has to pass every check on escapes and
            // UTF-8.
            std::string ignored;
            return string(ignored);
        }
        case 't':
            return takeWord("true");
        case 'f':
            return takeWord("false");
        case 'n':
            return takeWord("null");
        default:
            // Empty text and stray characters land here too, and fail for want of a digit.
            return number();
        }
    }

    bool object()
    {
        take('{');
        skipSpace();
        if (take('}'))
            return true;
        for (;;) {
            std::string name, content;
            skipSpace();
            // After a comma the loop demands another name, which is what refuses {"a":1,}.
            if (!string(name))
                return false;
            skipSpace();
            if (!take(':'))
                return false;
            skipSpace();
            if (name == member_ && peek() == '"') {
                if (!string(content))
                    return false;
                found_.push_back(content);
            } else if (!value()) {
                return false;
            }
            skipSpace();
            if (take('}'))
                return true;
            if (!take(','))
                return false;
        }
    }

    bool array()
    {
        take('[');
        skipSpace();
        if (take(']'))
            return true;
        for (;;) {
            skipSpace();
            if (!value())
                return false;
            skipSpace();
            if (take(']'))
                return true;
            if (!take(','))
                return false;
        }
    }

    bool digits()
    {
        const std::size_t start = at_;
        while (more() && peek() >= '0' && peek() <= '9')
            ++at_;
        return at_ > start;
    }

    bool number()
    {
        take('-');
        if (take('0')) {
            // A zero must stand alone before any fraction or exponent: 0.5 passes, 01 does not.
            if (peek() >= '0' && peek() <= '9')
                return false;
        } else if (!digits()) {
            return false;
        }
        if (take('.') && !digits())
            return false;
        if (take('e') || take('E')) {
            // At most one sign is taken, so 1e+-2 fails in digits().
            if (!take('+'))
                take('-');
            return digits();
        }
        return true;
    }

    static int hexValue(char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    // Decoded code point of \uXXXX, the backslash and 'u' already taken.
    std::optional<std::uint32_t> hex4()
    {
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            // at_ moves on even over a bad digit, which is harmless because the failure ends the
            // read.
            const int digit = more() ? hexValue(text_[at_++]) : -1;
            if (digit < 0)
                return std::nullopt;
            value = value << 4 | static_cast<std::uint32_t>(digit);
        }
        return value;
    }

    // Expects a code point up to 0x10FFFF that is no surrogate, as string() ensures. For example
    // 0x20AC takes the three-byte branch and becomes E2 82 AC.
    static void appendUtf8(std::string& out, std::uint32_t cp)
    {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | cp >> 6);
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | cp >> 12);
            out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | cp >> 18);
            out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
            out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }

    // Length of a valid UTF-8 sequence of two or more bytes at the reader.
    std::size_t utf8Length() const
    {
        const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text_[at_ + i]); };
        const unsigned char lead = byte(0);
        std::size_t length = 0;
        // Only the second byte's range depends on the lead. The narrowed bounds shut out overlong
        // forms (after E0 and F0), surrogates (after ED) and values above 0x10FFFF (after F4): ED
        // A0 80 fails because A0 is over 9F.
        unsigned char low = 0x80, high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF)
            length = 2;
        else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        }
        // The length test must come before byte(1), which would otherwise read past the end of the
        // text. Leads outside the three ranges keep length 0.
        if (length == 0 || text_.size() - at_ < length || byte(1) < low || byte(1) > high)
            return 0;
        for (std::size_t i = 2; i < length; ++i)
            if (byte(i) < 0x80 || byte(i) > 0xBF)
                return 0;
        return length;
    }

    // Appends to out without clearing it, so callers pass an empty string; after a failure it may
    // hold part of the text.
    bool string(std::string& out)
    {
        if (!take('"'))
            return false;
        while (more()) {
            // Unsigned, since with a signed char the bytes from 0x80 up would be negative and be
            // refused as control characters below.
            const auto c = static_cast<unsigned char>(text_[at_]);
            if (c == '"') {
                ++at_;
                return true;
            }
            if (c < 0x20)
                return false;
            if (c >= 0x80) {
                const std::size_t length = utf8Length();
                if (length == 0)
                    return false;
                out += text_.substr(at_, length);
                at_ += length;
                continue;
            }
            ++at_;
            if (c != '\\') {
                out += static_cast<char>(c);
                continue;
            }
            if (!more())
                return false;
            const char escape = text_[at_++];
            constexpr std::string_view simple = "\"\\/bfnrt";
            constexpr std::string_view meaning = "\"\\/\b\f\n\r\t";
            // The two tables run in parallel: 'n' is at index 5 in simple, and index 5 of meaning
            // is the line feed.
            if (const auto i = simple.find(escape); i != std::string_view::npos) {
                out += meaning[i];
            } else if (escape == 'u') {
                const auto unit = hex4();
                if (!unit)
                    return false;
                std::uint32_t cp = *unit;
                if (cp >= 0xD800 && cp <= 0xDBFF) {
                    if (!takeWord("\\u"))
                        return false;
                    const auto low = hex4();
                    if (!low || *low < 0xDC00 || *low > 0xDFFF)
                        return false;
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (*low - 0xDC00);
                } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
                    return false;
                }
                appendUtf8(out, cp);
            } else {
                return false;
            }
        }
        // The text ran out before the closing quote.
        return false;
    }

    // Views of the caller's text, enough because the reader lives only within stringsUnder and the
    // results are strings of their own.
    std::string_view text_;
    std::string_view member_;
    // Never goes past text_.size(), which keeps the substr calls from throwing.
    std::size_t at_ = 0;
    std::vector<std::string> found_;
};

} // namespace korvan::fuzz
