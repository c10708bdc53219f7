#pragma once

#include <stddef.h>

// The arguments to forward, read in place from the argument vector the
// process received: each entry is a zero-terminated string that the
// kernel wrote and nothing here ever changes, valid until the exec.
class ArgumentList {
public:
    // Every entry after the first; none for a vector of zero or one entries.
    static ArgumentList after_first(int argc, char** argv)
    {
        if (argc <= 0)
            return {};
        return { argv, static_cast<size_t>(argc - 1) };
    }

    size_t count() const { return m_count; }
    // The string itself, not a copy: the kernel can be handed it as it is.
    char* entry(size_t index) const { return m_vector[index + 1]; }

    // The received vector itself, entry 0 and the closing null included,
    // where there is one: its slots are those of a pointer array for the
    // same arguments behind another entry 0. Null for an empty vector.
    char** received_vector() const { return m_vector; }

private:
    ArgumentList() = default;
    ArgumentList(char** vector, size_t count)
        : m_vector(vector)
        , m_count(count)
    {
    }

    char** m_vector = nullptr;
    size_t m_count = 0;
};
