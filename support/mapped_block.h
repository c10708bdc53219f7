#pragma once

#include <stddef.h>

// Memory for the few byte strings that outgrow their inline bytes: a link
// text or a line longer than an ordinary run has. Each block is an
// anonymous mapping of its own, which keeps a general-purpose allocator
// out of the binary that every run maps. Failure ends the process
// (out_of_memory); map_block never returns null, and unmap_block takes
// only what map_block returned.
void* map_block(size_t size);
void unmap_block(void* block);
