// The own path and the target beside it: /proc/self/exe decides, with
// symbolic links resolved; odd bytes in directory names reach the exec
// unchanged; a launcher that is its own target stops after one round.
#include "tests/behaviour/case.h"
#include "tests/behaviour/lines.h"

namespace {

char const* const two[] = { "a b", "", nullptr };

Case const cases[] = {
    { .name = "run by its absolute path", .lanes = every_lane, .args = two },
    { .name = "run by a relative path: the target path is still absolute", .via = Via::relative_path, .args = two },
    { .name = "through a symbolic link elsewhere: the real file's ormadex runs, not the decoy", .via = Via::symlink, .args = two },
    { .name = "launcher under another file name", .launcher = "launch-it" },
    { .name = "directory name with blanks", .lanes = every_lane, .dir = " dir with  blanks " },
    { .name = "directory name of ill-formed UTF-8", .lanes = every_lane, .dir = "bad\xff\xc0\xe0\x80name" },
    { .name = "directory name holding a line feed", .dir = "line\nfeed" },
    { .name = "link text past the first buffer (600 bytes)", .deep = 600 },
    { .name = "link text of 4000 bytes", .deep = 4000, .via = Via::relative_path },
    { .name = "link text of 4096 bytes or more cannot be read: own-path line", .deep = 4100, .via = Via::relative_path, .end = End::fails, .status = 1, .err = OWN_PATH_LINE },
    { .name = "launcher deleted before it runs: the ormadex where it was", .via = Via::deleted, .args = two },
    { .name = "launcher replaced by another file: the ormadex where it was", .via = Via::replaced },
    { .name = "target a #! script: runs through its interpreter", .target = Target::script, .args = two },

    // The self-exec guard.
    { .name = "rmdx installed as ormadex and run by that path: stops at once", .launcher = "ormadex", .target = Target::nothing, .end = End::fails, .status = 1, .err = HAND_OVER_LINE("it is this launcher itself") },
    { .name = "rmdx installed as ormadex, run as ./ormadex: one more round, then stops", .launcher = "ormadex", .target = Target::nothing, .via = Via::relative_path, .end = End::fails, .status = 1, .err = HAND_OVER_LINE("it is this launcher itself") },
    { .name = "ormadex a symbolic link to rmdx: one more round, then stops", .target = Target::launcher_symlink, .end = End::fails, .status = 1, .err = HAND_OVER_LINE("it is this launcher itself") },
    { .name = "ormadex a hard link to rmdx: one more round, then stops", .target = Target::launcher_hardlink, .end = End::fails, .status = 1, .err = HAND_OVER_LINE("it is this launcher itself") },
};

}

extern Group const paths_group = make_group("paths", cases);
