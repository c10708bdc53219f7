#pragma once

// Until the hand-over, a write to a pipe without a reader fails with EPIPE
// instead of killing the launcher, so that a lost diagnostic is noticed.
void ignore_sigpipe();
