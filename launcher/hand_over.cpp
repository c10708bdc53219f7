#include "launcher/hand_over.h"
#include "launcher/exec_vector.h"

#include <errno.h>
#include <signal.h>
#include <unistd.h>

// Exactly one thing about the process changes on the way: SIGPIPE gets its
// default action back. The launcher ignores it for its own sake, and an
// ignored disposition would survive the exec into the target. The mask,
// every other disposition, the descriptors and the environment pass on as
// they are.
//
// `environ` is handed to execve as it is, with no lock around it: no thread
// is ever started, so nothing can change it while the kernel copies it.

IoError hand_over(NativePath& program, ArgumentList const& arguments)
{
    ExecVector const vector(program, arguments);
    if (vector.contains_nul())
        return IoError::from_message("nul byte found in provided data");

    if (signal(SIGPIPE, SIG_DFL) == SIG_ERR)
        return IoError::from_errno(errno);

    // execve, not execvp: the path always holds a "/", and a file the
    // kernel cannot execute must fail with ENOEXEC, not go to a shell.
    execve(vector.program(), vector.entries(), environ);
    // SIGPIPE stays at its default: the target was attempted.
    return IoError::from_errno(errno);
}
