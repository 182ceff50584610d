// The project's file set: NAME.td, NAME.JG1..NAME.JGE (one per ground line)
// and NAME.JK (decorations) in the data directory.
#pragma once

#include <string>

namespace tavik {

struct Console;
struct ProfileProject;

// Replaces the project content from the file set named currentFileName in
// dataDirectory and echoes the name and the station lines on the console.
// Does nothing (and succeeds) when currentFileName is empty. On a bad file
// set returns false with a one-line message (Shift-JIS) naming the file and
// line; the project is then exactly as it was. The caller runs
// normaliseAfterLoad afterwards.
bool loadProject(ProfileProject& project, Console& console, std::string& message);

// Writes the file set for currentFileName into dataDirectory, all files
// replaced together only when every one is complete. Does nothing (and
// succeeds) when currentFileName is empty. On failure returns false with a
// one-line message and the previous files are untouched.
bool saveProject(const ProfileProject& project, std::string& message);

}  // namespace tavik
