#include "common/project_args.h"

#include <string_view>

#include "console/console.h"
#include "platform/console_backend.h"
#include "platform/files.h"
#include "platform/sjis.h"
#include "project/data_files.h"
#include "project/file_set_state.h"
#include "project/profile_project.h"

namespace tavik {

namespace {

// The loader's echo of the station lines goes nowhere (and is not made).
class SilentConsole : public ConsoleBackend {
public:
    std::string readKey(bool) override { return "\x1b"; }
    bool keepsScreen() const override { return false; }
    bool keysWithoutWaiting() const override { return false; }
    bool discardsText() const override { return true; }
};

std::string lower(std::string_view s) {
    std::string t(s);
    for (char& c : t)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return t;
}

}  // namespace

bool loadNamedProject(const std::string& path, ProfileProject& p, std::string& message) {
    std::string dir = directoryPart(path);
    std::string base = namePart(path);
    if (base.size() > 3 && lower(base.substr(base.size() - 3)) == ".td") base.resize(base.size() - 3);
    if (!fileExistsNoCase(dir + base + ".td")) {
        message = nativePath(dir + base + ".td") + ": no such project file";
        return false;
    }
    resetForStartup(p);
    p.dataDirectory = dir;
    p.currentFileName = base;
    SilentConsole backend;
    Console console(backend);
    if (!loadProject(p, console, message)) {
        std::size_t first = message.find_first_not_of(' '), last = message.find_last_not_of(' ');
        message = first == std::string::npos ? message : message.substr(first, last - first + 1);
        return false;
    }
    normaliseAfterLoad(p);
    return true;
}

bool saveImportedProject(ProfileProject& p, std::string& message) {
    // A project open for editing in tavik is not written under its feet:
    // its editor's later save would otherwise have to ask about every member.
    FileLock lock;
    LockHolder holder;
    std::string lockError;
    if (lockProject(lock, p.dataDirectory, p.currentFileName, holder, lockError) == LockResult::HeldByOther) {
        message = projectInUseMessage(p.currentFileName, holder) + sjis(u8" 閉じてから取り込んでください。");
        return false;
    }
    computeItemLayout(p, itemCountOf(p));
    std::string refusal = reassignItemRows(p);
    if (!refusal.empty()) {
        message = refusal;
        return false;
    }
    return saveProject(p, message);
}

}  // namespace tavik
