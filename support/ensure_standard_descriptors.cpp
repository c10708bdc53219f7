#include "support/ensure_standard_descriptors.h"
#include "support/deliberate_end.h"
#include "support/failure_line.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

// Without /dev/null the process cannot be made safe to run, and the launch
// must not go on. Standard error may still be open and take the reason.
[[noreturn]] void no_dev_null(int error)
{
    deliberate_end(failure_line("open", "/dev/null", IoError::from_errno(error)).view());
}

// Fills closed standard descriptors in ascending order. Each lower one is
// open by the time a higher one is filled, so the lowest free number that
// open() and dup() hand out is the closed descriptor itself.
class Filler {
public:
    void fill()
    {
        if (m_null >= 0) {
            int const copy = dup(m_null);
            if (copy >= 0)
                return;
        }
        m_null = open("/dev/null", O_RDWR, 0);
        if (m_null < 0)
            no_dev_null(errno);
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
        // Whatever kept poll() from answering (a sandbox that refuses it
        // with EPERM or ENOSYS among it), fcntl() can still ask descriptor
        // by descriptor. Only an interruption is worth asking poll() again.
        if (errno != EINTR)
            return false;
    }
}

// Only EBADF means closed; any other failure leaves the descriptor alone.
bool is_closed(int fd) { return fcntl(fd, F_GETFD) == -1 && errno == EBADF; }

}

void ensure_standard_descriptors()
{
    Filler filler;
    pollfd entries[3];
    if (poll_standard_descriptors(entries)) {
        // POLLNVAL is also the answer for a descriptor that is open but
        // cannot be polled: one opened with O_PATH. Filling that one would
        // leave the /dev/null descriptor above 2, open into the target.
        // So each POLLNVAL is asked again; a run with all three open asks
        // nothing more.
        for (auto const& entry : entries) {
            if ((entry.revents & POLLNVAL) && is_closed(entry.fd))
                filler.fill();
        }
        return;
    }
    // poll() itself could not be used: ask descriptor by descriptor.
    for (int fd = 0; fd < 3; ++fd) {
        if (is_closed(fd))
            filler.fill();
    }
}
