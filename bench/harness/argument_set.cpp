#include "bench/harness/argument_set.h"

#include <stdlib.h>
#include <string.h>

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

ArgumentVector build_arguments(ArgumentSet const& set, size_t prefix)
{
    ArgumentVector vector;
    vector.prefix = prefix;
    vector.entries = static_cast<char**>(allocate((prefix + set.count + 1) * sizeof(char*)));
    // All entries share one text: only the kernel and the launcher copy it.
    vector.text = static_cast<char*>(allocate(set.length + 1));
    memset(vector.text, 'a', set.length);
    for (size_t i = 0; i < set.count; ++i)
        vector.entries[prefix + i] = vector.text;
    return vector;
}

void release_arguments(ArgumentVector& vector)
{
    free(vector.text);
    free(vector.entries);
    vector.entries = nullptr;
    vector.text = nullptr;
}
