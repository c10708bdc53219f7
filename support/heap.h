#pragma once

#include <stddef.h>

// Memory for the few blocks that outgrow their inline bytes: a link text,
// a line or an argument vector longer than an ordinary run has. Each block
// is its own anonymous mapping, which keeps a general-purpose allocator
// out of the binary that every run maps. Failure ends the process
// (out_of_memory); these never return null.
void* heap_allocate(size_t size);
void heap_release(void* block);
