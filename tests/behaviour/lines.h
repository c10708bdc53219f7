#pragma once

// The launcher's texts on standard error, as case tables expect them.
// "{T}" is the target path as shown, "{tid}" the launcher's thread id.

#define OWN_PATH_LINE "rmdx: cannot resolve its own path\n"
#define HAND_OVER_LINE(description) "rmdx: cannot run {T}: " description "\n"
#define FAULT_REPORT(description)                                                                        \
    "\nrmdx: fault in the main thread (tid {tid}) at print_diagnostic (support/print_diagnostic.cpp):\n" \
    "failed printing to stderr: " description "\n"
