#include "shell/tavik_main.h"

#include <cstdio>
#include <exception>
#include <memory>
#include <vector>

#include "console/console.h"
#include "platform/file_lock.h"
#include "platform/user_dirs.h"
#include "platform/plain_console.h"
#include "platform/sjis.h"
#include "platform/terminal_console.h"
#include "plot/work_settings.h"
#include "project/profile_project.h"
#include "project/recovery_set.h"
#include "shell/command_line.h"
#include "shell/first_run.h"
#include "shell/main_menu.h"
#include "shell/new_project_screen.h"
#include "shell/shell_run.h"
#include "shell/shell_state.h"
#include "shell/startup_screen.h"
#include "shell/work_file.h"

namespace tavik {
namespace {

// The installed program's part of --help: the per-user home, --init and
// the exit status (the same as the man page tavik(1) says).
void printInstalledHelp() {
    std::printf(
        "\n"
        "Installed, tavik looks last in $XDG_CONFIG_HOME/tavik (~/.config/tavik).\n"
        "When no home is found, a full-screen run makes that one from the installed\n"
        "defaults (share/tavik/home beside bin/) and says so; other runs name\n"
        "tavik --init instead and end. The new work.mem leaves the data directory\n"
        "empty: data files are then taken from the current directory, as in a batch\n"
        "run.\n"
        "\n"
        "  --init [DIR]  make a home directory (default ~/.config/tavik) from the\n"
        "                defaults; existing files are never overwritten\n"
        "  --paper SIZE  with --init: waku.mem gets the frame of paper SIZE (A0, A1,\n"
        "                A2, A3 or A4, landscape) as a plotter with it reports it\n"
        "\n"
        "Exit status 0 when the run ended normally, 1 for a start-up failure (one\n"
        "line says which) or a failed batch run, 2 for bad arguments, 70 for an\n"
        "internal error.\n");
}

void printHelp() {
    std::printf("%s", tavikUsage());
    std::printf(
        "\n"
        "Drafting tool for longitudinal profiles of sewer and road lines.\n"
        "\n"
        "  tavik            full-screen: start-up settings, then the main menu\n"
        "  tavik NAME KEY   batch: load NAME.td from the current directory and plot\n"
        "                   it with plotting-menu KEY, then end (a NAME with blanks\n"
        "                   is given in quotes):\n"
        "                     F file NAME.hpl, J JWC, D DXF, H printer,\n"
        "                     Y plotter (its paper asked with OP;),\n"
        "                     P paper set-up: asks the plotter for its paper,\n"
        "                       then the preview only (fails without a plotter),\n"
        "                     V (or no KEY) the preview only:\n"
        "                       NAME.png, no plotter, no plot file\n"
        "                   any other KEY is refused (status 2)\n"
        "\n"
        "The home directory (waku.mem, work.mem, sorvak.ini) is the first directory\n"
        "holding WAKU.MEM: the current one, then those listed in TAVIK (; or :\n"
        "separated), then those in PATH.\n"
        "\n"
        "  --new NAME [TEMPLATE]\n"
        "               make the project NAME (NAME.td ...) from a template: its\n"
        "               settings, bands, items and decorations, no stations, empty\n"
        "               ground lines. TEMPLATE is a template's name (SEWER, the\n"
        "               default, or ROAD; templates/ of the home directory first)\n"
        "               or a project's name or path. Nothing is overwritten.\n"
        "  --quiet      a batch run prints only what it wrote, warnings and errors\n"
        "  -h, --help   this text\n"
        "  --version    the version\n"
        "  --           the arguments after it are names, even when they begin with -\n");
    printInstalledHelp();
}

// One line on standard output in the locale's encoding, with no screen
// around it: the start-up failures and the last word after a failure.
void printPlainLine(const std::string& sjisText) {
    PlainConsole out(1);
    Console c(out);
    printLine(c, sjisText);
}

// The work settings from the home directory. An installed tavik that finds
// no home at all looks last in the per-user one; a full-screen run makes
// that from the installed defaults (`notice` then says so), any other run
// adds the line naming tavik --init to the failure. Prints the failure.
bool readHomeSettings(WorkSettings& work, std::string& message, bool fullScreen, std::string& notice) {
    const std::string defaults = installedDefaultsDirectory();
    const std::string userHome = defaults.empty() ? std::string() : perUserHomeDirectory();
    if (readWorkSettings(work, message, userHome)) return true;
    if (defaults.empty() || message != noHomeMessage()) {
        printPlainLine(message);
        return false;
    }
    if (!fullScreen || userHome.empty()) {
        printPlainLine(message);
        printPlainLine(initHintLine(userHome));
        return false;
    }
    HomeCreation made = createHomeDirectory(defaults, userHome);
    if (!made.ok) {
        printPlainLine(message);
        printPlainLine("tavik: " + made.error);
        return false;
    }
    if (!readWorkSettings(work, message, userHome)) {
        printPlainLine(message);
        return false;
    }
    notice = createdHomeNotice();
    return true;
}

}  // namespace

int tavikMain(int argc, char** argv) {
    const Arguments args = parseArguments(argc, argv);
    switch (args.action) {
        case CommandAction::Help:
            printHelp();
            return 0;
        case CommandAction::Version:
            std::printf("tavik %s\n", kVersionText);
            return 0;
        case CommandAction::Usage:
            std::fprintf(stderr, "%s\n%s", args.error.c_str(), tavikUsage());
            return 2;
        case CommandAction::Init:
            return initCommand(args.directory, args.paper);
        case CommandAction::New:
            return newProjectCommand(args.newName, args.newTemplate);
        case CommandAction::Run:
            break;
    }
    // The editing lock's file goes however the program ends (but SIGKILL).
    removeLockFilesAtEveryEnd();
    ProfileProject project;
    resetForStartup(project);
    ShellState shell;
    shell.quiet = args.commandLine.quiet;
    WorkSettings work;
    const bool batch = args.batch;

    // The work settings and the command line are checked before anything is
    // shown: a failure leaves its one message line and nothing else.
    std::string message;
    const bool fullScreen = !batch && TerminalConsole::available();
    std::string notice;
    if (!readHomeSettings(work, message, fullScreen, notice)) return 1;
    if (batch) {
        if (!applyCommandLine(shell, work.dataDirectory, args.commandLine, message)) {
            printPlainLine(message);
            return 1;
        }
    }

    // A full screen needs a terminal on both sides; batch runs, and runs
    // whose input or output is a file or a pipe, write plain lines.
    std::unique_ptr<ConsoleBackend> backend;
    if (!batch && TerminalConsole::available()) {
        auto terminal = std::make_unique<TerminalConsole>();
        std::string error;
        if (!terminal->start(error)) {
            if (!notice.empty()) printPlainLine(notice + " (" + work.homeDirectory + ")");
            printPlainLine(error);
            return 1;
        }
        backend = std::move(terminal);
    } else {
        backend = std::make_unique<PlainConsole>(1, localeUsesShiftJis(), shell.quiet && batch);
    }
    Console console(*backend);
    console.helpDirectory = installedHelpDirectory();
    int status = 0;
    std::string failure;
    // Hung up or terminated in a full-screen run: the edits not yet saved are
    // kept as the project's recovery set before the program ends.
    int endSignal = 0;
    bool lostTerminal = false;
    if (!batch) armEndSignalRescue(true);
    try {
        printText(console, sjis(u8"ＴＡＶＩＫ Ver　") + shell.versionText);
        bool goOn = true;
        if (!batch) {
            shell.dialogCursor = 0;
            goOn = startupSettingsScreen(console, work, shell.versionText, notice);
            if (!goOn) endScreen(console);
        }
        if (goOn) status = runShell(console, shell, work, project);
    } catch (const TerminalEndSignal& e) {
        endSignal = e.signal;
    } catch (const ConsoleInputEnded& e) {
        failure = e.what();
        status = 1;
        lostTerminal = !batch;
    } catch (const std::exception& e) {
        failure = sjis(u8"tavik: 内部エラー: ") + e.what();
        status = 70;
    }
    std::string notKept;
    if ((endSignal != 0 || lostTerminal) && hasUnsavedChanges(project) &&
        (!project.currentFileName.empty() || !project.loadedFiles.prefix.empty())) {
        std::string why;
        if (!writeRecoverySet(project, why))
            notKept = sjis(u8"tavik: 保存されていない修正を残せませんでした (") + why + ")";
    }
    releaseFileLock(shell.editLock);
    backend.reset();  // the terminal is given back before any last message
    if (!notKept.empty()) {
        // On the terminal's standard error, which may be gone already.
        PlainConsole err(2);
        Console errors(err);
        printLine(errors, notKept);
    }
    armEndSignalRescue(false);
    if (endSignal != 0) endBySignal(endSignal);
    if (!failure.empty()) printPlainLine(failure);
    return status;
}

}  // namespace tavik
