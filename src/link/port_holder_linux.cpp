// Linux keeps every flock in /proc/locks, readable by all, as the holder's
// process number and the locked node's filesystem and inode; a lock on the
// port's node names its holder whoever it is. A program that holds the port
// by TIOCEXCL alone leaves no lock, so the processes whose descriptors this
// user may read are searched for one open on the same device. A command name
// is the program's to choose, so anything in it but printable ASCII is shown
// as '?'.
#include "link/port_holder.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>

namespace korvan::link {
namespace {

std::string commandOf(const std::string& pid)
{
    std::ifstream file("/proc/" + pid + "/comm");
    std::string command;
    std::getline(file, command);
    for (char& c : command) {
        if (c < 0x20 || c >= 0x7F)
            c = '?';
    }
    return command;
}

std::string named(const std::string& pid)
{
    const std::string command = commandOf(pid);
    return "process " + pid + (command.empty() ? "" : " (" + command + ")");
}

// "1: FLOCK  ADVISORY  WRITE 4242 00:05:87 0 EOF"; waiters carry "->" and hold nothing.
std::optional<std::string> lockHolder(const struct stat& node)
{
    char wanted[64];
    std::snprintf(wanted, sizeof wanted, "%02x:%02x:%llu", major(node.st_dev), minor(node.st_dev),
                  static_cast<unsigned long long>(node.st_ino));
    std::ifstream locks("/proc/locks");
    for (std::string line; std::getline(locks, line);) {
        std::istringstream fields(line);
        std::string number, kind, mode, access, pid, place;
        fields >> number >> kind;
        if (kind == "->")
            continue;
        fields >> mode >> access >> pid >> place;
        if (place == wanted)
            return pid;
    }
    return std::nullopt;
}

bool isPid(const char* name)
{
    if (*name == '\0')
        return false;
    for (; *name; ++name) {
        if (*name < '0' || *name > '9')
            return false;
    }
    return true;
}

bool hasOpen(const std::string& pid, dev_t device)
{
    const std::string folder = "/proc/" + pid + "/fd";
    DIR* fds = ::opendir(folder.c_str());
    if (!fds)
        return false;
    bool found = false;
    while (const dirent* entry = ::readdir(fds)) {
        struct stat target { };
        found = ::stat((folder + "/" + entry->d_name).c_str(), &target) == 0 && S_ISCHR(target.st_mode)
            && target.st_rdev == device;
        if (found)
            break;
    }
    ::closedir(fds);
    return found;
}

std::optional<std::string> openerOf(const struct stat& node)
{
    DIR* processes = ::opendir("/proc");
    if (!processes)
        return std::nullopt;
    const std::string self = std::to_string(::getpid());
    std::optional<std::string> opener;
    while (const dirent* entry = ::readdir(processes)) {
        if (isPid(entry->d_name) && self != entry->d_name && hasOpen(entry->d_name, node.st_rdev)) {
            opener = entry->d_name;
            break;
        }
    }
    ::closedir(processes);
    return opener;
}

} // namespace

std::string describePortHolder(const std::string& portName)
{
    struct stat node { };
    if (::stat(portName.c_str(), &node) != 0 || !S_ISCHR(node.st_mode))
        return {};
    if (const auto pid = lockHolder(node))
        return named(*pid);
    if (const auto pid = openerOf(node))
        return named(*pid);
    return {};
}

} // namespace korvan::link
