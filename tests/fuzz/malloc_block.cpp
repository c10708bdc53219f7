// The fuzzers' blocks: the same contract as the launcher's, on malloc.
// Each launcher block is a whole anonymous mapping, whose page slack would hide
// an overrun from AddressSanitizer; a malloc block has red zones at its
// exact end, and a freed one stays poisoned for a while.
#include "support/mapped_block.h"
#include "support/out_of_memory.h"

#include <stdlib.h>

void* map_block(size_t size)
{
    void* block = malloc(size);
    if (block == nullptr)
        out_of_memory();
    return block;
}

void unmap_block(void* block) { free(block); }
