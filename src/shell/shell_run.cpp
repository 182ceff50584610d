#include "shell/shell_run.h"

#include "console/console.h"
#include "editors/data_editors.h"
#include "platform/files.h"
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
// was written and, when files of the project changed after the edits it
// holds were made on them, which and when (restored, the save then asks
// before it writes over them). y restores it (it stays until the project is
// saved), n discards it. A recovery set that cannot be used is named: n
// removes it, any other key keeps it; the project opens as saved. True:
// restore from `found`; `askAtSave`: with the set the edits were made on as
// the one the save checks against.
bool offerRecovery(Console& c, const std::string& dataDirectory, const std::string& name, RecoverySet& found,
                   bool& askAtSave) {
    askAtSave = false;
    std::string damage;
    const RecoveryFound kind = findRecoverySet(dataDirectory, name, found, damage);
    if (kind == RecoveryFound::None) return false;
    setColour(c, kYellow, kBlack);
    clearScreen(c);
    moveCursor(c, 8, 3);
    if (kind == RecoveryFound::Damaged) {
        printText(c, name + sjis(u8" の保存されていない修正が残っていますが、復元できません。"));
        moveCursor(c, 10, 3);
        setColour(c, kWhite, kBlack);
        printText(c, nativePath(found.path));
        moveCursor(c, 11, 3);
        printText(c, sjis(u8"は ") + damage + sjis(u8"。"));
        moveCursor(c, 13, 3);
        printText(c, sjis(u8"n : 捨てる      それ以外 : 残しておく (保存されたデータを開きます) "));
        std::string k = waitKey(c);
        setColour(c, kYellow, kBlack);
        clearScreen(c);
        if (k == "n" || k == "N") removeRecoveryFile(found.path);
        return false;
    }
    const std::vector<LaterChange> later = changesSinceRecoverySet(found, dataDirectory, name);
    printText(c, name + sjis(u8" の保存されていない修正が残っています。"));
    moveCursor(c, 9, 3);
    printText(c, "(" + found.writtenAt + sjis(u8" に書かれたもの)"));
    moveCursor(c, 10, 3);
    setColour(c, kWhite, kBlack);
    printText(c, sjis(u8"端末が切れたか、終了させられたときの編集内容です。"));
    int row = 12;
    if (!later.empty()) {
        setColour(c, kYellow, kBlack);
        moveCursor(c, row++, 3);
        printText(c, sjis(u8"その後、次のファイルがほかで変更されています:"));
        for (std::size_t k = 0; k < later.size(); ++k) {
            moveCursor(c, row++, 5);
            if (k == 5 && later.size() > 6) {
                printText(c, sjis(u8"ほか ") + std::to_string(later.size() - 5) + sjis(u8" 件"));
                break;
            }
            printText(c, later[k].name + "  " +
                             (later[k].when.empty() ? sjis(u8"削除") : later[k].when + sjis(u8" に変更")));
        }
        setColour(c, kWhite, kBlack);
        moveCursor(c, ++row, 3);
        printText(c, sjis(u8"復元しても、その変更は保存するときに聞かれるまで上書きされません。"));
        ++row;
    }
    moveCursor(c, later.empty() ? 12 : row + 1, 3);
    printText(c, sjis(u8"y : 復元する      n : 捨てる "));
    for (;;) {
        std::string k = waitKey(c);
        if (k == "y" || k == "Y" || k == "n" || k == "N") {
            setColour(c, kYellow, kBlack);
            clearScreen(c);
            if (k == "n" || k == "N") removeRecoverySet(dataDirectory, name);  // an older one elsewhere too
            // Restored over a set that changed since: the save compares with
            // the set the edits were made on, so it names those files and asks.
            askAtSave = !later.empty();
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
    RecoverySet rescued;
    bool askAtSave = false;
    const bool restore = !isBatchRun(shell) && !project.currentFileName.empty() &&
                         offerRecovery(c, project.dataDirectory, project.currentFileName, rescued, askAtSave);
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
        if (!loadProjectContents(project, rescued.files, c, message)) {
            printLine(c, message);
            printText(c, "Hit any key !!");
            waitKey(c);
        } else if (askAtSave) {
            project.loadedFiles.prefix = project.dataDirectory + project.currentFileName;
            project.loadedFiles.members = rescued.base.members;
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
