// The turn as a lock file: flock() on a file named after the adapter in the
// system's folder for device locks (/run/lock, else the temporary folder).
// The folder is writable by everyone, so the file is opened without
// following links and only when it is a regular file, and created
// exclusively when missing; it is never written, so read access is all that
// the other users of the adapter need. The kernel drops a flock with its
// last descriptor, so a crashed holder leaves no stale turn.
#include "lib/adapter_turn.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace korvan::lib {

namespace {

class LockFile final : public SystemTurn {
public:
    explicit LockFile(int descriptor)
        : descriptor_(descriptor)
    {
    }
    ~LockFile() override { ::close(descriptor_); }
    LockFile(const LockFile&) = delete;
    LockFile& operator=(const LockFile&) = delete;

private:
    int descriptor_;
};

std::filesystem::path lockFolder()
{
    if (::access("/run/lock", W_OK | X_OK) == 0)
        return "/run/lock";
    std::error_code ignored;
    const auto temporary = std::filesystem::temp_directory_path(ignored);
    return temporary.empty() ? std::filesystem::path("/tmp") : temporary;
}

int openLockFile(const std::filesystem::path& path)
{
    constexpr int Flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    for (int attempt = 0; attempt < 3; ++attempt) {
        int descriptor = ::open(path.c_str(), Flags);
        if (descriptor < 0 && errno == ENOENT)
            descriptor = ::open(path.c_str(), Flags | O_CREAT | O_EXCL, 0644);
        if (descriptor < 0 && errno == EEXIST)
            continue; // another process created it between the two opens
        if (descriptor < 0)
            return -1;
        struct stat status { };
        if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
            ::close(descriptor);
            return -1;
        }
        return descriptor;
    }
    return -1;
}

} // namespace

std::string devicePortName(const std::string& port)
{
    char resolved[PATH_MAX];
    if (::realpath(port.c_str(), resolved))
        return resolved;
    return port;
}

std::unique_ptr<SystemTurn> takeSystemTurn(const std::string& identity, std::chrono::milliseconds patience)
{
    const int descriptor = openLockFile(lockFolder() / ("korvan-" + lockName(identity) + ".lock"));
    if (descriptor < 0)
        return std::make_unique<SystemTurn>(); // no lock to be had: no turn to wait for
    auto held = std::make_unique<LockFile>(descriptor);
    // flock() has no time-out: polled, briefly at first, so a turn handed
    // over between two quick holders is taken at once.
    const auto deadline = std::chrono::steady_clock::now() + patience;
    auto pause = std::chrono::microseconds(200);
    while (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR)
            return std::make_unique<SystemTurn>();
        if (std::chrono::steady_clock::now() >= deadline)
            return nullptr;
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::microseconds(5000));
    }
    return held;
}

} // namespace korvan::lib
