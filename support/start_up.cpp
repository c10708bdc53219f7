#include "support/start_up.h"
#include "launcher/launch.h"
#include "support/ensure_standard_descriptors.h"
#include "support/ignore_sigpipe.h"

int start_up(int argc, char** argv)
{
    ensure_standard_descriptors();
    ignore_sigpipe();
    return launch(argc, argv);
}
