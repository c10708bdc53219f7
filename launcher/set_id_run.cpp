#include "launcher/set_id_run.h"

#include <sys/auxv.h>
#include <sys/stat.h>

namespace {

// The IDs the kernel gave this image at its exec, from the auxiliary
// vector: reading them costs no system call.
struct ExecIds {
    unsigned long uid = getauxval(AT_UID);
    unsigned long euid = getauxval(AT_EUID);
    unsigned long gid = getauxval(AT_GID);
    unsigned long egid = getauxval(AT_EGID);
};

}

bool is_set_id_run()
{
    // AT_SECURE is read from the auxiliary vector, which costs no system
    // call: an ordinary run asks the kernel nothing more. It is set for
    // file capabilities and security-module transitions too; those leave
    // the IDs equal and keep working, since a plain exec hands the target
    // none of the launcher's capabilities.
    if (getauxval(AT_SECURE) == 0)
        return false;
    ExecIds ids;
    if (ids.uid == ids.euid && ids.gid == ids.egid)
        return false;

    // Split IDs alone prove nothing: a caller that had them split already
    // (a set-user-ID helper, a daemon after seteuid) chose this launcher's
    // path and gains nothing by it. Only the launcher file's own bit makes
    // the run privileged. The file asked is the one the kernel opened for
    // this exec: /proc/self/exe is no path looked up again but a link to
    // that open file, so a rename or a new file under the launcher's name
    // since the exec changes nothing. A file that cannot be asked counts
    // as set-ID, and the run is refused.
    struct stat image;
    if (stat("/proc/self/exe", &image) != 0)
        return true;
    bool user_bit = (image.st_mode & S_ISUID) && image.st_uid == ids.euid && ids.uid != ids.euid;
    // The kernel honours set-group-ID only beside the group's execute bit
    // (without it the bit marks mandatory locking).
    bool group_bit = (image.st_mode & S_ISGID) && (image.st_mode & S_IXGRP) && image.st_gid == ids.egid
        && ids.gid != ids.egid;
    return user_bit || group_bit;
}
