#pragma once

#include <stddef.h>

// Owned bytes, always followed by a zero byte so that they can go to a
// system call as they are. The driver builds without the C++ standard
// library; this and TextList are the only containers it needs. An
// all-zero Text is a valid empty one, which is what lets TextList grow its
// array with realloc.
class Text {
public:
    Text() = default;
    Text(char const* text) { add(text); }
    Text(char const* bytes, size_t size) { add(bytes, size); }
    Text(Text&& other);
    Text& operator=(Text&& other);
    // Copies are deep; chains like Text("a").add(b) hand back a reference
    // that is copied into the result.
    Text(Text const& other) { add(other.data(), other.m_size); }
    Text& operator=(Text const& other);
    ~Text();

    Text copy() const { return Text(data(), m_size); }
    char const* data() const { return m_data != nullptr ? m_data : ""; }
    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }

    Text& add(char const* bytes, size_t size);
    Text& add(char const* text);
    Text& add(Text const& text) { return add(text.data(), text.size()); }
    Text& add_char(char byte) { return add(&byte, 1); }
    Text& add_number(long value);

    bool operator==(Text const& other) const;
    bool starts_with(char const* prefix) const;

private:
    char* m_data = nullptr;
    size_t m_size = 0;
    size_t m_capacity = 0;
};

class TextList {
public:
    TextList() = default;
    TextList(TextList const&) = delete;
    TextList& operator=(TextList const&) = delete;
    ~TextList();

    void push(Text text);
    size_t count() const { return m_count; }
    Text const& operator[](size_t index) const { return m_items[index]; }

    // A null-terminated pointer array over the entries, as execve takes
    // it; valid until the list changes.
    char* const* pointers();

private:
    Text* m_items = nullptr;
    char** m_pointers = nullptr;
    size_t m_count = 0;
    size_t m_capacity = 0;
};

// Bytes shown so that a reader sees every one: printable ASCII as it is,
// "\n" and "\\" escaped, everything else as \xHH.
Text shown(Text const& bytes);

// Decodes lowercase hex pairs; false on anything else.
bool from_hex(char const* hex, size_t size, Text& out);

// Text from a printf-style format.
Text formatted(char const* format, ...) __attribute__((format(printf, 1, 2)));
