#include "bench/harness/argument_set.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/utsname.h>

namespace {

constexpr size_t kibibyte = 1024;

void* allocate(size_t size)
{
    void* block = calloc(1, size);
    if (block == nullptr)
        abort();
    return block;
}

}

// One argument may hold at most 128 KiB; all of them together must stay
// under a quarter of the stack limit, 2 MiB by default. 100,000 entries
// of 4 bytes (with the zero) plus their pointers take 1.2 MB.
ArgumentSet const argument_sets[argument_set_count] = {
    { "0 arguments", 0, 0, 100 },
    { "1,000 arguments", 1000, 3, 50 },
    { "100,000 arguments", 100000, 3, 5 },
    { "8 arguments of 100 KiB", 8, 100 * kibibyte, 20 },
};

ArgumentVector build_arguments(ArgumentSet const& set, size_t prefix, size_t end_in_page)
{
    ArgumentVector vector;
    vector.prefix = prefix;
    vector.entries = static_cast<char**>(allocate((prefix + set.count + 1) * sizeof(char*)));
    size_t strings = set.count * (set.length + 1);
    vector.block = static_cast<char*>(allocate(strings + alias_page));
    size_t end = reinterpret_cast<uintptr_t>(vector.block) + strings;
    size_t shift = (end_in_page + alias_page - end % alias_page) % alias_page;
    char* at = vector.block + shift;
    for (size_t i = 0; i < set.count; ++i) {
        memset(at, 'a', set.length);
        vector.entries[prefix + i] = at;
        at += set.length + 1;
    }
    return vector;
}

void release_arguments(ArgumentVector& vector)
{
    free(vector.block);
    free(vector.entries);
    vector.entries = nullptr;
    vector.block = nullptr;
}

size_t argument_end_in_page(char const* program, char* const* environment)
{
    // The word is the kernel's: a 32-bit program on a 64-bit kernel gets
    // the 64-bit layout.
    utsname names;
    size_t word = uname(&names) == 0 && strstr(names.machine, "64") != nullptr ? 8 : 4;
    size_t used = word + strlen(program) + 1;
    for (char* const* entry = environment; *entry != nullptr; ++entry)
        used += strlen(*entry) + 1;
    return (alias_page - used % alias_page) % alias_page;
}
