// tavxml: the profile of a project as LandXML 1.2 for civil design
// software, and a LandXML profile back into a project.
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "common/command_args.h"
#include "console/console.h"
#include "console/format_patterns.h"
#include "exchange/landxml.h"
#include "platform/console_backend.h"
#include "platform/plain_console.h"
#include "platform/files.h"
#include "platform/sjis.h"
#include "platform/user_dirs.h"
#include "project/data_files.h"
#include "project/file_set_state.h"
#include "project/locked_update.h"
#include "project/new_project.h"
#include "project/profile_project.h"
#include "platform/search_path.h"


namespace {

std::string shown(const std::string& sjisText) { return tavik::shownOnTerminal(sjisText); }

void printUsage(std::FILE* to) {
    std::fputs(shown(tavik::sjis(
                 "usage: tavxml export NAME[.td] [-o FILE.xml] [--alignment FILE.xml [--from ALIGNMENT]]\n"
                 "       tavxml import NAME[.td] FILE.xml [--alignment A] [--profile P]\n"
                 "                     [--interval METRES] [--dry-run]\n"
                 "       tavxml import --new NAME TEMPLATE FILE.xml [--interval METRES] ...\n"
                 "\n"
                 "export writes the profile of the project NAME as LandXML 1.2 (UTF-8, metres)\n"
                 "to NAME.xml beside NAME.td, or to FILE.xml: one Alignment named after the\n"
                 "project with its stations as CrossSect names at their chainages, every\n"
                 "ground line as a ProfSurf, the profile heights (item 5) and every plan line\n"
                 "as a ProfAlign of PVIs where the grade changes. The files hold no plan\n"
                 "geometry and none is made up; --alignment takes CoordGeom and the\n"
                 "coordinate system from an alignment of an existing LandXML file.\n"
                 "\n"
                 "import reads one alignment's profile from FILE.xml into the project NAME and\n"
                 "saves it: each ProfSurf becomes a ground line, each ProfAlign gives the plan\n"
                 "heights (FH1, FH2) or the profile heights at the project's stations, with\n"
                 "its vertical curves (ParaCurve, UnsymParaCurve, CircCurve). A project\n"
                 "without stations takes them from the CrossSect names, or every METRES\n"
                 "with --interval (No.0, No.1, ... and a plus station at each PVI).\n"
                 "With --new the project NAME is made from the template TEMPLATE (a name\n"
                 "among the templates, or a project's path) and must not exist yet.\n"
                 "A file the project cannot take is refused with its line and column, and\n"
                 "nothing is written.\n"
                 "\n"
                 "  -o, --output FILE    export: the file to write\n"
                 "  --alignment FILE     export: the LandXML file that lends its CoordGeom\n"
                 "  --from ALIGNMENT     export: which alignment of that file (default the first)\n"
                 "  --alignment A        import: the alignment to read (needed when there are several)\n"
                 "  --profile P          import: the Profile of the alignment to read\n"
                 "  --interval METRES    import: make the stations of a project that has none\n"
                 "  --new                import: make NAME from TEMPLATE, then import into it\n"
                 "  -n, --dry-run        import: check and tell what would change, write nothing\n"
                 "  --help               this text\n"
                 "\n"
                 "Exit status 0 when the file was written (or, with --dry-run, would be),\n"
                 "1 when not, 2 for bad arguments.\n")).c_str(),
               to);
}

int badArguments(const std::string& what, const char* arg = "") {
    return tavik::badArgumentsExit("tavxml", printUsage, what.c_str(), arg);
}

int failure(const std::string& sjisLine) { return tavik::failureExit("tavxml", sjisLine); }

void say(const std::string& sjisLine) { std::fprintf(stdout, "%s\n", shown(sjisLine).c_str()); }

bool toInternal(const char* arg, std::string& out) { return tavik::argumentToInternal(arg, out); }




struct Options {
    std::string command;
    std::vector<std::string> files;  // internal (Shift-JIS) paths, the project first
    std::string output;
    std::string alignment;      // export: a file; import: a name
    bool haveAlignment = false;
    std::string from;           // export: the alignment of that file (UTF-8)
    std::string profile;        // UTF-8
    double interval = 0;
    bool dryRun = false;
    bool makeNew = false;
};

std::string asUtf8(const std::string& internal) { return tavik::toUtf8(internal); }

// Date and time for the LandXML element: SOURCE_DATE_EPOCH (UTC) when set,
// for outputs that are made again byte for byte, else the local clock.
void stamp(std::string& date, std::string& time) {
    std::time_t now = std::time(nullptr);
    std::tm t{};
    const char* epoch = std::getenv("SOURCE_DATE_EPOCH");
    if (epoch && *epoch) {
        now = static_cast<std::time_t>(std::strtoll(epoch, nullptr, 10));
        gmtime_r(&now, &t);
    } else {
        localtime_r(&now, &t);
    }
    char d[32], h[32];
    std::strftime(d, sizeof d, "%Y-%m-%d", &t);
    std::strftime(h, sizeof h, "%H:%M:%S", &t);
    date = d;
    time = h;
}

int exportProfile(const Options& o) {
    if (o.files.empty()) return badArguments("export takes one project: none given");
    if (o.files.size() > 1) return badArguments("more than one project: ", shown(o.files[1]).c_str());
    if (o.dryRun || !o.profile.empty() || o.interval > 0 || o.makeNew)
        return badArguments("--dry-run, --profile, --interval and --new are for import only");
    tavik::ProfileProject p;
    std::string message;
    if (!tavik::loadProjectQuietly(p, o.files[0], message)) return failure(message);
    tavik::LandXmlExportOptions options;
    stamp(options.date, options.time);
    options.applicationVersion = TAVIK_VERSION;
    if (o.haveAlignment) {
        options.geometryPath = tavik::findPathNoCase(o.alignment);
        if (options.geometryPath.empty()) options.geometryPath = o.alignment;
        options.geometrySourceName = tavik::nativePath(o.alignment);
        options.geometryAlignment = o.from;
    } else if (!o.from.empty()) {
        return badArguments("--from names an alignment of the --alignment file");
    }
    std::string xml;
    std::vector<std::string> warnings;
    if (!tavik::exportLandXml(p, p.currentFileName, options, xml, warnings, message)) return failure(message);
    for (const std::string& w : warnings) std::fprintf(stderr, "tavxml: %s\n", shown(w).c_str());
    std::string target = o.output.empty() ? p.dataDirectory + p.currentFileName + ".xml" : o.output;
    std::string error;
    const std::string written = tavik::pathForWriting(target);
    // Made again whenever it is needed: no flush, and over a regular file only.
    if (!tavik::replaceRebuiltFile(written, xml, error)) return failure(error);
    say("wrote " + tavik::absolutePath(written));
    return 0;
}

// The project a --new import starts from: NAME made from TEMPLATE, not yet
// saved. False with the line to show.
bool newFromTemplate(const std::string& name, const std::string& templateName, tavik::ProfileProject& p,
                     std::string& message) {
    const std::string dir = tavik::directoryPart(name), base = tavik::namePart(name);
    std::string problem = tavik::newProjectNameProblem(base);
    if (!problem.empty()) {
        message = problem;
        return false;
    }
    std::vector<std::string> existing = tavik::existingProjectFiles(dir, base);
    if (!existing.empty()) {
        message = tavik::nativePath(dir + existing.front()) + ": the project exists already (--new makes a new one)";
        return false;
    }
    // The home directory's own templates first, as tavik --new finds them.
    std::string home = tavik::findOnSearchPath("WAKU.MEM");
    home = home.empty() ? std::string() : tavik::directoryPart(home);
    std::string mainFile;
    if (!tavik::findTemplate(templateName, home, dir, mainFile)) {
        message = templateName + ": no such template";
        return false;
    }
    tavik::resetForStartup(p);
    if (!tavik::makeProjectFromTemplate(p, mainFile, message)) return false;
    p.dataDirectory = dir;
    p.currentFileName = base;
    return true;
}

int importProfile(const Options& o) {
    if (o.files.size() != (o.makeNew ? 3u : 2u))
        return badArguments(o.makeNew ? "import --new takes a project name, a template and one LandXML file"
                                      : "import takes a project and one LandXML file");
    if (!o.output.empty() || !o.from.empty()) return badArguments("-o and --from are for export only");
    // The project is locked before it is loaded (or, for --new, before its
    // name is taken) and stays locked until it is saved; a dry run only reads.
    tavik::ProjectUpdate update;
    tavik::ProfileProject& p = update.project;
    std::string message;
    if (o.makeNew) {
        if (!newFromTemplate(o.files[0], o.files[1], p, message)) return failure(message);
        if (!o.dryRun && tavik::beginNewProjectUpdate(update, message) != tavik::UpdateResult::Done)
            return failure(message);
    } else if (o.dryRun) {
        if (!tavik::loadProjectQuietly(p, o.files[0], message)) return failure(message);
    } else if (tavik::beginProjectUpdate(update, o.files[0], message) != tavik::UpdateResult::Done) {
        return failure(message);
    }
    const std::string& file = o.files.back();
    std::string path = tavik::findPathNoCase(file);
    if (path.empty()) path = file;
    tavik::LandXmlReadOptions read;
    if (o.haveAlignment) read.alignment = asUtf8(o.alignment);
    read.profile = o.profile;
    tavik::LandXmlProfile profile;
    const std::string name = tavik::nativePath(file);
    if (!tavik::readLandXmlFile(path, name, read, profile, message)) return failure(message);
    tavik::LandXmlImportOptions options;
    options.interval = o.interval;
    std::vector<tavik::LandXmlChange> changes;
    if (!tavik::importLandXml(p, profile, options, changes, message)) return failure(message);
    for (const tavik::LandXmlChange& c : changes) say(name + ": " + c.line);
    if (o.dryRun) {
        say("dry run: nothing written");
        return 0;
    }
    if (tavik::finishProjectUpdate(update, message) != tavik::UpdateResult::Done) return failure(message);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        if (!optionsEnded && (a == "--help" || a == "-h")) {
            printUsage(stdout);
            return 0;
        }
        if (!optionsEnded && !a.empty() && a[0] == '-' && a != "-") {
            std::string v;
            int r = 0;
            if (a == "--") {
                optionsEnded = true;
            } else if (a == "-n" || a == "--dry-run") {
                o.dryRun = true;
            } else if (a == "--new") {
                o.makeNew = true;
            } else if ((r = tavik::optionValue(argc, argv, i, "-o", v)) != 0 ||
                       (r = tavik::optionValue(argc, argv, i, "--output", v)) != 0) {
                if (r < 0) return badArguments("missing file after ", argv[i]);
                if (!toInternal(v.c_str(), o.output) || tavik::namePart(o.output).empty())
                    return badArguments("bad file name: ", v.c_str());
            } else if ((r = tavik::optionValue(argc, argv, i, "--alignment", v)) != 0) {
                if (r < 0) return badArguments("missing value after ", argv[i]);
                if (!toInternal(v.c_str(), o.alignment) || o.alignment.empty())
                    return badArguments("bad alignment: ", v.c_str());
                o.haveAlignment = true;
            } else if ((r = tavik::optionValue(argc, argv, i, "--from", v)) != 0) {
                if (r < 0) return badArguments("missing alignment name after ", argv[i]);
                std::string internal;
                if (!toInternal(v.c_str(), internal)) return badArguments("bad alignment name: ", v.c_str());
                o.from = asUtf8(internal);
            } else if ((r = tavik::optionValue(argc, argv, i, "--profile", v)) != 0) {
                if (r < 0) return badArguments("missing profile name after ", argv[i]);
                std::string internal;
                if (!toInternal(v.c_str(), internal) || internal.empty())
                    return badArguments("bad profile name: ", v.c_str());
                o.profile = asUtf8(internal);
            } else if ((r = tavik::optionValue(argc, argv, i, "--interval", v)) != 0) {
                if (r < 0) return badArguments("missing metres after ", argv[i]);
                std::size_t used = 0;
                double m = tavik::numericPrefixValue(v, &used);
                if (used != v.size() || !(m > 0) || m > 100000) return badArguments("not an interval in metres: ", v.c_str());
                o.interval = m;
            } else {
                return badArguments("unknown option ", argv[i]);
            }
            continue;
        }
        if (o.command.empty()) {
            o.command = a;
            if (o.command != "export" && o.command != "import") return badArguments("unknown command ", argv[i]);
            continue;
        }
        std::string path;
        if (!toInternal(argv[i], path)) return badArguments("the file name has characters Shift-JIS cannot hold: ", argv[i]);
        if (path.empty() || tavik::namePart(path).empty()) return badArguments("not a file name: ", argv[i]);
        o.files.push_back(path);
    }
    if (o.command.empty()) return badArguments("no command given (export or import)");
    return o.command == "export" ? exportProfile(o) : importProfile(o);
}
