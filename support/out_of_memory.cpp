#include "support/out_of_memory.h"

#include <stdlib.h>

void out_of_memory()
{
    // abort() ends the process by SIGABRT even when the parent left that
    // signal ignored, blocked or caught.
    abort();
}
