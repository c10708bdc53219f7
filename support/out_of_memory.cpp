#include "support/out_of_memory.h"
#include "support/deliberate_end.h"

void out_of_memory()
{
    // A fixed line: saying it must not need memory of its own.
    deliberate_end("rmdx: out of memory\n");
}
