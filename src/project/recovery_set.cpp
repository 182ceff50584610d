#include "project/recovery_set.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/files.h"
#include "platform/plain_console.h"
#include "platform/sjis.h"
#include "platform/user_dirs.h"
#include "project/profile_project.h"

namespace tavik {
namespace {

const char kHeaderOld[] = "tavik recovery set 1\n";  // without the record of the set
const char kHeader[] = "tavik recovery set 2\n";

std::string localTime(std::time_t t) {
    std::tm tm {};
    ::localtime_r(&t, &tm);
    char when[32];
    std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &tm);
    return when;
}

// The project's main file by its full path, as the system names it: what
// tells one project's recovery set in the state directory from another's.
std::string fullPathOf(const std::string& dataDirectory, const std::string& name) {
    std::error_code e;
    std::filesystem::path p = std::filesystem::weakly_canonical(
        std::filesystem::absolute(systemPath(pathForWriting(dataDirectory + name + ".td")), e), e);
    return p.string();
}

std::string hex16(std::uint64_t v) {
    const char* digits = "0123456789abcdef";
    std::string s(16, '0');
    for (int k = 15; k >= 0; --k, v >>= 4) s[static_cast<std::size_t>(k)] = digits[v & 15];
    return s;
}

std::string stateDirectory() {
    const std::string state = userStateDirectory();
    std::string internal;
    if (state.empty() || !systemTextToInternal(state + "/tavik", internal)) return "";
    return internal;
}

// The state directory made when missing, private to the user as such
// directories are.
bool makeStateDirectory(const std::string& dir, std::string& error) {
    if (!createDirectories(directoryPart(dir), error)) return false;
    if (::mkdir(systemPath(dir).c_str(), 0700) != 0 && errno != EEXIST) {
        error = sjis(u8"ディレクトリ ") + nativePath(dir) + sjis(u8" を作成できません: ") + systemErrorText(errno);
        return false;
    }
    return true;
}

std::string wasLine(const MemberState& m) {
    if (!m.present) return "was " + m.extension + " -\n";
    return "was " + m.extension + " " + std::to_string(m.size) + " " + std::to_string(m.modified) + " " +
           (m.digestKnown ? hex16(m.digest) : std::string("?")) + "\n";
}

bool number(const std::string& s, std::int64_t& v) {
    if (s.empty() || s.size() > 19) return false;
    v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    return true;
}

bool parseWas(const std::string& line, MemberState& m) {
    std::vector<std::string> f;
    for (std::size_t at = 0; at <= line.size();) {
        std::size_t blank = line.find(' ', at);
        if (blank == std::string::npos) blank = line.size();
        f.push_back(line.substr(at, blank - at));
        at = blank + 1;
    }
    if (f.size() < 3 || f[0] != "was") return false;
    m = MemberState{};
    m.extension = f[1];
    if (f.size() == 3 && f[2] == "-") return true;
    if (f.size() != 5 || !number(f[2], m.size) || !number(f[3], m.modified)) return false;
    m.present = true;
    if (f[4] == "?") return true;
    if (f[4].size() != 16) return false;
    for (char c : f[4]) {
        int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (d < 0) return false;
        m.digest = m.digest << 4 | static_cast<std::uint64_t>(d);
    }
    m.digestKnown = true;
    return true;
}

// Reads one recovery set file. None when there is no such file.
RecoveryFound readSet(const std::string& path, const std::string& dataDirectory, const std::string& name,
                      RecoverySet& out, std::string& damage) {
    std::string text, error;
    if (path.empty() || findPathNoCase(path).empty()) return RecoveryFound::None;
    out.path = findPathNoCase(path);
    const std::string cut = sjis(u8"途中で切れているか、壊れています");
    if (!readWholeFile(out.path, text, error)) {
        damage = error;
        return RecoveryFound::Damaged;
    }
    if (text.empty()) {
        damage = sjis(u8"空です");
        return RecoveryFound::Damaged;
    }
    const bool withBase = text.rfind(kHeader, 0) == 0;
    if (!withBase && text.rfind(kHeaderOld, 0) != 0) {
        damage = cut;
        return RecoveryFound::Damaged;
    }
    RecoverySet set;
    set.path = out.path;
    set.writtenBy = otherUsersFile(out.path);
    set.files.name = dataDirectory + name;
    set.hasBase = withBase;
    set.base.prefix = dataDirectory + name;
    std::size_t at = sizeof kHeader - 1;
    auto nextLine = [&](std::string& line) {
        std::size_t nl = text.find('\n', at);
        if (nl == std::string::npos) return false;
        line = text.substr(at, nl - at);
        at = nl + 1;
        return true;
    };
    std::string line;
    damage = cut;
    if (!nextLine(set.writtenAt)) return RecoveryFound::Damaged;
    if (withBase) {
        if (!nextLine(line) || line.rfind("for ", 0) != 0) return RecoveryFound::Damaged;
        for (;;) {
            std::size_t keep = at;
            if (!nextLine(line)) return RecoveryFound::Damaged;
            if (line.rfind("was ", 0) != 0) {
                at = keep;
                break;
            }
            MemberState m;
            if (!parseWas(line, m)) return RecoveryFound::Damaged;
            set.base.members.push_back(m);
        }
    }
    bool main = false;
    for (;;) {
        if (!nextLine(line)) return RecoveryFound::Damaged;
        if (line == "end") break;
        std::size_t blank = line.find(' ');
        if (blank == std::string::npos) return RecoveryFound::Damaged;
        std::string extension = line.substr(0, blank);
        std::int64_t length = 0;
        if (!number(line.substr(blank + 1), length) || static_cast<std::size_t>(length) > text.size() - at ||
            at + static_cast<std::size_t>(length) >= text.size() || text[at + static_cast<std::size_t>(length)] != '\n')
            return RecoveryFound::Damaged;
        std::string bytes = text.substr(at, static_cast<std::size_t>(length));
        at += static_cast<std::size_t>(length) + 1;
        if (extension == ".td") {
            set.files.mainFile = std::move(bytes);
            main = true;
        } else if (extension == ".JK") {
            set.files.decorationFile = std::move(bytes);
        } else {
            bool known = false;
            for (int g = 1; g <= kMaxGroundLines; ++g)
                if (extension == groundLineExtension(g)) {
                    set.files.groundLines[static_cast<std::size_t>(g)] = std::move(bytes);
                    known = true;
                }
            if (!known) return RecoveryFound::Damaged;
        }
    }
    if (!main) return RecoveryFound::Damaged;
    damage.clear();
    out = std::move(set);
    return RecoveryFound::Whole;
}

}  // namespace

bool hasUnsavedChanges(const ProfileProject& project) {
    std::vector<ProjectFile> files;
    std::string message;
    if (!projectFileSet(project, files, message)) return true;
    const FileSetState& loaded = project.loadedFiles;
    if (loaded.prefix.empty()) return true;
    for (const ProjectFile& f : files) {
        const MemberState* was = nullptr;
        for (const MemberState& m : loaded.members)
            if (m.extension == f.extension) was = &m;
        if (!was || !was->present || !was->digestKnown || was->digest != memberDigest(f.contents)) return true;
    }
    return false;
}

std::string recoveryPath(const std::string& dataDirectory, const std::string& name) {
    std::string main = pathForWriting(dataDirectory + name + ".td");
    return directoryPart(main) + "." + namePart(main) + ".recover";
}

std::string stateRecoveryPath(const std::string& dataDirectory, const std::string& name) {
    const std::string dir = stateDirectory();
    if (dir.empty()) return "";
    return dir + "/" + namePart(pathForWriting(dataDirectory + name + ".td")) + "." +
           hex16(memberDigest(fullPathOf(dataDirectory, name))) + ".recover";
}

bool writeRecoverySet(const ProfileProject& project, std::string& message) {
    // The project's name; after a declined save (which clears it), the set
    // it was loaded from.
    std::string directory = project.dataDirectory, name = project.currentFileName;
    if (name.empty() && !project.loadedFiles.prefix.empty()) {
        directory = directoryPart(project.loadedFiles.prefix);
        name = namePart(project.loadedFiles.prefix);
    }
    if (name.empty()) {
        message = "no name";
        return false;
    }
    std::vector<ProjectFile> files;
    if (!projectFileSet(project, files, message)) return false;
    // The set the edits were made on: as loaded or last saved, when that is
    // this set; else the set as it is now.
    const bool loadedHere = !project.loadedFiles.prefix.empty() &&
                            pathForWriting(project.loadedFiles.prefix + ".td") ==
                                pathForWriting(directory + name + ".td");
    const FileSetState base = loadedHere ? project.loadedFiles : fileSetStateOf(directory + name);
    std::string text = kHeader;
    text += localTime(std::time(nullptr)) + "\n";
    std::string full = fullPathOf(directory, name);
    for (char& ch : full)
        if (ch == '\n') ch = '?';  // one line, whatever the folder is called
    text += "for " + full + "\n";
    for (const std::string& e : memberExtensions())
        for (const MemberState& m : base.members)
            if (m.extension == e) text += wasLine(m);
    for (const ProjectFile& f : files) text += f.extension + " " + std::to_string(f.contents.size()) + "\n" + f.contents + "\n";
    text += "end\n";
    std::string beside, inState;
    if (writeFileAtomically(recoveryPath(directory, name), text, beside)) {
        // An older one kept in the state directory is not offered instead.
        if (const std::string other = stateRecoveryPath(directory, name); !other.empty()) removeFileNoCase(other);
        return true;
    }
    const std::string state = stateRecoveryPath(directory, name);
    if (state.empty()) {
        inState = sjis(u8"ホームディレクトリがありません");
    } else if (makeStateDirectory(directoryPart(state).substr(0, directoryPart(state).size() - 1), inState) &&
               writeFileAtomically(state, text, inState)) {
        return true;
    }
    message = beside + "; " + inState;
    return false;
}

RecoveryFound findRecoverySet(const std::string& dataDirectory, const std::string& name, RecoverySet& set,
                              std::string& damage) {
    RecoverySet besideSet, stateSet;
    std::string besideDamage, stateDamage;
    const RecoveryFound beside = readSet(recoveryPath(dataDirectory, name), dataDirectory, name, besideSet, besideDamage);
    const RecoveryFound state =
        readSet(stateRecoveryPath(dataDirectory, name), dataDirectory, name, stateSet, stateDamage);
    const bool useState =
        state == RecoveryFound::Whole ? beside != RecoveryFound::Whole || stateSet.writtenAt > besideSet.writtenAt
                                      : state == RecoveryFound::Damaged && beside == RecoveryFound::None;
    if (useState) {
        set = std::move(stateSet);
        damage = stateDamage;
        return state;
    }
    set = std::move(besideSet);
    damage = besideDamage;
    return beside;
}

std::vector<LaterChange> changesSinceRecoverySet(const RecoverySet& set, const std::string& dataDirectory,
                                                 const std::string& name) {
    std::vector<LaterChange> changed;
    if (!set.hasBase) return changed;
    const std::string prefix = dataDirectory + name;
    const FileSetState now = fileSetStateOf(prefix);
    std::vector<std::string> written = {".td"};
    for (int g = 1; g <= kMaxGroundLines; ++g)
        if (set.files.groundLines[static_cast<std::size_t>(g)]) written.push_back(groundLineExtension(g));
    if (set.files.decorationFile) written.push_back(".JK");
    for (const std::string& e : written) {
        MemberState was, is;
        was.extension = is.extension = e;
        for (const MemberState& m : set.base.members)
            if (m.extension == e) was = m;
        for (const MemberState& m : now.members)
            if (m.extension == e) is = m;
        bool differs = was.present != is.present || (is.present && was.size != is.size);
        if (!differs && is.present)
            differs = was.digestKnown && is.digestKnown ? was.digest != is.digest : was.modified != is.modified;
        if (!differs) continue;
        const std::string found = findPathNoCase(prefix + e);
        LaterChange c;
        c.name = namePart(found.empty() ? prefix + e : found);
        if (is.present) c.when = localTime(static_cast<std::time_t>(is.modified / 1000000000));
        changed.push_back(c);
    }
    return changed;
}

void removeRecoveryFile(const std::string& path) {
    if (!path.empty()) removeFileNoCase(path);
}

void removeRecoverySet(const std::string& dataDirectory, const std::string& name) {
    removeRecoveryFile(recoveryPath(dataDirectory, name));
    removeRecoveryFile(stateRecoveryPath(dataDirectory, name));
}

}  // namespace tavik
