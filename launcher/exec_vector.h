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
    // Some hundred entries. A larger block would push the frames of the
    // calls made while it lives onto a fresh page of stack, one page fault
    // more on every run; a long list gets a mapping of its own instead.
    static constexpr size_t inline_capacity = 1024;

    char* m_block = nullptr;
    char* m_program = nullptr;
    char** m_pointers = nullptr;
    bool m_contains_nul = false;
    alignas(char*) char m_inline[inline_capacity];
};
