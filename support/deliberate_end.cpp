#include "support/deliberate_end.h"
#include "support/write_to_stderr.h"

#include <signal.h>
#include <unistd.h>

void deliberate_end(ByteView line)
{
    // SIGPIPE may still be at its default here (start-up has not ignored it
    // yet, or the hand-over has restored it): a pipe without a reader must
    // not turn this end into a death by SIGPIPE. Whatever the write meets
    // (EBADF for a closed or read-only 2 among it) changes nothing.
    (void)signal(SIGPIPE, SIG_IGN);
    (void)write_to_stderr(line);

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
