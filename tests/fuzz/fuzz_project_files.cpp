// The project file set reader. The input is the members of one set separated
// by NUL bytes: the main file, the decoration file, then the ground line
// files 1, 2, ... (a member the input does not reach is a missing file).
// What was read is normalised, written back to memory and read again into
// the same project, so loading one set over another is exercised too; the
// written set must always load, and saving it again must give the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "console/console.h"
#include "platform/console_backend.h"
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

// The console of a batch run: the station lines are echoed as the program
// echoes them, only the cursor is followed and nothing is kept.
struct QuietConsole : ConsoleBackend {
    std::string readKey(bool) override { return "\x1b"; }
    bool keepsScreen() const override { return false; }
};

// The console of a tool that shows nothing: the loader does not make the
// echo at all. The set read back is the one just written from the same
// values and patterns, so its echo would only repeat the first one.
struct SilentConsole : QuietConsole {
    bool discardsText() const override { return true; }
};

// Empties every text and zeroes every number of a big table in place (its
// storage is kept for the next input). Not instrumented for coverage: this is
// the harness's own bookkeeping, thousands of elements per input.
template <typename T>
__attribute__((no_sanitize("coverage"))) void emptyAll(std::vector<T>& table) {
    if constexpr (std::is_same_v<T, std::string>) {
        for (std::string& v : table) v.clear();
    } else {
        static_assert(std::is_trivially_copyable_v<T>);
        std::memset(table.data(), 0, table.size() * sizeof(T));
    }
}

// Puts `p` back into the state of `fresh` (every big table empty or zero, as
// a fresh project has them) without copying its tables: the big tables are
// taken out, everything else is copied from `fresh`, and the tables go back
// emptied. An input never depends on the ones before it.
void startAgain(ProfileProject& p, const ProfileProject& freshWithoutTables) {
    auto numeric = std::move(p.numericValues.data);
    auto texts = std::move(p.textValues.data);
    auto distances = std::move(p.groundDistance.data);
    auto heights = std::move(p.groundHeight.data);
    auto points = std::move(p.decorationPoints.data);
    auto decorationTexts = std::move(p.decorationTexts.data);
    p = freshWithoutTables;
    emptyAll(numeric);
    emptyAll(texts);
    emptyAll(distances);
    emptyAll(heights);
    emptyAll(points);
    emptyAll(decorationTexts);
    p.numericValues.data = std::move(numeric);
    p.textValues.data = std::move(texts);
    p.groundDistance.data = std::move(distances);
    p.groundHeight.data = std::move(heights);
    p.decorationPoints.data = std::move(points);
    p.decorationTexts.data = std::move(decorationTexts);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view in(reinterpret_cast<const char*>(data), size);
    ProjectFileContents files = splitMembers(in);

    // One project for every run, put back into the fresh state in place:
    // making or copying a whole project (every table at full capacity, some
    // 6,000 texts) for each input would cost far more than reading it. The
    // sets are read straight into it (readProjectContents): the copy that
    // keeps a refused set from changing the project is of no use here.
    static ProfileProject project = [] {
        ProfileProject p;
        resetForStartup(p);
        return p;
    }();
    static const ProfileProject freshWithoutTables = [] {
        ProfileProject p = project;
        p.numericValues.data.clear();
        p.textValues.data.clear();
        p.groundDistance.data.clear();
        p.groundHeight.data.clear();
        p.decorationPoints.data.clear();
        p.decorationTexts.data.clear();
        return p;
    }();
    startAgain(project, freshWithoutTables);
    // The console too: made once, its screen put back before each input.
    static QuietConsole backend;
    static Console console(backend);
    static const ScreenModel freshScreen = console.screen;
    console.screen = freshScreen;
    std::string message;
    if (!readProjectContents(project, files, console, message)) {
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
    static SilentConsole silentBackend;
    static Console silent(silentBackend);
    silent.screen = freshScreen;
    if (!readProjectContents(project, asContents(written), silent, message)) {
        std::fprintf(stderr, "the saved set does not load again: %s\n", message.c_str());
        __builtin_trap();
    }
    normaliseAfterLoad(project);

    // And it stays as it is: saving what our own save loaded gives the same
    // bytes again (whatever the first load normalised was written by the
    // first save already).
    std::vector<ProjectFile> again;
    if (!projectFileSet(project, again, message) || again.size() != written.size()) {
        std::fprintf(stderr, "the saved set loaded again does not save the same members\n");
        __builtin_trap();
    }
    for (std::size_t i = 0; i < written.size(); ++i) {
        if (again[i].extension != written[i].extension || again[i].contents != written[i].contents) {
            std::fprintf(stderr, "%s changes when saved again\n", written[i].extension.c_str());
            __builtin_trap();
        }
    }
    return 0;
}
