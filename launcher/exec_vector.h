#pragma once

#include "launcher/argument_list.h"
#include "support/native_path.h"

// What the kernel receives for an exec: the program string and a pointer
// array. The vector copies no bytes. The program string is the program
// path's own buffer, given a zero byte at its end, and it serves as entry
// 0 as well: the kernel copies the two strings apart. Every other entry is
// the argument string the process received, so an argument's bytes are
// copied once, by the kernel, however long they are. The pointer array is
// the received vector's own, with entry 0 pointed at the program path: it
// already holds each argument's pointer in its place and ends in a null,
// and it lies on pages the kernel has written, so a list of any length
// costs no memory and no page of its own.
class ExecVector {
public:
    ExecVector(NativePath& program, ArgumentList const& arguments);
    ExecVector(ExecVector const&) = delete;
    ExecVector& operator=(ExecVector const&) = delete;
    ~ExecVector();

    // A zero byte inside the program path cannot be handed to the kernel;
    // such a vector is never executed. (The arguments end at their first
    // zero byte by construction.)
    bool contains_nul() const { return m_contains_nul; }
    char const* program() const { return m_pointers[0]; }
    char* const* entries() const { return m_pointers; }

private:
    char** m_pointers = nullptr;
    char* m_replaced_entry = nullptr;
    bool m_contains_nul = false;
    // For a process started with no argument vector at all (argc 0): entry
    // 0 and the null.
    char* m_own_pointers[2] = {};
};
