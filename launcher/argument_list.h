#pragma once

// The arguments to forward, read in place from the argument vector the
// process received: entries 1 onwards, each a zero-terminated string that
// the kernel wrote and nothing here ever changes, valid until the exec.
class ArgumentList {
public:
    // Every entry after the first; none for a vector of zero or one entries.
    static ArgumentList after_first(int argc, char** argv) { return ArgumentList(argc > 0 ? argv : nullptr); }

    // The received vector itself, entry 0 and the closing null included,
    // where there is one: its slots are those of a pointer array for the
    // same arguments behind another entry 0. Null for an empty vector.
    char** received_vector() const { return m_vector; }

private:
    explicit ArgumentList(char** vector)
        : m_vector(vector)
    {
    }

    char** m_vector;
};
