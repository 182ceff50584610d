// tavcsv: the station table and the ground lines of a project as CSV files
// for spreadsheets, and back into the project.
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "common/command_args.h"
#include "console/console.h"
#include "console/format_patterns.h"
#include "platform/console_backend.h"
#include "platform/files.h"
#include "platform/plain_console.h"
#include "platform/sjis.h"
#include "platform/user_dirs.h"
#include "project/csv_tables.h"
#include "project/data_files.h"
#include "project/file_set_state.h"
#include "project/locked_update.h"
#include "project/profile_project.h"

namespace {

// A Shift-JIS text as the terminal shows it.
std::string shown(const std::string& sjisText) {
    return tavik::localeUsesShiftJis() ? sjisText : tavik::toUtf8(sjisText);
}

void printUsage(std::FILE* to) {
    // Written here in UTF-8, shown in the locale's encoding.
    std::fputs(shown(tavik::sjis(
                 "usage: tavcsv export NAME[.td] [-o DIR] [--encoding utf-8|cp932]\n"
                 "       tavcsv import NAME[.td] FILE.csv [FILE.JGn.csv ...] [--dry-run]\n"
                 "                     [--encoding auto|utf-8|cp932] [--separator comma|semicolon|tab]\n"
                 "\n"
                 "export writes the station table of the project NAME as NAME.csv (a header\n"
                 "naming each item by its number and its band's caption, then one row per\n"
                 "station, numbers as the data grid shows them) and each ground line as\n"
                 "NAME.JG1.csv ... (header 距離,地盤高, one row per point), beside NAME.td\n"
                 "or into DIR; UTF-8 with a byte-order mark, or Shift-JIS with cp932.\n"
                 "\n"
                 "import replaces the station table (FILE.csv) and the ground lines given\n"
                 "(FILE.JGn.csv: ground line n) with the rows of the files and saves the\n"
                 "project; everything else in its files stays as it is. The encoding\n"
                 "(UTF-8 with or without a byte-order mark, or Shift-JIS) and the separator\n"
                 "are found from the file unless given. A file the project cannot hold is\n"
                 "refused with its line and column, and nothing is written. Nor is a\n"
                 "project open in tavik or in another import, or one whose files changed\n"
                 "while the import ran.\n"
                 "\n"
                 "  -o, --output DIR   export: write the CSV files into DIR\n"
                 "  --encoding E       utf-8 or cp932 (import also auto, the default)\n"
                 "  --separator S      import: comma, semicolon or tab\n"
                 "  -n, --dry-run      import: check and name every row and item that would\n"
                 "                     change (old and new value), write nothing\n"
                 "  --help             this text\n"
                 "\n"
                 "Exit status 0 when the files were written (or, with --dry-run, would be),\n"
                 "1 when not, 2 for bad arguments.\n")).c_str(),
               to);
}

int badArguments(const std::string& what, const char* arg = "") {
    std::fprintf(stderr, "tavcsv: %s%s\n", what.c_str(), arg);
    printUsage(stderr);
    return 2;
}

int failure(const std::string& sjisLine) {
    std::fprintf(stderr, "tavcsv: %s\n", shown(sjisLine).c_str());
    return 1;
}

void say(const std::string& sjisLine) { std::fprintf(stdout, "%s\n", shown(sjisLine).c_str()); }

// Arguments arrive in the locale's encoding; inside, texts are Shift-JIS.
bool toInternal(const char* arg, std::string& out) {
    if (tavik::localeUsesShiftJis()) {
        out = arg;
        return true;
    }
    tavik::TextConversion t = tavik::utf8ToSjis(arg);
    out = t.text;
    return t.ok;
}

std::string lower(std::string_view s) {
    std::string t(s);
    for (char& c : t)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return t;
}

std::string count(long n) {
    std::string s = tavik::generalNumber(static_cast<double>(n));
    return !s.empty() && s[0] == ' ' ? s.substr(1) : s;
}

// One line of a dry run: which row and item would change, from what to what.
std::string cellChangeLine(const tavik::CsvTableChange& table, const tavik::CsvCellChange& cell) {
    std::string row = table.groundLine == 0 ? "station " + count(cell.row) + " \"" + cell.station + "\""
                                            : "point " + count(cell.row);
    if (cell.item == 0) return row + (cell.row > table.rowsAfter ? ": removed" : ": added");
    std::string item = table.groundLine == 0 ? "item " + count(cell.item) : cell.item == 1 ? "distance" : "height";
    return row + ", " + item + ": " + cell.before + " -> " + cell.after;
}

bool isDirectory(const std::string& path) {
    struct stat st {};
    return ::stat(tavik::systemPath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

struct Options {
    std::string command;
    std::vector<std::string> files;  // internal (Shift-JIS) paths, the project first
    std::string outputDir;
    bool haveOutput = false;
    tavik::CsvEncoding encoding = tavik::CsvEncoding::Detect;
    bool haveEncoding = false;
    char separator = 0;
    bool dryRun = false;
};

bool encodingNamed(std::string_view name, tavik::CsvEncoding& e) {
    std::string n = lower(name);
    if (n == "auto") {
        e = tavik::CsvEncoding::Detect;
    } else if (n == "utf-8" || n == "utf8") {
        e = tavik::CsvEncoding::Utf8;
    } else if (n == "cp932" || n == "shift_jis" || n == "shift-jis" || n == "sjis" || n == "windows-31j") {
        e = tavik::CsvEncoding::Cp932;
    } else {
        return false;
    }
    return true;
}

bool separatorNamed(std::string_view name, char& s) {
    std::string n = lower(name);
    if (n == "," || n == "comma") {
        s = ',';
    } else if (n == ";" || n == "semicolon") {
        s = ';';
    } else if (n == "tab" || n == "\t") {
        s = '\t';
    } else {
        return false;
    }
    return true;
}

int exportTables(const Options& o) {
    if (o.files.empty()) return badArguments("export takes one project: none given");
    if (o.files.size() > 1) return badArguments("more than one project: ", shown(o.files[1]).c_str());
    if (o.separator != 0 || o.dryRun) return badArguments("--separator and --dry-run are for import only");
    if (o.encoding == tavik::CsvEncoding::Detect && o.haveEncoding)
        return badArguments("export writes utf-8 or cp932, not auto");
    tavik::ProfileProject p;
    std::string message;
    if (!tavik::loadProjectQuietly(p, o.files[0], message)) return failure(message);

    std::string dir = p.dataDirectory;
    if (o.haveOutput) {
        dir = o.outputDir;
        if (!isDirectory(dir)) return failure(tavik::nativePath(dir) + ": no such directory");
        if (dir.back() != '/' && dir.back() != '\\') dir += '/';
    }
    tavik::CsvEncoding encoding = o.haveEncoding ? o.encoding : tavik::CsvEncoding::Utf8;
    std::vector<tavik::CsvFile> files;
    std::vector<std::string> warnings;
    if (!tavik::exportCsvTables(p, p.currentFileName, encoding, files, warnings, message)) return failure(message);
    for (const std::string& w : warnings) std::fprintf(stderr, "tavcsv: %s\n", shown(w).c_str());
    // The tables are made from the project again whenever they are needed:
    // replaced whole, without waiting for the disk.
    tavik::AtomicFileSet set;
    set.flushFirst = false;
    std::vector<std::string> written;
    for (tavik::CsvFile& f : files) {
        written.push_back(tavik::absolutePath(tavik::pathForWriting(dir + f.name)));
        set.add(dir + f.name, std::move(f.bytes));
    }
    std::string error;
    if (!set.commit(error)) return failure(error);
    for (const std::string& path : written) say("wrote " + path);
    return 0;
}

int importTables(const Options& o) {
    if (o.files.size() < 2) return badArguments("import takes a project and at least one CSV file");
    if (o.haveOutput) return badArguments("-o is for export only");
    std::vector<tavik::CsvInput> inputs;
    bool stationTable = false;
    bool groundLine[15] = {};
    for (std::size_t k = 1; k < o.files.size(); ++k) {
        tavik::CsvInput in;
        in.name = o.files[k];
        in.groundLine = tavik::groundLineOfCsvName(tavik::namePart(in.name));
        if (in.groundLine == 0) {
            if (stationTable)
                return badArguments("more than one station table (a ground line file is named NAME.JGn.csv): ",
                                    shown(in.name).c_str());
            stationTable = true;
        } else {
            if (groundLine[in.groundLine])
                return badArguments("two files for one ground line: ", shown(in.name).c_str());
            groundLine[in.groundLine] = true;
        }
        inputs.push_back(std::move(in));
    }

    // The project is locked before it is loaded and stays locked until it is
    // saved (a dry run only reads it).
    tavik::ProjectUpdate update;
    tavik::ProfileProject& p = update.project;
    std::string message;
    if (o.dryRun) {
        if (!tavik::loadProjectQuietly(p, o.files[0], message)) return failure(message);
    } else if (tavik::beginProjectUpdate(update, o.files[0], message) != tavik::UpdateResult::Done) {
        return failure(message);
    }
    for (tavik::CsvInput& in : inputs) {
        std::string found = tavik::findPathNoCase(in.name);
        if (found.empty() || !tavik::fileExistsNoCase(found)) return failure(in.name + ": no such file");
        std::string error;
        if (!tavik::readWholeFile(found, in.bytes, error)) return failure(error);
    }

    tavik::CsvReadOptions options;
    options.encoding = o.encoding;
    options.separator = o.separator;
    std::vector<tavik::CsvTableChange> changes;
    if (!tavik::importCsvTables(p, inputs, options, changes, message)) return failure(message);
    for (const tavik::CsvTableChange& c : changes) {
        std::string table = c.groundLine == 0 ? "station table, " + count(c.rowsAfter) + " rows"
                                              : "ground line " + count(c.groundLine) + ", " + count(c.rowsAfter) +
                                                    " points";
        say(c.name + ": " + table + " (" + count(c.rowsBefore) + " before): " + count(c.added) + " added, " +
            count(c.changed) + " changed, " + count(c.removed) + " removed");
        if (o.dryRun)
            for (const tavik::CsvCellChange& cell : c.cells) say("  " + cellChangeLine(c, cell));
    }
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
            } else if ((r = tavik::optionValue(argc, argv, i, "--encoding", v)) != 0) {
                if (r < 0) return badArguments("missing encoding after ", argv[i]);
                if (!encodingNamed(v, o.encoding)) return badArguments("unknown encoding ", v.c_str());
                o.haveEncoding = true;
            } else if ((r = tavik::optionValue(argc, argv, i, "--separator", v)) != 0) {
                if (r < 0) return badArguments("missing separator after ", argv[i]);
                if (!separatorNamed(v, o.separator)) return badArguments("unknown separator ", v.c_str());
            } else if ((r = tavik::optionValue(argc, argv, i, "-o", v)) != 0 ||
                       (r = tavik::optionValue(argc, argv, i, "--output", v)) != 0) {
                if (r < 0) return badArguments("missing directory after ", argv[i]);
                if (!toInternal(v.c_str(), o.outputDir) || o.outputDir.empty())
                    return badArguments("bad directory name: ", v.c_str());
                o.haveOutput = true;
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
    return o.command == "export" ? exportTables(o) : importTables(o);
}
