// Whole files read and replaced: every file the program rewrites is written
// to a temporary file in the same directory and put in place only when
// complete.
#pragma once

#include <string>
#include <string_view>

namespace tavik {

// Reads a whole file. On failure returns false and a one-line reason.
bool readWholeFile(std::string_view path, std::string& contents, std::string& error);

// Writes `contents` to a temporary file beside `path` and renames it into
// place, flushed to the disk (the file's fsync before the rename, the
// directory's after it). On failure the old file is untouched, the temporary
// file removed and a one-line reason returned.
bool writeFileAtomically(std::string_view path, std::string_view contents, std::string& error);

// The same for a file the program rebuilds whenever it is needed (the preview
// image, a conversion): replaced whole just the same, but without waiting for
// the disk, and only where `path` is a regular file or nothing (anything else
// there is refused and left as it is).
bool replaceRebuiltFile(std::string_view path, std::string_view contents, std::string& error);

// A new, empty file beside `path` under a fresh temporary name (the kind
// the finishing of a stopped save removes), opened for writing: for a file
// written piece by piece and renamed into place when complete
// (moveIntoPlace). Returns the descriptor, or -1 with a reason.
int createTemporaryBeside(std::string_view path, std::string& temporary, std::string& error);

// Renames `from` over `to` (counted as a rename by the test hook).
bool moveIntoPlace(std::string_view from, std::string_view to, std::string& error);
// The same for a file the program rebuilds whenever it is needed (a plot
// file, the preview): not waiting for the disk, over a regular file only
// (see exchangeInto). With
// `keepOldAs`, the old file is kept under that name (when no file has it)
// instead of being removed, for claimSpareBeside.
bool moveRebuiltIntoPlace(std::string_view from, std::string_view to, std::string& error,
                          std::string_view keepOldAs = {});

// Removes the program's own temporary files of `path` (".NAME.tmpNNN",
// ".NAME.tmpNNN.old") that are older than `seconds`: what a run that was
// killed while writing the file left behind (a run still writing one is
// never that old).
void removeStaleTemporaries(std::string_view path, int seconds);

// How old a temporary file (or private directory) of the program must be to
// count as left behind by a run that was killed: no running plot leaves one
// untouched that long.
constexpr int kStaleTemporarySeconds = 600;

// A file kept by moveRebuiltIntoPlace, taken over under a fresh temporary
// name beside `path` (a rename: of two processes only one gets it) and
// opened for writing over its old bytes. -1 when there is none.
int claimSpareBeside(std::string_view path, std::string_view spare, std::string& temporary);

}  // namespace tavik
