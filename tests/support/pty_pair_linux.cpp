/*
 * Opens a pseudo-terminal master, unlocks its slave and keeps the slave's path, leaving the slave
 * for others to open.
 */
#include "support/pty_pair.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace korvan::testing {

PtyPair::PtyPair()
    : master_(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC))
{
    if (master_ < 0)
        throw std::system_error(errno, std::generic_category(), "posix_openpt");
    char name[128];
    if (::grantpt(master_) != 0 || ::unlockpt(master_) != 0 || ::ptsname_r(master_, name, sizeof name) != 0) {
        // Saved first because close may change errno. The destructor does not run after a throwing
        // constructor, hence the close here.
        const int error = errno;
        ::close(master_);
        throw std::system_error(error, std::generic_category(), "pseudo-terminal slave");
    }
    slavePath_ = name;
}

PtyPair::~PtyPair() { ::close(master_); }

} // namespace korvan::testing
