#include "platform/file_names.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_layer.h"
#include "platform/plain_console.h"
#include "platform/sjis.h"

namespace tavik {
namespace file_layer {

// Paths are Shift-JIS inside the program; the file system speaks UTF-8.
// Plain ASCII (every DOS-era 8.3 name) is the same in both.
std::string osPath(std::string_view sjisPath) {
    bool ascii = true;
    for (char c : sjisPath)
        if (static_cast<unsigned char>(c) >= 0x80) ascii = false;
    if (ascii) return std::string(sjisPath);
    TextConversion t = sjisToUtf8(sjisPath);
    return t.ok ? t.text : std::string(sjisPath);
}

// A name from the file system as the program sees it.
std::string programName(std::string_view osName) {
    bool ascii = true;
    for (char c : osName)
        if (static_cast<unsigned char>(c) >= 0x80) ascii = false;
    if (ascii) return std::string(osName);
    TextConversion t = utf8ToSjis(osName);
    return t.ok ? t.text : std::string(osName);
}

bool existsExact(const std::string& p) {
    struct stat st;
    return ::lstat(osPath(p).c_str(), &st) == 0;
}

// "<path><what>: <the system's reason>", in Japanese like every screen of
// the program, the reason in the locale's language (Japanese under ja_JP).
std::string reason(const char8_t* what, const std::string& path, int err) {
    return path + sjis(what) + ": " + systemErrorText(err);
}

}  // namespace file_layer

using namespace file_layer;

namespace {

char foldLetter(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool sameNameNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size();) {
        const std::size_t n = sjisCharLength(a, i);
        if (n == 2) {
            // A double-byte character matches only itself: its second byte
            // (0x40-0xFC) is no letter, even where it has a letter's code.
            if (a[i] != b[i] || a[i + 1] != b[i + 1]) return false;
        } else if (foldLetter(a[i]) != foldLetter(b[i])) {
            return false;
        }
        i += n;
    }
    return true;
}

std::string withoutSuffixNoCase(std::string_view name, std::string_view suffix) {
    if (name.size() > suffix.size() && sameNameNoCase(name.substr(name.size() - suffix.size()), suffix))
        name.remove_suffix(suffix.size());
    return std::string(name);
}

std::string systemPath(std::string_view path) { return osPath(nativePath(path)); }

std::string nativePath(std::string_view path) {
    // The trail byte of a double-byte character may be 0x5C ("表", "ソ"):
    // only a single-byte "\" is a separator.
    std::string p(path);
    for (std::size_t i = 0; i < p.size(); i += sjisCharLength(p, i))
        if (p[i] == '\\') p[i] = '/';
    return p;
}

std::string directoryPart(std::string_view path) {
    std::string p = nativePath(path);
    std::size_t slash = p.rfind('/');
    return slash == std::string::npos ? std::string() : p.substr(0, slash + 1);
}

std::string namePart(std::string_view path) {
    std::string p = nativePath(path);
    std::size_t slash = p.rfind('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

std::string findPathNoCase(std::string_view path) {
    std::string p = nativePath(path);
    if (p.empty()) return "";
    if (inMemory(p)) return p;
    if (existsExact(p)) return p;
    // Walk the components, matching each one case-insensitively where the
    // exact spelling is missing.
    std::string done;
    std::size_t pos = 0;
    if (p[0] == '/') {
        done = "/";
        pos = 1;
    }
    while (pos <= p.size()) {
        std::size_t slash = p.find('/', pos);
        std::string comp = p.substr(pos, slash == std::string::npos ? std::string::npos : slash - pos);
        bool last = slash == std::string::npos;
        if (comp.empty() || comp == "." || comp == "..") {
            if (!comp.empty()) done += comp + (last ? "" : "/");
            if (last) break;
            pos = slash + 1;
            continue;
        }
        std::string candidate = done + comp;
        if (!existsExact(candidate)) {
            std::string found;
            for (const std::string& entry : listDirectory(done)) {
                if (sameNameNoCase(entry, comp)) {
                    found = entry;
                    break;
                }
            }
            if (found.empty()) return "";
            candidate = done + found;
        }
        if (last) return candidate;
        done = candidate + "/";
        pos = slash + 1;
    }
    return done;
}

bool fileExistsNoCase(std::string_view path) {
    std::string p = findPathNoCase(path);
    if (p.empty()) return false;
    if (inMemory(p)) return true;
    struct stat st;
    return ::stat(osPath(p).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string pathForWriting(std::string_view path) {
    std::string found = findPathNoCase(path);
    if (!found.empty()) return found;
    // The directory may exist under another case even when the file does not.
    std::string dir = directoryPart(path);
    if (!dir.empty()) {
        std::string d = findPathNoCase(dir.substr(0, dir.size() - 1));
        if (!d.empty()) return d + "/" + namePart(path);
    }
    return nativePath(path);
}

std::vector<std::string> listDirectory(std::string_view directory) {
    std::vector<std::string> names;
    std::string d = nativePath(directory);
    DIR* dir = ::opendir(d.empty() ? "." : osPath(d).c_str());
    if (!dir) return names;
    while (dirent* e = ::readdir(dir)) {
        std::string n = programName(e->d_name);
        if (n == "." || n == "..") continue;
        names.push_back(std::move(n));
    }
    ::closedir(dir);
    return names;
}

bool removeFileNoCase(std::string_view path) {
    std::string p = findPathNoCase(path);
    if (p.empty()) return false;
    return ::unlink(osPath(p).c_str()) == 0;
}

}  // namespace tavik
