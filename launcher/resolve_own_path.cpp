#include "launcher/resolve_own_path.h"

#include <errno.h>
#include <unistd.h>

Result<NativePath> resolve_own_path()
{
    // The first read goes into the path's own inline bytes, so an ordinary
    // install path costs no allocation. readlink() says nothing of a cut:
    // a full buffer may be one, and the link is read again, from the start,
    // into a larger one. The kernel's own limit on link texts ends the loop.
    NativePath path;
    for (;;) {
        ssize_t const length = readlink("/proc/self/exe", path.data(), path.capacity());
        // Not retried, not even after EINTR: any failure is the one report.
        if (length < 0)
            return IoError::from_errno(errno);
        if (static_cast<size_t>(length) < path.capacity()) {
            path.set_size(static_cast<size_t>(length));
            return path;
        }
        path.reserve(path.capacity() * 2);
    }
}
