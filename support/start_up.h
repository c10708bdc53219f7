#pragma once

// Conditions the process (descriptors 0, 1 and 2 open, SIGPIPE ignored)
// and runs the launch sequence. Returns the exit status when the launch
// sequence returns; a successful hand-over never comes back.
int start_up(int argc, char** argv);

// Ends a launch sequence that cannot even write its diagnostic line. The
// fault report is already on standard error; the status says "worse than
// an ordinary failure".
[[noreturn]] void abandon_launch();
