// rmdx: runs the ormadex that lies beside this file's real path, with the
// same arguments, in the same process.
#include "support/start_up.h"

int main(int argc, char** argv) { return start_up(argc, argv); }
