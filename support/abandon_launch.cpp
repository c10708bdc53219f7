#include "support/abandon_launch.h"

#include <stdlib.h>

namespace {

constexpr int abandoned_launch_status = 101;

}

void abandon_launch()
{
    // exit(), not _exit(): the process ends the way a returning main() does.
    exit(abandoned_launch_status);
}
