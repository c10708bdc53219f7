#include "launcher/exec_vector.h"
#include "support/heap.h"
#include "support/out_of_memory.h"

namespace {

// Sizes here come from strings and counts the process already holds, so
// an overflow means a corrupt count; it is treated like a failed
// allocation.
size_t add(size_t a, size_t b)
{
    if (b > SIZE_MAX - a)
        out_of_memory();
    return a + b;
}

char* copy_with_zero(char* at, ByteView bytes)
{
    if (bytes.size != 0)
        memcpy(at, bytes.data, bytes.size);
    at[bytes.size] = '\0';
    return at + bytes.size + 1;
}

bool holds_nul(ByteView bytes)
{
    for (size_t i = 0; i < bytes.size; ++i) {
        if (bytes.data[i] == '\0')
            return true;
    }
    return false;
}

}

ExecVector::ExecVector(ByteView program, ArgumentList const& arguments)
{
    // Layout: pointer array (entries + null), program string, entry 0.
    size_t entry_count = add(arguments.count(), 1);
    if (add(entry_count, 1) > SIZE_MAX / sizeof(char*))
        out_of_memory();
    size_t pointer_bytes = add(entry_count, 1) * sizeof(char*);
    size_t string_bytes = add(add(program.size, 1), add(program.size, 1));
    size_t total = add(pointer_bytes, string_bytes);
    // Only the program path can hold a zero byte: an argument is read up
    // to its terminating one, so a scan of it could find nothing.
    m_contains_nul = holds_nul(program);

    m_block = m_inline;
    if (total > inline_capacity)
        m_block = static_cast<char*>(heap_allocate(total));

    m_pointers = reinterpret_cast<char**>(m_block);
    char* at = m_block + pointer_bytes;
    m_program = at;
    at = copy_with_zero(at, program);
    m_pointers[0] = at;
    copy_with_zero(at, program);
    for (size_t i = 0; i < arguments.count(); ++i)
        m_pointers[i + 1] = arguments.entry(i);
    m_pointers[entry_count] = nullptr;
}

ExecVector::~ExecVector()
{
    if (m_block != m_inline)
        heap_release(m_block);
}
