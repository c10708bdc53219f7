#pragma once

// Ends a launch sequence that cannot even write its diagnostic line: the
// fault report is already on standard error, and the process exits with
// 101 instead of the launcher's ordinary failure status 1, so that a caller
// can tell "failed, and could not say so" from "failed".
[[noreturn]] void abandon_launch();
