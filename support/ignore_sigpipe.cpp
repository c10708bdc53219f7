#include "support/ignore_sigpipe.h"

#include <signal.h>

void ignore_sigpipe()
{
    // signal() fails only for an invalid signal number, which SIGPIPE is not.
    (void)signal(SIGPIPE, SIG_IGN);
}
