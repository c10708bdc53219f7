#include "launcher/exec_vector.h"

namespace {

// A loop rather than memchr(), which would bring some 200 bytes of the C
// library into the binary for a scan of a path.
bool holds_nul(ByteView bytes)
{
    for (size_t i = 0; i < bytes.size; ++i) {
        if (bytes.data[i] == '\0')
            return true;
    }
    return false;
}

}

ExecVector::ExecVector(NativePath& program, ArgumentList const& arguments)
{
    // Only the program path can hold a zero byte: an argument is read up
    // to its terminating one, so a scan of it could find nothing.
    m_contains_nul = holds_nul(program.view());
    char* path = program.zero_terminated();

    // The received vector ends in its null already, and so does the
    // vector's own pair for a process that received none.
    m_pointers = arguments.received_vector();
    if (m_pointers == nullptr)
        m_pointers = m_own_pointers;
    m_replaced_entry = m_pointers[0];
    m_pointers[0] = path;
}

ExecVector::~ExecVector()
{
    // The received vector gets its own entry 0 back: nothing may be left
    // pointing into bytes that go with the program path.
    m_pointers[0] = m_replaced_entry;
}
