#pragma once

// Running out of memory is not one of the launcher's reported failures:
// there is no line for it and no status. The process ends by SIGABRT, on
// purpose and at once, rather than going on with a null pointer.
[[noreturn]] void out_of_memory();
