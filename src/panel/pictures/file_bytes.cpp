/*
 * Replaces a file's contents with the given bytes, reporting stream failures by exception.
 */
#include "panel/pictures/file_bytes.h"

#include <fstream>
#include <stdexcept>

namespace korvan::pictures {

void writeFileBytes(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes)
{
    if (file.has_parent_path())
        std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so a failure in that last write is caught below.
    out.close();
    if (!out)
        throw std::runtime_error("cannot write " + file.string());
}

} // namespace korvan::pictures
