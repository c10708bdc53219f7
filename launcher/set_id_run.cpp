#include "launcher/set_id_run.h"

#include <sys/auxv.h>
#include <unistd.h>

bool is_set_id_run()
{
    // AT_SECURE is read from the auxiliary vector, which costs no system
    // call: an ordinary run asks the kernel nothing more. It is set for
    // file capabilities and security-module transitions too; those leave
    // the IDs equal and keep working, since a plain exec hands the target
    // none of the launcher's capabilities.
    if (getauxval(AT_SECURE) == 0)
        return false;
    return getuid() != geteuid() || getgid() != getegid();
}
