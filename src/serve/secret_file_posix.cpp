// The permission bits tell who may read a file.
#include "serve/secret_file.h"

#include <stdexcept>
#include <string>
#include <sys/stat.h>

namespace korvan::serve {

void requirePrivateFile(const std::filesystem::path& file, std::string_view what)
{
    struct stat status { };
    // stat follows symbolic links, so the mode judged is the target's.
    if (::stat(file.c_str(), &status) != 0)
        return;
    // Any bit for group or others counts, execute included: 0600 leaves nothing and passes, 0640
    // leaves 0040 and is refused.
    if ((status.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        throw std::runtime_error(std::string(what) + " " + file.string()
                                 + " may be read by other users; make it private with 'chmod 600 " + file.string()
                                 + "'");
}

} // namespace korvan::serve
