// The project's file set: NAME.td, NAME.JG1..NAME.JGE (one per ground line)
// and NAME.JK (decorations) in the data directory.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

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

// loadProject for a caller that shows nothing (a tool, a template being
// read): the echo is not made at all.
bool loadProjectWithoutEcho(ProfileProject& project, std::string& message);

// Before the set `name` of `dataDirectory` is read: a save of it that was
// stopped part way (killed, hung up, power lost) is finished or undone from
// its journal, and the stale temporary files of its members are removed.
// False with a one-line message when a journal is there but cannot be
// carried out; loadProject does this itself.
bool finishStoppedProjectSave(const std::string& dataDirectory, const std::string& name, std::string& message);

// Writes the file set for currentFileName into dataDirectory, all files
// replaced together only when every one is complete. Does nothing (and
// succeeds) when currentFileName is empty. On failure returns false with a
// one-line message and the previous files are untouched. The set is replaced
// all or nothing through a journal, even when the process is stopped part
// way (the next load or save finishes it).
bool saveProject(const ProfileProject& project, std::string& message);
// The same with a check run while the save holds its directory's turn,
// before anything is written (AtomicFileSet::beforeWriting): when it
// returns false the save is refused with its `refusal` as the whole message.
bool saveProject(const ProfileProject& project, std::string& message,
                 const std::function<bool(std::string& refusal)>& beforeWriting);

// The contents of a file set already in memory, for reading without the file
// system. groundLines[g] is the file of ground line g (1..14); a member that
// is absent counts as a missing file. `name` stands for the set in messages
// (directory + base name, without extension).
struct ProjectFileContents {
    std::string name;
    std::string mainFile;
    std::array<std::optional<std::string>, 15> groundLines;
    std::optional<std::string> decorationFile;
};

// loadProject on contents in memory: the same clearing, reading, echo and
// fix-ups, the same messages; currentFileName is left as it is.
bool loadProjectContents(ProfileProject& project, const ProjectFileContents& files, Console& console,
                         std::string& message);
// The same with the caller's scratch project for the copy that is read into
// (what it holds before and after does not matter): a caller loading many
// sets saves making a whole project each time.
bool loadProjectContents(ProfileProject& project, const ProjectFileContents& files, Console& console,
                         std::string& message, ProfileProject& scratch);

// The same reading straight into `project`, without the copy that keeps a
// refused set from changing it: on false the project is left part read, and
// the caller throws it away or starts it again. For callers that read very
// many sets into one scratch project (the fuzzing of the reader).
bool readProjectContents(ProfileProject& project, const ProjectFileContents& files, Console& console,
                         std::string& message);

// One member of the file set as saveProject writes it: the extension
// (".td", ".JG1" .. ".JGE", ".JK") and the bytes.
struct ProjectFile {
    std::string extension;
    std::string contents;
};

// The members saveProject writes for the project, in writing order. Returns
// false with a message when the project holds something the format cannot
// carry (a double quote inside a text).
bool projectFileSet(const ProfileProject& project, std::vector<ProjectFile>& files, std::string& message);

// The extension of ground line g: ".JG" + g in upper-case hexadecimal.
std::string groundLineExtension(int groundLine);

}  // namespace tavik
