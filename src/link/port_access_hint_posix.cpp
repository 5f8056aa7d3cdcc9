#include "link/port_access_hint.h"

#include <sys/stat.h>

#include <fstream>
#include <string_view>

namespace korvan::link {
namespace {

constexpr const char* UdevRulePath = "/usr/lib/udev/rules.d/60-korvan-switchdesk.rules";

// Read from the group file itself rather than through the name service:
// korvanctl is linked statically for a fast start, and a static program
// cannot load the name service's modules safely. The groups that own serial
// nodes are local ones.
std::string groupName(gid_t gid)
{
    std::ifstream groups("/etc/group");
    const std::string wanted = std::to_string(gid);
    for (std::string line; std::getline(groups, line);) {
        // name:password:gid:members
        const std::size_t nameEnd = line.find(':');
        const std::size_t gidBegin = line.find(':', nameEnd == std::string::npos ? nameEnd : nameEnd + 1);
        if (gidBegin == std::string::npos)
            continue;
        const std::size_t gidEnd = line.find(':', gidBegin + 1);
        if (std::string_view(line).substr(gidBegin + 1, gidEnd - gidBegin - 1) == wanted)
            return line.substr(0, nameEnd);
    }
    return wanted; // usermod takes a group number as well
}

// Joining the owning group helps only if the group may both read and write
// the node, and joining root's group is no advice to give.
std::string groupAdvice(const std::string& device, const std::string& shown)
{
    struct stat node { };
    if (::stat(device.c_str(), &node) != 0)
        return {};
    const std::string group = groupName(node.st_gid);
    if (node.st_gid == 0)
        return shown + " belongs to the group " + group + ", which an ordinary user should not join.\n";
    constexpr mode_t groupReadWrite = S_IRGRP | S_IWGRP;
    if ((node.st_mode & groupReadWrite) != groupReadWrite)
        return shown + " belongs to the group " + group + ", but that group may not read and write it either.\n";
    return shown + " may be used by members of the group " + group + ". To join it, run\n" + "    sudo usermod -aG "
        + group + " $USER\n" + "then log out and log in again: the membership takes effect only in a new session.\n";
}

} // namespace

std::string portAccessHint(const std::string& device, std::string_view shownDevice)
{
    return groupAdvice(device, std::string(shownDevice)) + "The package installs the udev rule " + UdevRulePath
        + ", which gives the logged-in user both the bridge adapter and the hub adapter without joining"
          " any group; if it is missing, reinstall the package and plug the adapter in again.\n";
}

} // namespace korvan::link
