#include "support/mapped_block.h"
#include "support/out_of_memory.h"

#include <stdint.h>
#include <sys/mman.h>

namespace {

// The mapping's length sits in front of the block, aligned for anything.
constexpr size_t header_size = 16;

}

void* map_block(size_t size)
{
    if (size > SIZE_MAX - header_size)
        out_of_memory();
    size_t const length = size + header_size;
    void* mapping = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED)
        out_of_memory();
    *static_cast<size_t*>(mapping) = length;
    return static_cast<char*>(mapping) + header_size;
}

void unmap_block(void* block)
{
    char* mapping = static_cast<char*>(block) - header_size;
    munmap(mapping, *reinterpret_cast<size_t*>(mapping));
}
