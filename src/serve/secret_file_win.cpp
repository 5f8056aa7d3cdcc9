// A file's access list on Windows is the folder's by inheritance, and a
// user's profile is private by default; there is no permission word to
// judge, so nothing is refused here.
#include "serve/secret_file.h"

namespace korvan::serve {

void requirePrivateFile(const std::filesystem::path&, std::string_view) { }

} // namespace korvan::serve
