#include "support/write_to_stderr.h"

#include <errno.h>
#include <unistd.h>

Result<size_t> write_to_stderr(ByteView bytes)
{
    size_t done = 0;
    while (done < bytes.size) {
        ssize_t const written = write(STDERR_FILENO, bytes.data + done, bytes.size - done);
        if (written > 0) {
            done += static_cast<size_t>(written);
            continue;
        }
        if (written == 0)
            return IoError::from_message("failed to write whole buffer");
        if (errno != EINTR)
            return IoError::from_errno(errno);
    }
    return done;
}
