#pragma once

#include "launcher/argument_list.h"
#include "support/bytes.h"

// What the kernel receives for an exec: the program string and a pointer
// array. Only the program string and entry 0 (a second copy of the
// program path) are the vector's own bytes; every other entry points at
// the argument string the process received, so an argument's bytes are
// copied once, by the kernel, however long they are. The pointer array
// and the two copies sit in one block, inside the object for an ordinary
// argument list and in a mapping of its own for a large one.
class ExecVector {
public:
    ExecVector(ByteView program, ArgumentList const& arguments);
    ExecVector(ExecVector const&) = delete;
    ExecVector& operator=(ExecVector const&) = delete;
    ~ExecVector();

    // A zero byte inside the program path cannot be handed to the kernel;
    // such a vector is never executed. (The arguments end at their first
    // zero byte by construction.)
    bool contains_nul() const { return m_contains_nul; }
    char const* program() const { return m_program; }
    char* const* entries() const { return m_pointers; }

private:
    // Room for some two thousand entries: a mapping of its own costs a
    // run more than the pages of stack that hold them.
    static constexpr size_t inline_capacity = 16384;

    // First, at the low end of the object: the stack grows down, so the
    // end of these bytes and the members after them lie next to the
    // frames already in use, and a short vector touches no fresh page.
    alignas(char*) char m_inline[inline_capacity];
    char* m_block = nullptr;
    char* m_program = nullptr;
    char** m_pointers = nullptr;
    bool m_contains_nul = false;
    bool m_mapped = false;
};
