#pragma once

#include "launcher/argument_list.h"
#include "support/bytes.h"

// What the kernel receives for an exec: the program string and a pointer
// array. Only the program string and entry 0 (a second copy of the
// program path) are the vector's own bytes; every other entry is the
// argument string the process received, so an argument's bytes are
// copied once, by the kernel, however long they are. The pointer array
// is the received vector's own, with entry 0 pointed at the copy: it
// already holds each argument's pointer in its place and ends in a null,
// and it lies on pages the kernel has written, so a list of any length
// costs no memory and no page of its own.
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
    // The two copies of an ordinary program path; a longer one gets a
    // mapping of its own.
    static constexpr size_t inline_capacity = 512;

    char* m_block = m_inline;
    char* m_program = nullptr;
    char** m_pointers = nullptr;
    char* m_replaced_entry = nullptr;
    bool m_contains_nul = false;
    // For a process started with no argument vector at all (argc 0): entry
    // 0 and the null.
    char* m_own_pointers[2] = {};
    char m_inline[inline_capacity];
};
