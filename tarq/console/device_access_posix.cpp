// A device's permissions against this user's: the owner, the group and the rest, as the kernel
// weighs them for the effective user (root passes them all).
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "device_access.h"

namespace tarq {

namespace {

// Stats the device, asks the kernel whether this user may both read and write it, and builds a
// message only when the answer is EACCES. The message names the owner, group and mode, then gives
// one of two pieces of advice, depending on whether joining the group would open the device. Ids
// with no database entry appear as numbers.
std::string GroupName(gid_t group) {
    if (const struct group* entry = getgrgid(group)) return entry->gr_name;
    return std::to_string(group);
}

std::string UserName(uid_t user) {
    if (const struct passwd* entry = getpwuid(user)) return entry->pw_name;
    return std::to_string(user);
}

// The effective group is tested by itself because getgroups need not include it in the
// supplementary list.
bool InGroup(gid_t group) {
    if (getegid() == group) return true;
    const int count = getgroups(0, nullptr);
    std::vector<gid_t> groups(count > 0 ? static_cast<std::size_t>(count) : 0);
    if (count > 0 && getgroups(count, groups.data()) == count)
        for (const gid_t member : groups)
            if (member == group) return true;
    return false;
}

// "crw-rw----", as ls shows it.
std::string Mode(mode_t mode) {
    std::string text = S_ISCHR(mode) ? "c" : S_ISDIR(mode) ? "d" : "-";
    const char letters[] = "rwx";
    // Bit 8 is the owner's read bit and picks letter 0, so mode 0660 gives rw-rw----.
    for (int bit = 8; bit >= 0; --bit) text += (mode & (1u << bit)) ? letters[(8 - bit) % 3] : '-';
    return text;
}

}  // namespace

std::string DeviceAccessProblem(const std::string& device) {
    struct stat status {};
    if (device.empty() || stat(device.c_str(), &status) != 0) return {};
    // AT_EACCESS weighs the effective ids, not the real ones; a failure other than EACCES gives no
    // text.
    if (faccessat(AT_FDCWD, device.c_str(), R_OK | W_OK, AT_EACCESS) == 0 || errno != EACCES) return {};
    const std::string group = GroupName(status.st_gid);
    const std::string owners = "owner " + UserName(status.st_uid) + ", group " + group + ", " + Mode(status.st_mode);
    // Both group bits must be set: with 0640, joining would still not allow writing.
    if (!InGroup(status.st_gid) && (status.st_mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP))
        return "Permission denied: " + device + " (" + owners + ") is open to the group " + group +
               ", which you are not in: join it (sudo usermod -aG " + group + " $USER), then log in again";
    return "Permission denied: " + device + " (" + owners + ") is not open to you: ask for a udev rule or " +
           "permissions that let your group read and write it";
}

}  // namespace tarq
