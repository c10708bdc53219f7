// Byte strings: a borrowed view and an owned buffer. Nothing here assumes
// text; a path or an argument is whatever bytes the kernel handed over.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <string.h>

struct ByteView {
    char const* data = nullptr;
    size_t size = 0;

    constexpr ByteView() = default;
    constexpr ByteView(char const* bytes, size_t length)
        : data(bytes)
        , size(length)
    {
    }
    template<size_t N>
    constexpr ByteView(char const (&literal)[N])
        : data(literal)
        , size(N - 1)
    {
    }

    static ByteView from_c_string(char const* s) { return { s, strlen(s) }; }

    bool operator==(ByteView other) const
    {
        return size == other.size && (size == 0 || memcmp(data, other.data, size) == 0);
    }
};

// Owned bytes. The first bytes live inside the object, so the short paths
// and lines of an ordinary run never touch the heap; only a longer string
// moves out to a mapping of its own (map_block).
class ByteBuffer {
public:
    static constexpr size_t inline_capacity = 256;

    ByteBuffer() = default;
    ByteBuffer(ByteBuffer const&) = delete;
    ByteBuffer& operator=(ByteBuffer const&) = delete;
    ByteBuffer(ByteBuffer&& other);
    ByteBuffer& operator=(ByteBuffer&&) = delete;
    ~ByteBuffer();

    char* data() { return m_data; }
    char const* data() const { return m_data; }
    size_t size() const { return m_size; }
    size_t capacity() const { return m_capacity; }
    ByteView view() const { return { m_data, m_size }; }

    // Capacity for at least `capacity` bytes; the content is kept.
    void reserve(size_t capacity);
    // Sets the size after bytes were written straight into data().
    void set_size(size_t size) { m_size = size; }
    // The bytes with a zero byte behind them, not counted in the size: the
    // form the kernel takes a file name in.
    char* zero_terminated();

    void append(ByteView bytes);
    void append(char byte) { append(ByteView { &byte, 1 }); }

private:
    void release();
    void adopt(ByteBuffer& other);

    char* m_data = m_inline;
    size_t m_size = 0;
    size_t m_capacity = inline_capacity;
    char m_inline[inline_capacity];
};
