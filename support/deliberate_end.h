#pragma once

#include "support/bytes.h"

#include <signal.h>
#include <unistd.h>

// Ends a process that must not go on (no /dev/null for a closed standard
// descriptor, no memory), after saying why in `line` when descriptor 2
// takes it. The end is death by SIGABRT: never the launcher's failure
// status 1 nor 101, so that no caller reads it as an ordinary failure.
//
// Kept inline: it is called from start-up and from the heap, and needs no
// file of object code of its own.
[[noreturn]] inline void deliberate_end(ByteView line)
{
    // SIGPIPE may still be at its default here (start-up has not ignored it
    // yet, or the hand-over has restored it): a pipe without a reader must
    // not turn this end into a death by SIGPIPE. One write, and whatever it
    // meets (EBADF for a closed or read-only 2 among it) changes nothing.
    (void)signal(SIGPIPE, SIG_IGN);
    (void)!write(STDERR_FILENO, line.data, line.size);

    // A parent may have left SIGABRT ignored or blocked; neither may keep
    // this end from happening.
    (void)signal(SIGABRT, SIG_DFL);
    sigset_t abort_only;
    sigemptyset(&abort_only);
    sigaddset(&abort_only, SIGABRT);
    sigprocmask(SIG_UNBLOCK, &abort_only, nullptr);
    (void)raise(SIGABRT);

    // Still here: the kernel drops a signal at its default action that the
    // first process of a PID namespace sends itself. 128 + SIGABRT is what
    // a shell reports for an abort, and what a container runtime expects.
    _exit(128 + SIGABRT);
}
