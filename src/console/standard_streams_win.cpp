#include "console/standard_streams.h"

#include "console/console_text_win.h"

#include <streambuf>
#include <string>

namespace korvan::console {
namespace {

// Collects what one output operation writes and hands it to writeText when
// the stream is flushed, which unitbuf does after every operation. A UTF-8
// sequence cut off at the end waits for its rest, so a console never gets
// half a character.
class StandardBuffer final : public std::streambuf {
public:
    explicit StandardBuffer(DWORD standardHandle)
        : standardHandle_(standardHandle)
    {
    }
    ~StandardBuffer() override { writeText(GetStdHandle(standardHandle_), pending_); }

protected:
    int_type overflow(int_type c) override
    {
        if (!traits_type::eq_int_type(c, traits_type::eof()))
            pending_ += traits_type::to_char_type(c);
        return traits_type::not_eof(c);
    }

    std::streamsize xsputn(const char* text, std::streamsize count) override
    {
        pending_.append(text, static_cast<std::size_t>(count));
        return count;
    }

    int sync() override
    {
        const std::size_t whole = wholeCharacters(pending_);
        const bool written = writeText(GetStdHandle(standardHandle_), std::string_view(pending_).substr(0, whole));
        pending_.erase(0, whole);
        return written || whole == 0 ? 0 : -1;
    }

private:
    // The length of text up to an incomplete UTF-8 sequence at its very end.
    static std::size_t wholeCharacters(const std::string& text)
    {
        for (std::size_t back = 1; back <= 3 && back <= text.size(); ++back) {
            const auto byte = static_cast<unsigned char>(text[text.size() - back]);
            if ((byte & 0xC0) == 0x80)
                continue; // a continuation byte: look further back for the lead
            const std::size_t needed = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
            return needed > back ? text.size() - back : text.size();
        }
        return text.size();
    }

    DWORD standardHandle_;
    std::string pending_;
};

// unitbuf: each output operation is flushed as a whole.
std::ostream& unitBuffered(std::ostream& stream)
{
    stream.setf(std::ios_base::unitbuf);
    return stream;
}

} // namespace

std::ostream& standardOutput()
{
    static StandardBuffer buffer(STD_OUTPUT_HANDLE);
    static std::ostream stream(&buffer);
    static std::ostream& unit = unitBuffered(stream);
    return unit;
}

std::ostream& standardError()
{
    static StandardBuffer buffer(STD_ERROR_HANDLE);
    static std::ostream stream(&buffer);
    static std::ostream& unit = unitBuffered(stream);
    return unit;
}

} // namespace korvan::console
