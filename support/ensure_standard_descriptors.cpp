#include "support/ensure_standard_descriptors.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

namespace {

// Fills closed standard descriptors in ascending order. Each lower one is
// open by the time a higher one is filled, so the lowest free number that
// open() and dup() hand out is the closed descriptor itself.
class Filler {
public:
    void fill()
    {
        if (m_null >= 0) {
            int copy = dup(m_null);
            if (copy >= 0)
                return;
        }
        m_null = open("/dev/null", O_RDWR, 0);
        // Without /dev/null the process cannot be made safe to run, and the
        // launch must not go on. abort() ends it by SIGABRT, which cannot
        // be mistaken for the launcher's own failure status.
        if (m_null < 0)
            abort();
    }

private:
    int m_null = -1;
};

bool poll_standard_descriptors(pollfd (&entries)[3])
{
    for (int fd = 0; fd < 3; ++fd)
        entries[fd] = { fd, 0, 0 };
    for (;;) {
        if (poll(entries, 3, 0) >= 0)
            return true;
        switch (errno) {
        case EINTR:
            continue;
        case EAGAIN:
        case ENOMEM:
        case EINVAL:
            return false;
        default:
            // The descriptors cannot be examined at all; see Filler::fill.
            abort();
        }
    }
}

}

void ensure_standard_descriptors()
{
    Filler filler;
    pollfd entries[3];
    if (poll_standard_descriptors(entries)) {
        for (auto const& entry : entries) {
            if (entry.revents & POLLNVAL)
                filler.fill();
        }
        return;
    }
    // poll() itself could not be used: ask descriptor by descriptor. Only
    // EBADF means closed; any other failure leaves the descriptor alone.
    for (int fd = 0; fd < 3; ++fd) {
        if (fcntl(fd, F_GETFD) == -1 && errno == EBADF)
            filler.fill();
    }
}
