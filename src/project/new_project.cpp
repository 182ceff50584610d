#include "project/new_project.h"

#include <algorithm>

#include "platform/files.h"
#include "platform/sjis.h"
#include "platform/user_dirs.h"
#include "project/data_files.h"
#include "project/file_set_state.h"
#include "project/profile_project.h"

namespace tavik {
namespace {

std::string withoutTd(std::string_view s) { return withoutSuffixNoCase(s, ".td"); }

// A directory as the program names it, with a trailing "/", when it exists.
std::string existingDirectory(const std::string& dir) {
    std::string found = findPathNoCase(dir);
    if (found.empty()) return "";
    return found.back() == '/' ? found : found + "/";
}

// `relative` under the directory that holds the executable's bin/.
std::string besideExecutable(const char* relative) {
    std::string exe;
    if (!systemTextToInternal(executableDirectory(), exe) || exe.empty()) return "";
    std::size_t slash = exe.find_last_of('/');
    if (slash == std::string::npos) return "";
    return existingDirectory(exe.substr(0, slash) + relative);
}

std::vector<ProjectTemplate> templatesIn(const std::string& dir) {
    std::vector<ProjectTemplate> found;
    for (const std::string& file : listDirectory(dir)) {
        const std::string name = withoutTd(file);
        if (name.size() == file.size() || file[0] == '.' || !fileExistsNoCase(dir + file)) continue;
        found.push_back({name, dir + file});
    }
    std::sort(found.begin(), found.end(),
              [](const ProjectTemplate& a, const ProjectTemplate& b) { return a.name < b.name; });
    return found;
}

}  // namespace

std::vector<std::string> templateDirectories(std::string_view homeDirectory) {
    std::vector<std::string> dirs;
    auto add = [&](const std::string& d) {
        if (!d.empty() && std::find(dirs.begin(), dirs.end(), d) == dirs.end()) dirs.push_back(d);
    };
    if (!homeDirectory.empty()) {
        std::string home(homeDirectory);
        if (home.back() != '/' && home.back() != '\\') home += '/';
        add(existingDirectory(nativePath(home) + "templates"));
    }
    add(besideExecutable("/share/tavik/templates"));
    add(besideExecutable("/examples/templates"));
    return dirs;
}

std::vector<ProjectTemplate> listTemplates(std::string_view homeDirectory) {
    std::vector<ProjectTemplate> all;
    for (const std::string& dir : templateDirectories(homeDirectory)) {
        for (ProjectTemplate& t : templatesIn(dir)) {
            bool known = std::any_of(all.begin(), all.end(),
                                     [&](const ProjectTemplate& k) { return sameNameNoCase(k.name, t.name); });
            if (!known) all.push_back(std::move(t));
        }
    }
    return all;
}

bool findTemplate(std::string_view nameOrPath, std::string_view homeDirectory, std::string_view dataDirectory,
                  std::string& mainFile) {
    const std::string given = nameOrPath.empty() ? std::string(kDefaultTemplate) : nativePath(nameOrPath);
    const std::string base = withoutTd(given);
    if (base.empty()) return false;
    if (directoryPart(base).empty()) {
        for (const ProjectTemplate& t : listTemplates(homeDirectory)) {
            if (sameNameNoCase(t.name, base)) {
                mainFile = t.mainFile;
                return true;
            }
        }
        if (nameOrPath.empty()) return false;
    }
    const std::string path = (directoryPart(base).empty() ? nativePath(dataDirectory) : std::string()) + base + ".td";
    if (!fileExistsNoCase(path)) return false;
    mainFile = findPathNoCase(path);
    return true;
}

bool makeProjectFromTemplate(ProfileProject& project, std::string_view templateMainFile, std::string& error) {
    const std::string path = withoutTd(nativePath(templateMainFile)) + ".td";
    if (!fileExistsNoCase(path)) {
        error = std::string(path) + sjis(u8" が見つかりません。");
        return false;
    }
    const std::string onDisk = findPathNoCase(path);
    const std::string keepName = project.currentFileName;
    const std::string keepDirectory = project.dataDirectory;
    project.dataDirectory = directoryPart(onDisk);
    project.currentFileName = withoutTd(namePart(onDisk));
    // Reading a template shows nothing.
    const bool read = loadProjectWithoutEcho(project, error);
    if (!read) {
        project.currentFileName = keepName;
        project.dataDirectory = keepDirectory;
        return false;
    }
    normaliseAfterLoad(project);
    // The layout stays; the line's own data go. Text row 0 holds the band
    // captions and decoration formats, which are layout.
    for (int row = 1; row <= kMaxTextRows; ++row)
        for (int s = 0; s <= kMaxStations; ++s) project.textValues(row, s).clear();
    project.numericValues.fill(0);
    project.penCountPairs(2) = 0;
    for (int g = 1; g <= kMaxGroundLines; ++g) project.penCountPairs(2 * g + 2) = 0;
    project.groundDistance.fill(0);
    project.groundHeight.fill(0);
    project.currentFileName.clear();
    project.dataDirectory = keepDirectory;
    project.loadedFiles = FileSetState{};
    return true;
}

std::string newProjectNameProblem(std::string_view name) {
    if (name.empty()) return sjis(u8"データ名がありません。");
    if (name.size() > 24) return sjis(u8"データ名が長すぎます (24 バイトまで)。");
    for (std::size_t i = 0; i < name.size();) {
        std::size_t n = sjisCharLength(name, i);
        unsigned char b = static_cast<unsigned char>(name[i]);
        if (n == 1 && (b < 0x20 || b == 0x7F || b == '/' || b == '\\' || b == '"'))
            return sjis(u8"データ名に使えない文字があります (/ \\ \" 制御文字)。");
        i += n;
    }
    if (name[0] == '.' || name[0] == '-' || name[0] == ' ' || name.back() == ' ')
        return sjis(u8"データ名は . - 空白で始めたり空白で終えたりできません。");
    return "";
}

std::vector<std::string> existingProjectFiles(std::string_view dataDirectory, std::string_view name) {
    std::vector<std::string> found;
    const std::string prefix = nativePath(dataDirectory) + std::string(name);
    for (const std::string& ext : memberExtensions())
        if (fileExistsNoCase(prefix + ext)) found.push_back(findPathNoCase(prefix + ext));
    return found;
}

bool createProjectFromTemplate(std::string_view dataDirectory, std::string_view name, std::string_view templateMainFile,
                               std::string& error, std::vector<std::string>* written) {
    error = newProjectNameProblem(name);
    if (!error.empty()) return false;
    std::vector<std::string> there = existingProjectFiles(dataDirectory, name);
    if (!there.empty()) {
        error = std::string(name) + sjis(u8" は既に存在します (") + there.front() + sjis(u8")。何も書きませんでした。");
        return false;
    }
    ProfileProject project;
    resetForStartup(project);
    if (!makeProjectFromTemplate(project, templateMainFile, error)) return false;
    project.dataDirectory = std::string(dataDirectory);
    project.currentFileName = std::string(name);
    if (!saveProject(project, error)) return false;
    if (written) {
        std::vector<ProjectFile> files;
        std::string ignored;
        projectFileSet(project, files, ignored);
        for (const ProjectFile& f : files) written->push_back(pathForWriting(nativePath(dataDirectory) + std::string(name) + f.extension));
    }
    return true;
}

}  // namespace tavik
