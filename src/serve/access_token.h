// The token that lets a client use the API when the service listens beyond
// this computer.
//
// The token is read once, from a file only its owner should read; it is never
// printed, logged or put in a URL. A request carries it as
// "Authorization: Bearer TOKEN", and it is compared in time that does not
// depend on where the first difference lies, so timing the answers tells an
// attacker nothing about its characters.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace korvan::serve {

// Short tokens can be guessed over the network.
inline constexpr std::size_t MinimumTokenLength = 16;

class AccessToken {
public:
    // The file's first line, blanks around it removed. Throws
    // std::runtime_error naming the file when it cannot be read, or when the
    // token is shorter than MinimumTokenLength or holds a character a header
    // value cannot carry.
    static AccessToken fromFile(const std::filesystem::path& file);
    explicit AccessToken(std::string token);

    // Whether an Authorization header value presents this token.
    [[nodiscard]] bool admits(std::string_view authorization) const;

private:
    std::string token_;
};

// Equal texts, compared over their whole length whatever they hold.
[[nodiscard]] bool equalInConstantTime(std::string_view a, std::string_view b);

} // namespace korvan::serve
