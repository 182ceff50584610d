// Files as the DOS-era program names them, on a Linux file system.
//
// - "\" is accepted as a directory separator beside "/".
// - A name is looked up case-insensitively in its directory when the exact
//   spelling is missing; an existing file is always rewritten under the
//   spelling found on disk, so no second copy appears.
// - Every file the program rewrites is written to a temporary file in the same
//   directory and renamed over the old one only when complete.
// - Paths are Shift-JIS like every text of the program; they are converted
//   to UTF-8 (the file system's encoding) only at the system calls, and
//   listed names are converted back.
// - Tests can make the n-th read, write or rename fail (a hook on the real
//   file operations, not a fake file system).
//
// The parts: file_names.h (names and paths), whole_file.h (whole-file
// reads and writes), file_set_commit.h (a set of files replaced together,
// with its journal), private_directory.h, file_hooks.h (test and fuzzing
// hooks).
#pragma once

#include "platform/file_hooks.h"
#include "platform/file_names.h"
#include "platform/file_set_commit.h"
#include "platform/private_directory.h"
#include "platform/whole_file.h"
