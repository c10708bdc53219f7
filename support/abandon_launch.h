#pragma once

// Ends a launch sequence that cannot even write its diagnostic line. A
// fault report has been tried on standard error first, and has usually
// failed as the line did: the exit status 101, not the launcher's ordinary
// failure status 1, is then what tells a caller "failed, and could not say
// so" from "failed".
[[noreturn]] void abandon_launch();
