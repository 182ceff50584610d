// The project file set reader. The input is the members of one set separated
// by NUL bytes: the main file, the decoration file, then the ground line
// files 1, 2, ... (a member the input does not reach is a missing file).
// What was read is normalised, written back to memory and read again into
// the same project, so loading one set over another is exercised too; the
// written set must always load, and saving it again must give the same bytes.
#include <algorithm>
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

// The members of the input, each a text of its own that ends where the
// member ends (so that AddressSanitizer sees a read past a member's end:
// texts kept from input to input would hide it in their spare room).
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

// How far into the big tables an input can have written: a station's texts
// and numbers only once its line was read, and every station line starts
// with a text between quotes (item 1 is always a text item); a decoration
// text is read between quotes too; a ground point takes two numbers (each
// at least a digit and a separator). Counted from the input's bytes, not
// from what the reader did with them.
struct Reach {
    int stations = 0;  // columns 1.. of the station tables
    int elements = 0;  // columns 1.. of the decoration texts
    int points = 0;    // columns 1.. of the ground lines
};

// The number of double quotes in `bytes`, counted up to `enough`.
__attribute__((no_sanitize("coverage"))) int quotesIn(std::string_view bytes, int enough) {
    int n = 0;
    for (const char *p = bytes.data(), *end = p + bytes.size(); n < enough; ++p, ++n) {
        p = static_cast<const char*>(std::memchr(p, '"', static_cast<std::size_t>(end - p)));
        if (p == nullptr) break;
    }
    return n;
}

Reach reachOf(const ProjectFileContents& files) {
    Reach r;
    r.stations = quotesIn(files.mainFile, 2 * kMaxStations) / 2;
    r.elements = files.decorationFile ? quotesIn(*files.decorationFile, 2 * kMaxDecorationElements) / 2 : 0;
    std::size_t longest = 0;
    for (const auto& g : files.groundLines)
        if (g) longest = std::max(longest, g->size());
    r.points = static_cast<int>(std::min<std::size_t>(kMaxGroundPoints, longest / 4 + 1));
    return r;
}

// Empties every text and zeroes every number of columns 0..reach of each
// row of a big table, in place. Not instrumented for coverage: the harness's
// own bookkeeping, up to thousands of elements per input.
template <typename T, int R, int C>
__attribute__((no_sanitize("coverage"))) void emptyColumns(std::vector<T>& table, int reach) {
    const auto columns = static_cast<std::size_t>(std::min(reach, C)) + 1;
    for (std::size_t r = 0; r <= static_cast<std::size_t>(R); ++r) {
        T* row = table.data() + r * (C + 1);
        if constexpr (std::is_same_v<T, std::string>) {
            for (std::size_t c = 0; c < columns; ++c) row[c].clear();
        } else {
            static_assert(std::is_trivially_copyable_v<T>);
            std::memset(row, 0, columns * sizeof(T));
        }
    }
}

template <typename T, int R, int C>
void emptyColumns(Mat2<T, R, C>& m, int reach) {
    emptyColumns<T, R, C>(m.data, reach);
}

// Puts `p` back into the state of `fresh` (every big table empty or zero, as
// a fresh project has them) without copying its tables: the big tables are
// taken out, everything else is copied from `fresh`, and the tables go back
// emptied as far as the last input can have written them. An input never
// depends on the ones before it.
void startAgain(ProfileProject& p, const ProfileProject& freshWithoutTables, const Reach& last) {
    auto numeric = std::move(p.numericValues.data);
    auto texts = std::move(p.textValues.data);
    auto distances = std::move(p.groundDistance.data);
    auto heights = std::move(p.groundHeight.data);
    auto points = std::move(p.decorationPoints.data);
    auto decorationTexts = std::move(p.decorationTexts.data);
    p = freshWithoutTables;
    p.numericValues.data = std::move(numeric);
    p.textValues.data = std::move(texts);
    p.groundDistance.data = std::move(distances);
    p.groundHeight.data = std::move(heights);
    p.decorationPoints.data = std::move(points);
    p.decorationTexts.data = std::move(decorationTexts);
    emptyColumns(p.numericValues, last.stations);
    emptyColumns(p.textValues, last.stations);
    // Row 0 of the texts: the band captions and decoration formats.
    emptyColumns<std::string, 0, kMaxStations>(p.textValues.data,
                                               ProfileProject::decorationFormatIndex(kMaxDecorations));
    emptyColumns(p.groundDistance, last.points);
    emptyColumns(p.groundHeight, last.points);
    std::memset(p.decorationPoints.data.data(), 0, p.decorationPoints.data.size() * sizeof(float));
    emptyColumns(p.decorationTexts, last.elements);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view in(reinterpret_cast<const char*>(data), size);
    const ProjectFileContents files = splitMembers(in);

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
    static Reach last;
    startAgain(project, freshWithoutTables, last);
    last = reachOf(files);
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
    bool same = true;
    for (std::size_t i = 0; i < written.size(); ++i)
        same = same && again[i].extension == written[i].extension && again[i].contents == written[i].contents;
    if (same) return 0;
    // The first save may rightly differ from the second: a value finer than
    // its field is written rounded, and a 0 that rounding made is read back
    // as "the default" where the files give 0 that meaning (a band gap of
    // 0.0003, say). From the second save on the files must stay as they are.
    if (!readProjectContents(project, asContents(again), silent, message)) {
        std::fprintf(stderr, "the second save does not load again: %s\n", message.c_str());
        __builtin_trap();
    }
    normaliseAfterLoad(project);
    std::vector<ProjectFile> third;
    if (!projectFileSet(project, third, message) || third.size() != again.size()) __builtin_trap();
    for (std::size_t i = 0; i < again.size(); ++i) {
        if (third[i].extension != again[i].extension || third[i].contents != again[i].contents) {
            std::fprintf(stderr, "%s changes when saved again\n", again[i].extension.c_str());
            __builtin_trap();
        }
    }
    return 0;
}
