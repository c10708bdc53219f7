// Renders byte strings through display_path for the differential check:
// each record on stdin is a 4-byte big-endian length and that many bytes,
// and the rendered text goes to stdout framed the same way.
#include "support/display_path.h"

#include <stdint.h>
#include <stdio.h>
#include <vector>

namespace {

bool read_exactly(void* into, size_t size) { return fread(into, 1, size, stdin) == size; }

void write_length(uint32_t length)
{
    unsigned char frame[4] = { static_cast<unsigned char>(length >> 24), static_cast<unsigned char>(length >> 16),
        static_cast<unsigned char>(length >> 8), static_cast<unsigned char>(length) };
    fwrite(frame, 1, sizeof frame, stdout);
}

}

int main()
{
    std::vector<char> bytes;
    for (;;) {
        unsigned char frame[4];
        if (!read_exactly(frame, sizeof frame))
            break;
        uint32_t length = uint32_t(frame[0]) << 24 | uint32_t(frame[1]) << 16 | uint32_t(frame[2]) << 8 | frame[3];
        bytes.resize(length);
        if (length != 0 && !read_exactly(bytes.data(), length)) {
            fprintf(stderr, "display_path_filter: input cut short\n");
            return 2;
        }
        ByteBuffer text;
        display_path(text, { bytes.data(), bytes.size() });
        write_length(static_cast<uint32_t>(text.size()));
        fwrite(text.data(), 1, text.size(), stdout);
    }
    return fflush(stdout) == 0 && !ferror(stdout) && feof(stdin) ? 0 : 2;
}
