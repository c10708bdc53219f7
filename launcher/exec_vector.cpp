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
    // Only the program path can hold a zero byte: an argument is read up
    // to its terminating one, so a scan of it could find nothing.
    m_contains_nul = holds_nul(program);

    size_t const string_bytes = add(add(program.size, 1), add(program.size, 1));
    if (string_bytes > inline_capacity)
        m_block = static_cast<char*>(heap_allocate(string_bytes));
    m_program = m_block;
    char* entry_0 = copy_with_zero(m_program, program);
    copy_with_zero(entry_0, program);

    // The received vector ends in its null already, and so does the
    // vector's own pair for a process that received none.
    m_pointers = arguments.received_vector();
    if (m_pointers == nullptr)
        m_pointers = m_own_pointers;
    m_replaced_entry = m_pointers[0];
    m_pointers[0] = entry_0;
}

ExecVector::~ExecVector()
{
    // The received vector gets its own entry 0 back: nothing may be left
    // pointing into bytes that go with this object.
    m_pointers[0] = m_replaced_entry;
    if (m_block != m_inline)
        heap_release(m_block);
}
