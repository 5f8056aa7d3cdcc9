#include "port_access_hint.h"

#include <grp.h>
#include <sys/stat.h>

namespace korvan::link {
namespace {

constexpr const char* UdevRulePath = "/usr/lib/udev/rules.d/60-korvan-switchdesk.rules";

std::string groupName(gid_t gid)
{
    if (const group* entry = ::getgrgid(gid))
        return entry->gr_name;
    return std::to_string(gid); // usermod takes a group number as well
}

// Joining the owning group helps only if the group may both read and write
// the node, and joining root's group is no advice to give.
std::string groupAdvice(const std::string& device)
{
    struct stat node {};
    if (::stat(device.c_str(), &node) != 0)
        return {};
    const std::string group = groupName(node.st_gid);
    if (node.st_gid == 0)
        return device + " belongs to the group " + group + ", which an ordinary user should not join.\n";
    constexpr mode_t groupReadWrite = S_IRGRP | S_IWGRP;
    if ((node.st_mode & groupReadWrite) != groupReadWrite)
        return device + " belongs to the group " + group + ", but that group may not read and write it either.\n";
    return device + " may be used by members of the group " + group + ". To join it, run\n"
        + "    sudo usermod -aG " + group + " $USER\n"
        + "then log out and log in again: the membership takes effect only in a new session.\n";
}

} // namespace

std::string portAccessHint(const std::string& device)
{
    return groupAdvice(device) + "The package installs the udev rule " + UdevRulePath
        + ", which gives the logged-in user both the bridge adapter and the hub adapter without joining"
          " any group; if it is missing, reinstall the package and plug the adapter in again.\n";
}

} // namespace korvan::link
