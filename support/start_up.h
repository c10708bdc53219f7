#pragma once

// Conditions the process (descriptors 0, 1 and 2 open, SIGPIPE ignored)
// and runs the launch sequence. Returns the exit status when the launch
// sequence returns; a successful hand-over never comes back, and a launch
// that cannot write its diagnostic ends through abandon_launch().
int start_up(int argc, char** argv);
