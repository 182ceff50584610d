// The project file set reader. The input is the members of one set separated
// by NUL bytes: the main file, the decoration file, then the ground line
// files 1, 2, ... (a member the input does not reach is a missing file).
// What was read is normalised, written back to memory and read again into
// the same project, so loading one set over another is exercised too; the
// written set must always load, and saving it again must not change it.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "platform/headless_console.h"
#include "project/data_files.h"
#include "project/profile_project.h"

using namespace tavik;

namespace {

ProjectFileContents splitMembers(std::string_view in) {
    ProjectFileContents files;
    files.name = "fuzz/set";
    std::vector<std::string_view> parts;
    for (;;) {
        std::size_t nul = in.find('\0');
        parts.push_back(in.substr(0, nul));
        if (nul == std::string_view::npos) break;
        in.remove_prefix(nul + 1);
    }
    files.mainFile = std::string(parts[0]);
    if (parts.size() > 1) files.decorationFile = std::string(parts[1]);
    for (std::size_t g = 1; g < files.groundLines.size() && g + 1 < parts.size(); ++g)
        files.groundLines[g] = std::string(parts[g + 1]);
    return files;
}

ProjectFileContents asContents(const std::vector<ProjectFile>& written) {
    ProjectFileContents files;
    files.name = "fuzz/again";
    for (const ProjectFile& f : written) {
        if (f.extension == ".td") {
            files.mainFile = f.contents;
        } else if (f.extension == ".JK") {
            files.decorationFile = f.contents;
        } else {
            for (int g = 1; g <= 14; ++g)
                if (f.extension == groundLineExtension(g)) files.groundLines[static_cast<std::size_t>(g)] = f.contents;
        }
    }
    return files;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view in(reinterpret_cast<const char*>(data), size);
    ProjectFileContents files = splitMembers(in);

    // One project and one scratch copy for every run, each run starting
    // from the same fresh project: making a whole project (every table at
    // full capacity) for each input would cost more than reading it.
    static const ProfileProject fresh = [] {
        ProfileProject p;
        resetForStartup(p);
        return p;
    }();
    static ProfileProject project, scratch;
    HeadlessConsole backend;
    Console console(backend);
    project = fresh;
    std::string message;
    if (!loadProjectContents(project, files, console, message, scratch)) {
        // A refused set is reported, never silently.
        if (message.empty()) __builtin_trap();
        return 0;
    }
    normaliseAfterLoad(project);

    std::vector<ProjectFile> written;
    if (!projectFileSet(project, written, message)) return 0;
    if (written.empty() || written.front().extension != ".td") __builtin_trap();
    // What the writer produced must open again: a save that cannot be read
    // back would lose the user's work.
    ProjectFileContents again = asContents(written);
    if (!loadProjectContents(project, again, console, message, scratch)) {
        std::fprintf(stderr, "the saved set does not load again: %s\n", message.c_str());
        __builtin_trap();
    }
    normaliseAfterLoad(project);

    // From then on the files stay as they are: loading our own save and
    // saving it again gives the same bytes.
    std::vector<ProjectFile> second;
    if (!projectFileSet(project, second, message)) __builtin_trap();
    if (!loadProjectContents(project, asContents(second), console, message, scratch)) __builtin_trap();
    normaliseAfterLoad(project);
    std::vector<ProjectFile> third;
    if (!projectFileSet(project, third, message) || third.size() != second.size()) __builtin_trap();
    for (std::size_t i = 0; i < second.size(); ++i) {
        if (third[i].extension != second[i].extension || third[i].contents != second[i].contents) {
            std::fprintf(stderr, "%s changes when saved again\n", second[i].extension.c_str());
            __builtin_trap();
        }
    }
    return 0;
}
