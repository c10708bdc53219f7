#pragma once

// Whether this run gained a user or group identity from the launcher's
// set-user-ID or set-group-ID bit. Such a launcher would run, with those
// privileges, whatever file named ormadex lies beside a hard link to it,
// and the caller chooses where that link lies. A program that needs
// privileges is made set-user-ID itself. IDs the caller had split before
// the exec are no such gain: they are handed on as they are.
bool is_set_id_run();
