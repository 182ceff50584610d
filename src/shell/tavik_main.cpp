#include "shell/tavik_main.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>

#include "console/console.h"
#include "platform/file_lock.h"
#include "platform/plain_console.h"
#include "platform/sjis.h"
#include "platform/terminal_console.h"
#include "plot/work_settings.h"
#include "project/profile_project.h"
#include "project/recovery_set.h"
#include "shell/command_line.h"
#include "shell/first_run.h"
#include "shell/main_menu.h"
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
        "\n"
        "Exit status 0 when the run ended normally, 1 for a start-up failure (one\n"
        "line says which) or a failed batch run, 70 for an internal error.\n");
}

void printHelp() {
    std::printf(
        "usage: tavik [NAME[.td] [KEY]]\n"
        "\n"
        "Drafting tool for longitudinal profiles of sewer and road lines.\n"
        "\n"
        "  tavik            full-screen: start-up settings, then the main menu\n"
        "  tavik NAME KEY   batch: load NAME.td from the current directory and plot\n"
        "                   it with plotting-menu KEY, then end:\n"
        "                     F file NAME.hpl, J JWC, D DXF, H printer,\n"
        "                     Y plotter (its paper asked with OP;),\n"
        "                     P paper set-up: asks the plotter for its paper,\n"
        "                       then the preview only (fails without a plotter),\n"
        "                     V (or no KEY, or any other key) the preview only:\n"
        "                       NAME.png, no plotter, no plot file\n"
        "\n"
        "The home directory (waku.mem, work.mem, sorvak.ini) is the first directory\n"
        "holding WAKU.MEM: the current one, then those listed in TAVIK (; or :\n"
        "separated), then those in PATH.\n"
        "\n"
        "  --help       this text\n"
        "  --version    the version\n");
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
    if (argc >= 2 && std::strcmp(argv[1], "--help") == 0) {
        printHelp();
        return 0;
    }
    if (argc >= 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("tavik %s\n", kVersionText);
        return 0;
    }
    if (argc >= 2 && std::strcmp(argv[1], "--init") == 0) return initCommand(argc, argv);
    // The editing lock's file goes however the program ends (but SIGKILL).
    removeLockFilesAtEveryEnd();
    ProfileProject project;
    resetForStartup(project);
    ShellState shell;
    WorkSettings work;
    const std::string tail = commandTail(argc, argv);
    const bool batch = tail.find_first_not_of(' ') != std::string::npos;

    // The work settings and the command line are checked before anything is
    // shown: a failure leaves its one message line and nothing else.
    std::string message;
    const bool fullScreen = !batch && TerminalConsole::available();
    std::string notice;
    if (!readHomeSettings(work, message, fullScreen, notice)) return 1;
    if (batch) {
        if (!applyCommandLine(shell, work.dataDirectory, tail, message)) {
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
        backend = std::make_unique<PlainConsole>(1);
    }
    Console console(*backend);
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
        failure = std::string("tavik: internal error: ") + e.what();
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
