#pragma once

// Runs the ormadex beside this launcher's real file with every argument
// after the first. Returns only on failure, after one diagnostic line, and
// then always 1.
int launch(int argc, char** argv);
