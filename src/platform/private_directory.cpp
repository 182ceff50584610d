#include "platform/private_directory.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>

#include "platform/file_layer.h"
#include "platform/file_names.h"

namespace tavik {

using namespace file_layer;

namespace {

// ".NAME.XXXXXX" with the six letters or digits mkdtemp puts in.
bool isPrivateDirectoryName(std::string_view entry, std::string_view prefix) {
    if (entry.size() != prefix.size() + 6 || entry.substr(0, prefix.size()) != prefix) return false;
    for (char c : entry.substr(prefix.size()))
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
    return true;
}

}  // namespace

bool makePrivateDirectory(std::string_view path, std::string& directory, std::string& error) {
    std::string p = nativePath(path);
    std::string pattern = osPath(directoryPart(p) + "." + namePart(p) + ".XXXXXX");
    if (::mkdtemp(pattern.data()) == nullptr) {
        error = reason(u8" を作成できません", directoryPart(p) + "." + namePart(p) + ".XXXXXX", errno);
        return false;
    }
    directory = programName(pattern) + "/";
    return true;
}

void removePrivateDirectory(std::string_view directory) {
    std::string d = nativePath(directory);
    if (d.empty()) return;
    if (d.back() != '/') d += '/';
    for (const std::string& entry : listDirectory(d)) ::unlink(osPath(d + entry).c_str());
    ::rmdir(osPath(d).c_str());
}

void removeStalePrivateDirectories(std::string_view path, int seconds) {
    const std::string p = nativePath(path);
    const std::string dir = directoryPart(p), prefix = "." + namePart(p) + ".";
    const std::time_t now = std::time(nullptr);
    for (const std::string& entry : listDirectory(dir)) {
        if (!isPrivateDirectoryName(entry, prefix)) continue;
        struct stat st {};
        if (::lstat(osPath(dir + entry).c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || !leftBehind(st, now, seconds))
            continue;
        // A run still at work there has written one of its files lately.
        const std::string inside = dir + entry + "/";
        bool stale = true;
        for (const std::string& f : listDirectory(inside)) {
            struct stat fs {};
            if (::lstat(osPath(inside + f).c_str(), &fs) != 0 || S_ISDIR(fs.st_mode) || !leftBehind(fs, now, seconds))
                stale = false;
        }
        if (stale) removePrivateDirectory(inside);
    }
}

}  // namespace tavik
