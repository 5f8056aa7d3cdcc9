// Writing an encoded picture to disk, for the PNG and ICO writers alike.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace korvan::pictures {

// Writes bytes to file, making its folder first; throws std::runtime_error
// when the file cannot be written whole.
void writeFileBytes(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes);

} // namespace korvan::pictures
