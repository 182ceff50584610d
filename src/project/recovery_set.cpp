#include "project/recovery_set.h"

#include <ctime>
#include <vector>

#include "platform/files.h"
#include "project/file_set_state.h"
#include "project/profile_project.h"

namespace tavik {
namespace {

const char kHeader[] = "tavik recovery set 1\n";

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
    std::time_t now = std::time(nullptr);
    std::tm tm {};
    ::localtime_r(&now, &tm);
    char when[32];
    std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &tm);
    std::string text = kHeader;
    text += std::string(when) + "\n";
    for (const ProjectFile& f : files) text += f.extension + " " + std::to_string(f.contents.size()) + "\n" + f.contents + "\n";
    text += "end\n";
    std::string error;
    if (!writeFileAtomically(recoveryPath(directory, name), text, error)) {
        message = error;
        return false;
    }
    return true;
}

bool readRecoverySet(const std::string& dataDirectory, const std::string& name, ProjectFileContents& files,
                     std::string& writtenAt) {
    std::string text, error;
    const std::string path = recoveryPath(dataDirectory, name);
    if (!fileExistsNoCase(path) || !readWholeFile(path, text, error)) return false;
    if (text.rfind(kHeader, 0) != 0) return false;
    std::size_t at = sizeof kHeader - 1;
    std::size_t nl = text.find('\n', at);
    if (nl == std::string::npos) return false;
    writtenAt = text.substr(at, nl - at);
    at = nl + 1;
    ProjectFileContents set;
    set.name = dataDirectory + name;
    bool main = false;
    for (;;) {
        nl = text.find('\n', at);
        if (nl == std::string::npos) return false;
        std::string line = text.substr(at, nl - at);
        at = nl + 1;
        if (line == "end") break;
        std::size_t blank = line.find(' ');
        if (blank == std::string::npos) return false;
        std::string extension = line.substr(0, blank);
        std::size_t length = 0;
        for (char c : line.substr(blank + 1)) {
            if (c < '0' || c > '9' || length > text.size()) return false;
            length = length * 10 + static_cast<std::size_t>(c - '0');
        }
        if (length > text.size() - at || at + length >= text.size() || text[at + length] != '\n') return false;
        std::string bytes = text.substr(at, length);
        at += length + 1;
        if (extension == ".td") {
            set.mainFile = std::move(bytes);
            main = true;
        } else if (extension == ".JK") {
            set.decorationFile = std::move(bytes);
        } else {
            bool known = false;
            for (int g = 1; g <= kMaxGroundLines; ++g)
                if (extension == groundLineExtension(g)) {
                    set.groundLines[static_cast<std::size_t>(g)] = std::move(bytes);
                    known = true;
                }
            if (!known) return false;
        }
    }
    if (!main) return false;
    files = std::move(set);
    return true;
}

void removeRecoverySet(const std::string& dataDirectory, const std::string& name) {
    removeFileNoCase(recoveryPath(dataDirectory, name));
}

}  // namespace tavik
