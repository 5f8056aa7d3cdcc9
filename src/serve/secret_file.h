// Files that hold a secret (the token, a TLS key) are refused when others
// than their owner may read them, as ssh refuses such a key: the secret may
// already be known, and the refusal names the chmod that mends it.
#pragma once

#include <filesystem>
#include <string_view>

namespace korvan::serve {

// Throws std::runtime_error when group or others may read or write file;
// a file that cannot be looked at is left to the reading that follows.
void requirePrivateFile(const std::filesystem::path& file, std::string_view what);

} // namespace korvan::serve
