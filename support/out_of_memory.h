#pragma once

// Running out of memory is not one of the launcher's reported failures:
// it has no status of its own. The process says so on standard error and
// ends by SIGABRT, on purpose and at once, rather than going on with a
// null pointer.
[[noreturn]] void out_of_memory();
