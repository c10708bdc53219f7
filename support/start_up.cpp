#include "support/start_up.h"
#include "launcher/launch.h"
#include "support/ensure_standard_descriptors.h"
#include "support/ignore_sigpipe.h"

#include <stdlib.h>

namespace {

// 1 is the launcher's own failure; 101 tells a caller that even the line
// saying so could not be written.
constexpr int abandoned_launch_status = 101;

}

int start_up(int argc, char** argv)
{
    ensure_standard_descriptors();
    ignore_sigpipe();
    return launch(argc, argv);
}

void abandon_launch()
{
    // exit(), not _exit(): the process ends the way a returning main() does.
    exit(abandoned_launch_status);
}
