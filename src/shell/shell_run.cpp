#include "shell/shell_run.h"

#include "console/console.h"
#include "editors/data_editors.h"
#include "platform/files.h"
#include "project/data_files.h"

#include <vector>

#include "platform/files.h"
#include "project/file_dialog.h"
#include "project/file_set_state.h"
#include "project/recovery_set.h"
#include "platform/sjis.h"
#include "project/profile_project.h"
#include "shell/main_menu.h"
#include "shell/new_project_screen.h"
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
// before it writes over them), and whose they are when another user's. y
// restores it (it stays until the project is saved), n discards it. A
// recovery set that cannot be used is named: n removes it, any other key
// keeps it; the project opens as saved. True:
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
    if (!found.writtenBy.empty()) {
        // Left by another user of a shared folder: whose work n throws away.
        setColour(c, kYellow, kBlack);
        moveCursor(c, 11, 3);
        printText(c, sjis(u8"これは ") + found.writtenBy + sjis(u8" の修正です。n で捨てると失われます。"));
        setColour(c, kWhite, kBlack);
    }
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

// The project's files as they would be saved now, in short (one digest per
// member).
std::string projectState(const ProfileProject& project) {
    std::vector<ProjectFile> files;
    std::string message;
    if (!projectFileSet(project, files, message)) return "?";
    std::string state;
    for (const ProjectFile& f : files) state += f.extension + ":" + std::to_string(memberDigest(f.contents)) + ";";
    return state;
}

// Marks the project in memory as the one the user has nothing to lose in.
void keepState(ShellState& shell, const ProfileProject& project) { shell.keptState = projectState(project); }

// True when the project holds edits that neither came from its files nor
// went into them: changed since it was loaded (or since the start), and not
// as it was last saved.
bool hasEditsToLose(const ShellState& shell, const ProfileProject& project) {
    if (projectState(project) == shell.keptState) return false;
    return project.loadedFiles.prefix.empty() || hasUnsavedChanges(project);
}

// The name the question gives the project: its own, or after a declined
// save (which clears it) the one it was loaded as.
std::string projectNameForQuestion(const ProfileProject& project) {
    if (!project.currentFileName.empty()) return project.currentFileName;
    if (!project.loadedFiles.prefix.empty()) return namePart(project.loadedFiles.prefix);
    return sjis(u8"(名前のないデータ)");
}

// Asked before edits that were not saved would be dropped (leaving the
// program, loading another project over them): y goes on without saving,
// s saves first (END? and the save dialog, as on the settings screen) and
// then goes on, any other key goes back. True: go on.
bool confirmDroppingEdits(Console& c, ShellState& shell, ProfileProject& project, const char8_t* consequence,
                          const char8_t* keyLine) {
    while (hasEditsToLose(shell, project)) {
        setColour(c, kYellow, kBlack);
        clearScreen(c);
        setCursor(c, false);
        moveCursor(c, 8, 3);
        printText(c, sjis(u8"保存されていない変更があります: ") + projectNameForQuestion(project));
        moveCursor(c, 10, 3);
        setColour(c, kWhite, kBlack);
        printText(c, sjis(consequence));
        moveCursor(c, 12, 3);
        printText(c, sjis(keyLine));
        std::string k = waitKey(c);
        setColour(c, kYellow, kBlack);
        clearScreen(c);
        if (k == "y" || k == "Y") return true;
        if (k != "s" && k != "S") return false;
        if (project.currentFileName.empty() && !project.loadedFiles.prefix.empty())
            project.currentFileName = namePart(project.loadedFiles.prefix);
        EditorSession session{c, project, shell.editorCursors, shell.dialogCursor, shell.plotFileName};
        finishEditing(session);
    }
    return true;
}

bool confirmLeaving(Console& c, ShellState& shell, ProfileProject& project) {
    return confirmDroppingEdits(c, shell, project, u8"終了すると、この変更は失われます。",
                                u8"y : 保存せずに終了      s : 保存してから終了      それ以外 : 戻る");
}

}  // namespace

bool dataCorrection(Console& c, ShellState& shell, WorkSettings& work, ProfileProject& project, int& exitStatus,
                    bool newProject) {
    project.dataDirectory = work.dataDirectory;
    if (!isBatchRun(shell)) {
        const std::string before = project.currentFileName;
        // A new project is made on disk first and then opened like any other.
        for (;;) {
            bool newAsked = newProject;
            if (!newProject)
                fileSelectionDialog(c, kDialogLoad, project.currentFileName, shell.dialogCursor, work.dataDirectory,
                                    &newAsked);
            if (!newAsked) break;
            std::string made;
            if (newProjectScreen(c, work, made)) {
                project.currentFileName = made;
                break;
            }
            if (newProject) return true;  // given up: back to the menu
        }
        // A load replaces the project in memory; a declined one keeps it.
        if (!project.currentFileName.empty() &&
            !confirmDroppingEdits(c, shell, project, u8"ほかのデータを読み込むと、この変更は失われます。",
                                  u8"y : 保存せずに読み込む      s : 保存してから読み込む      それ以外 : 戻る")) {
            project.currentFileName = before;
            return true;  // back to the menu, the edits kept
        }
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
        if (isBatchRun(shell)) {
            printNotice(c, message);
            exitStatus = 1;
            return false;
        }
        printLine(c, message);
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
    if (restore) {
        shell.keptState.clear();  // the rescued edits are not in the files yet
    } else if (!project.currentFileName.empty()) {
        keepState(shell, project);
    }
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
    keepState(shell, project);
    for (;;) {
        // The re-entry puts the item kinds back as at start-up: that alone
        // is no edit of the user's.
        const bool clean = !hasEditsToLose(shell, project);
        reenter(c, shell, work, project);
        if (clean) keepState(shell, project);
        if (shell.directStart) {
            int status = 0;
            if (!dataCorrection(c, shell, work, project, status)) return status;
        } else {
            shell.directStart = true;
        }
        for (bool again = true; again;) {
            switch (mainMenu(c, shell)) {
                case MenuAction::End:
                    if (!confirmLeaving(c, shell, project)) break;  // the menu again
                    endScreen(c);
                    return 0;
                case MenuAction::DriveChange:
                    shell.directStart = false;
                    shell.dialogCursor = 0;
                    if (!startupSettingsScreen(c, work, shell.versionText)) {
                        if (!confirmLeaving(c, shell, project)) {
                            again = false;  // on to the re-entry point and the menu
                            break;
                        }
                        endScreen(c);
                        return 0;
                    }
                    again = false;  // on to the re-entry point
                    break;
                case MenuAction::NewProject: {
                    int status = 0;
                    if (!dataCorrection(c, shell, work, project, status, true)) return status;
                    break;
                }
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
