#pragma once

// The argument vector the process received, read in place: entry 0, then
// the arguments to forward, each a zero-terminated string that the kernel
// wrote and nothing here ever changes, then the closing null. Valid until
// the exec.
class ArgumentList {
public:
    // Null for a process started with no vector at all (argc 0).
    static ArgumentList received(int argc, char** argv) { return ArgumentList(argc > 0 ? argv : nullptr); }

    // Its slots are those of a pointer array for the same arguments behind
    // another entry 0.
    char** received_vector() const { return m_vector; }

private:
    explicit ArgumentList(char** vector)
        : m_vector(vector)
    {
    }

    char** m_vector;
};
