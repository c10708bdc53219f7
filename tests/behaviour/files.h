#pragma once

#include "tests/behaviour/text.h"

#include <sys/types.h>

// File-system helpers for laying out cases. They work relative to
// directory descriptors, so that paths longer than the kernel takes in
// one piece can still be built and removed.

// Copies `source` to `name` in `directory` with `mode`; false on failure.
bool copy_file(char const* source, int directory, char const* name, mode_t mode);
// Sets a security.capability attribute on `name` that gives an effective
// capability at exec: a non-root caller then runs it in secure-execution
// mode (AT_SECURE) with unchanged user and group IDs. Needs root.
bool give_file_capabilities(int directory, char const* name);
bool write_file(int directory, char const* name, Text const& content, mode_t mode);
bool read_file(char const* path, Text& content);
// Removes `name` in `directory` and everything below it.
void remove_tree(int directory, char const* name);
