/*
 * Loads the token from a file and checks request headers against it. fromFile trims the first line
 * and hands it to the constructor, which throws unless it gets at least MinimumTokenLength
 * characters, all visible ASCII. admits then strips the scheme from a header value and compares
 * the rest with the stored token.
 */
#include "serve/access_token.h"

#include "core/ascii_case.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>

namespace korvan::serve {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// Visible ASCII: what a Bearer token may hold and a header carries unchanged.
bool isTokenCharacter(char c) { return c > ' ' && c < 0x7F; }

} // namespace

bool equalInConstantTime(std::string_view a, std::string_view b)
{
    // The length is no secret worth keeping; the characters are.
    if (a.size() != b.size())
        return false;
    // XOR gives 0 only for equal characters and OR keeps each difference, so the loop needs no
    // early exit; volatile makes every step a real read and write.
    volatile unsigned char difference = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        difference = difference | static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

AccessToken AccessToken::fromFile(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::string line;
    if (!in || !std::getline(in, line))
        throw std::runtime_error("cannot read the token file " + file.string());
    // A file with CRLF line ends leaves '\r' at the end of the line, which the trimming removes.
    return AccessToken(std::string(trimmed(line)));
}

AccessToken::AccessToken(std::string token)
    : token_(std::move(token))
{
    if (token_.size() < MinimumTokenLength)
        throw std::runtime_error("the token is shorter than " + std::to_string(MinimumTokenLength)
                                 + " characters; make one with e.g. 'head -c 24 /dev/urandom | base64'");
    if (!std::all_of(token_.begin(), token_.end(), isTokenCharacter))
        throw std::runtime_error("the token holds blanks or characters other than visible ASCII");
}

bool AccessToken::admits(std::string_view authorization) const
{
    constexpr std::string_view scheme = "Bearer ";
    // Without this check the substr(scheme.size()) below would throw on a value shorter than 7
    // characters.
    if (authorization.size() < scheme.size())
        return false;
    // The scheme's name is case-insensitive in HTTP.
    const bool bearer = core::equalIgnoringCase(scheme, authorization.substr(0, scheme.size()));
    return bearer && equalInConstantTime(trimmed(authorization.substr(scheme.size())), token_);
}

} // namespace korvan::serve
