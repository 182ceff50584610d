// The work settings file work.mem in the home directory:
//   line 1     data directory
//   line 2     work file name ("temp_fil.tmp" when empty or starting with a blank)
//   line 3     plotter device
//   lines 4-12 pen 1..9: a five-character label, then the preview colour
//   further lines are kept as they are when the file is rewritten.
#pragma once

#include <string>
#include <string_view>

#include "plot/work_settings.h"

namespace tavik {

// Finds the home directory (the one holding WAKU.MEM, in any case) and reads
// work.mem from it. On failure returns false with the message line to print
// (Shift-JIS); the program then ends. `lastHome`, when not empty, is looked
// at after the whole search along TAVIK/PATH found nothing (the installed
// program's per-user home).
bool readWorkSettings(WorkSettings& settings, std::string& message, std::string_view lastHome = {});

// The message of a search that found no WAKU.MEM anywhere.
std::string noHomeMessage();

// The home directory as a prefix, from what the search along TAVIK/PATH
// found: "" for the current directory, otherwise the directory with its "/".
std::string homeDirectoryOf(std::string_view foundFrameFile);

// The preview colour of a pen line: the number in the text after its first
// five bytes (0 when there is none), limited to the preview colours 0..15.
int penColourOfLine(std::string_view line);

// Reads work.mem again and writes it back with lines 1..3 replaced by the
// current data directory, work file name and plotter device; every other line
// stays as it was. The file is replaced atomically: on failure the old file is
// untouched and `message` says why.
bool rewriteWorkFile(const WorkSettings& settings, std::string& message);

}  // namespace tavik
