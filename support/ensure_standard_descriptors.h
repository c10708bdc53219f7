#pragma once

// On return descriptors 0, 1 and 2 are open: any that was closed now
// refers to /dev/null, so that no file the target opens later can land on
// a standard descriptor by accident.
void ensure_standard_descriptors();
