#include "project/locked_update.h"

#include <vector>

#include "platform/files.h"
#include "platform/sjis.h"
#include "project/data_files.h"
#include "project/file_set_state.h"
#include "project/new_project.h"

namespace tavik {
namespace {

// The directory and the base name of NAME[.td]; false, with the line to
// show, when there is no such project.
bool findProject(const std::string& path, std::string& directory, std::string& base, std::string& message) {
    directory = directoryPart(path);
    base = withoutSuffixNoCase(namePart(path), ".td");
    if (fileExistsNoCase(directory + base + ".td")) return true;
    message = nativePath(directory + base + ".td") + ": no such project file";
    return false;
}

std::string trimmed(const std::string& s) {
    std::size_t first = s.find_first_not_of(' '), last = s.find_last_not_of(' ');
    return first == std::string::npos ? s : s.substr(first, last - first + 1);
}

// Step 1: the edit lock of the project `base` in `dir`.
UpdateResult lockForUpdate(ProjectUpdate& u, const std::string& dir, const std::string& base, std::string& message) {
    removeLockFilesAtEveryEnd();
    LockHolder holder;
    std::string error;
    switch (lockProject(u.lock, dir, base, holder, error)) {
        case LockResult::Taken:
            break;
        case LockResult::HeldByOther:
            message = projectInUseMessage(base, holder) + sjis(u8" 閉じてから取り込んでください。");
            return UpdateResult::InUse;
        case LockResult::Unavailable:
            message = error + sjis(u8" ほかで開かれていないことを確かめられないので、書き込みません。");
            return UpdateResult::NoLock;
    }
    return UpdateResult::Done;
}

}  // namespace

bool loadProjectQuietly(ProfileProject& p, const std::string& path, std::string& message) {
    std::string dir, base;
    if (!findProject(path, dir, base, message)) return false;
    resetForStartup(p);
    p.dataDirectory = dir;
    p.currentFileName = base;
    if (!loadProjectWithoutEcho(p, message)) {
        message = trimmed(message);
        return false;
    }
    normaliseAfterLoad(p);
    return true;
}

UpdateResult beginProjectUpdate(ProjectUpdate& u, const std::string& path, std::string& message) {
    std::string dir, base;
    if (!findProject(path, dir, base, message)) return UpdateResult::Failed;
    if (UpdateResult locked = lockForUpdate(u, dir, base, message); locked != UpdateResult::Done) return locked;
    if (!loadProjectQuietly(u.project, path, message)) {
        releaseFileLock(u.lock);
        return UpdateResult::Failed;
    }
    return UpdateResult::Done;
}

UpdateResult beginNewProjectUpdate(ProjectUpdate& u, std::string& message) {
    ProfileProject& p = u.project;
    if (UpdateResult locked = lockForUpdate(u, p.dataDirectory, p.currentFileName, message);
        locked != UpdateResult::Done)
        return locked;
    if (std::vector<std::string> existing = existingProjectFiles(p.dataDirectory, p.currentFileName);
        !existing.empty()) {
        message = nativePath(p.dataDirectory + existing.front()) + ": the project exists already (nothing written)";
        releaseFileLock(u.lock);
        return UpdateResult::Failed;
    }
    p.loadedFiles = fileSetStateOf(p.dataDirectory + p.currentFileName);
    return UpdateResult::Done;
}

UpdateResult finishProjectUpdate(ProjectUpdate& u, std::string& message) {
    ProfileProject& p = u.project;
    computeItemLayout(p, itemCountOf(p));
    std::string refusal = reassignItemRows(p);
    UpdateResult result = UpdateResult::Done;
    // The set is checked while the save holds its directory's turn, so that
    // no other save can come between the check and the renames.
    auto unchangedSinceLoad = [&](std::string& why) {
        const std::vector<std::string> changed = membersChangedSinceLoad(p);
        if (changed.empty()) return true;
        std::string names;
        for (const std::string& n : changed) names += (names.empty() ? "" : " ") + n;
        why = names + sjis(u8" は読み込んだ後に、ほかで変更されています。何も書き込んでいません。"
                           u8"もう一度取り込んでください。");
        result = UpdateResult::Changed;
        return false;
    };
    if (!refusal.empty()) {
        message = refusal;
        result = UpdateResult::Failed;
    } else if (!saveProject(p, message, unchangedSinceLoad)) {
        if (result != UpdateResult::Changed) result = UpdateResult::Failed;
    } else {
        rememberSavedFiles(p);
    }
    releaseFileLock(u.lock);
    return result;
}

}  // namespace tavik
