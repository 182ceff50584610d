#include "shell/shell_run.h"

#include "console/console.h"
#include "editors/data_editors.h"
#include "project/data_files.h"
#include "project/file_dialog.h"
#include "project/file_set_state.h"
#include "project/recovery_set.h"
#include "platform/sjis.h"
#include "project/profile_project.h"
#include "shell/main_menu.h"
#include "shell/plot_entry.h"
#include "shell/shell_state.h"
#include "shell/startup_screen.h"

namespace tavik {
namespace {

// The re-entry point's fresh state: item kinds, storage rows and views as at
// start-up (the data stay), editor cursors on their first fields.
void reenter(Console& c, ShellState& shell, WorkSettings& work, ProfileProject& project) {
    systemKeyLineOff(c);
    resetItemsAndViews(project);
    shell.editorCursors = EditorCursors{};
    project.dataDirectory = work.dataDirectory;
}

// Asks whether to open a project whose lock this copy does not hold: the
// reason first, then what it means. y opens it all the same, any other key
// goes back. False: go back.
bool askOpenWithoutLock(Console& c, const std::string& reason) {
    setColour(c, kYellow, kBlack);
    clearScreen(c);
    moveCursor(c, 8, 3);
    printText(c, reason);
    moveCursor(c, 10, 3);
    setColour(c, kWhite, kBlack);
    printText(c, sjis(u8"同時に修正すると、後から保存した方が先の修正を消します。"));
    moveCursor(c, 12, 3);
    printText(c, sjis(u8"y : それでも開く      それ以外 : 戻る "));
    std::string k = waitKey(c);
    setColour(c, kYellow, kBlack);
    clearScreen(c);
    return k == "y" || k == "Y";
}

// The project's editing lock. When another copy holds it, says who and since
// when; when no lock can be had here (a read-only folder, a file system
// without locks), says why. Either way asks: y opens the project all the
// same (without the lock), any other key goes back. False: go back.
bool lockForEditing(Console& c, ShellState& shell, const std::string& dataDirectory, const std::string& name) {
    LockHolder other;
    std::string error;
    switch (lockProject(shell.editLock, dataDirectory, name, other, error)) {
        case LockResult::Taken:
            return true;
        case LockResult::HeldByOther:
            return askOpenWithoutLock(c, projectInUseMessage(name, other));
        case LockResult::Unavailable:
            break;
    }
    return askOpenWithoutLock(c, error);
}

// A recovery set of the project left by a hang-up: offered with the time it
// was written. y restores it (it stays until the project is saved), n
// discards it. True: restore from `rescued`.
bool offerRecovery(Console& c, const std::string& dataDirectory, const std::string& name, ProjectFileContents& rescued) {
    std::string when;
    if (!readRecoverySet(dataDirectory, name, rescued, when)) return false;
    setColour(c, kYellow, kBlack);
    clearScreen(c);
    moveCursor(c, 8, 3);
    printText(c, name + sjis(u8" の保存されていない修正が残っています。"));
    moveCursor(c, 9, 3);
    printText(c, "(" + when + sjis(u8" に書かれたもの)"));
    moveCursor(c, 10, 3);
    setColour(c, kWhite, kBlack);
    printText(c, sjis(u8"端末が切れたか、終了させられたときの編集内容です。"));
    moveCursor(c, 12, 3);
    printText(c, sjis(u8"y : 復元する      n : 捨てる "));
    for (;;) {
        std::string k = waitKey(c);
        if (k == "y" || k == "Y" || k == "n" || k == "N") {
            setColour(c, kYellow, kBlack);
            clearScreen(c);
            if (k == "n" || k == "N") removeRecoverySet(dataDirectory, name);
            return k == "y" || k == "Y";
        }
    }
}

}  // namespace

bool dataCorrection(Console& c, ShellState& shell, WorkSettings& work, ProfileProject& project, int& exitStatus) {
    project.dataDirectory = work.dataDirectory;
    if (!isBatchRun(shell)) {
        fileSelectionDialog(c, kDialogLoad, project.currentFileName, shell.dialogCursor, work.dataDirectory);
    } else {
        project.currentFileName = shell.commandLineFile;
    }
    std::string message;
    if (!isBatchRun(shell) && !project.currentFileName.empty() &&
        !lockForEditing(c, shell, project.dataDirectory, project.currentFileName)) {
        project.currentFileName.clear();
        return true;  // back to the menu, nothing loaded
    }
    ProjectFileContents rescued;
    const bool restore = !isBatchRun(shell) && !project.currentFileName.empty() &&
                         offerRecovery(c, project.dataDirectory, project.currentFileName, rescued);
    const std::string chosen = project.currentFileName;
    if (!loadProject(project, c, message) && !restore) {
        releaseFileLock(shell.editLock);
        // The project stays as it was. The editors are not entered: a save
        // from there could overwrite the file that could not be read.
        printLine(c, message);
        if (isBatchRun(shell)) {
            exitStatus = 1;
            return false;
        }
        printText(c, "Hit any key !!");
        waitKey(c);
        return true;
    }
    if (restore) {
        // The edits kept by the hang-up over the set as loaded (whose state
        // stays the one the save checks against).
        if (project.currentFileName.empty() || !message.empty()) project.currentFileName = chosen;
        if (!loadProjectContents(project, rescued, c, message)) {
            printLine(c, message);
            printText(c, "Hit any key !!");
            waitKey(c);
        }
    }
    if (!project.currentFileName.empty()) {
        shell.plotFileName = project.currentFileName;
        resetCursorsAfterLoad(shell.editorCursors);
    }
    normaliseAfterLoad(project);
    if (isBatchRun(shell)) {
        ShellPlotResult r = plotFromShell(c, shell, project, work);
        exitStatus = r.exitStatus;
        return false;
    }
    EditorSession session{c, project, shell.editorCursors, shell.dialogCursor, shell.plotFileName};
    settingsScreen(session);
    releaseFileLock(shell.editLock);
    return true;
}

int runShell(Console& c, ShellState& shell, WorkSettings& work, ProfileProject& project) {
    for (;;) {
        reenter(c, shell, work, project);
        if (shell.directStart) {
            int status = 0;
            if (!dataCorrection(c, shell, work, project, status)) return status;
        } else {
            shell.directStart = true;
        }
        for (bool again = true; again;) {
            switch (mainMenu(c, shell)) {
                case MenuAction::End:
                    endScreen(c);
                    return 0;
                case MenuAction::DriveChange:
                    shell.directStart = false;
                    shell.dialogCursor = 0;
                    if (!startupSettingsScreen(c, work, shell.versionText)) {
                        endScreen(c);
                        return 0;
                    }
                    again = false;  // on to the re-entry point
                    break;
                case MenuAction::Work:
                    if (shell.menuChoice == 1) {
                        int status = 0;
                        if (!dataCorrection(c, shell, work, project, status)) return status;
                    } else {
                        project.dataDirectory = work.dataDirectory;
                        ShellPlotResult r = plotFromShell(c, shell, project, work);
                        if (r.endProgram) return r.exitStatus;
                    }
                    break;
            }
        }
    }
}

}  // namespace tavik
