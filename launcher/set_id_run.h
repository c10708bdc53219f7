#pragma once

#include <sys/auxv.h>
#include <unistd.h>

// Whether this run gained a user or group identity from the launcher's
// set-user-ID or set-group-ID bit. Such a launcher would run, with those
// privileges, whatever file named ormadex lies beside a hard link to it,
// and the caller chooses where that link lies. A program that needs
// privileges is made set-user-ID itself.
//
// AT_SECURE is read from the auxiliary vector, which costs no system call:
// an ordinary run asks the kernel nothing more. It is set for file
// capabilities and security-module transitions too; those leave the IDs
// equal and keep working, since a plain exec hands the target none of the
// launcher's capabilities.
//
// Kept inline: its only caller is the launch sequence.
inline bool is_set_id_run()
{
    if (getauxval(AT_SECURE) == 0)
        return false;
    return getuid() != geteuid() || getgid() != getegid();
}
