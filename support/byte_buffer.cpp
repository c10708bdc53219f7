#include "support/bytes.h"
#include "support/mapped_block.h"
#include "support/out_of_memory.h"

ByteBuffer::ByteBuffer(ByteBuffer&& other) { adopt(other); }

ByteBuffer::~ByteBuffer() { release(); }

void ByteBuffer::release()
{
    if (m_data != m_inline)
        unmap_block(m_data);
    m_data = m_inline;
    m_size = 0;
    m_capacity = inline_capacity;
}

void ByteBuffer::adopt(ByteBuffer& other)
{
    if (other.m_data == other.m_inline) {
        memcpy(m_inline, other.m_inline, other.m_size);
        m_data = m_inline;
        m_capacity = inline_capacity;
    } else {
        m_data = other.m_data;
        m_capacity = other.m_capacity;
    }
    m_size = other.m_size;
    other.m_data = other.m_inline;
    other.m_size = 0;
    other.m_capacity = inline_capacity;
}

void ByteBuffer::reserve(size_t capacity)
{
    if (capacity <= m_capacity)
        return;
    size_t grown = m_capacity * 2;
    if (grown < capacity)
        grown = capacity;
    char* bytes = static_cast<char*>(map_block(grown));
    memcpy(bytes, m_data, m_size);
    if (m_data != m_inline)
        unmap_block(m_data);
    m_data = bytes;
    m_capacity = grown;
}

void ByteBuffer::append(ByteView bytes)
{
    if (bytes.size > SIZE_MAX - m_size)
        out_of_memory();
    reserve(m_size + bytes.size);
    if (bytes.size != 0)
        memcpy(m_data + m_size, bytes.data, bytes.size);
    m_size += bytes.size;
}

char* ByteBuffer::zero_terminated()
{
    reserve(m_size + 1);
    m_data[m_size] = '\0';
    return m_data;
}
