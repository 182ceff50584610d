#include "platform/files.h"

#include "platform/sjis.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <sys/random.h>

namespace tavik {
namespace {

FileFaults g_faults;  // test hook only; never set by the program itself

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

bool equalNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

bool existsExact(const std::string& p) {
    struct stat st;
    return ::lstat(osPath(p).c_str(), &st) == 0;
}

std::string reason(const std::string& what, const std::string& path, int err) {
    return what + " " + path + ": " + std::strerror(err);
}

bool faultHit(int& counter, int failAt) {
    ++counter;
    return failAt > 0 && counter == failAt;
}

// A fresh name beside `path` for a temporary file (created with O_EXCL, so a
// name already taken fails rather than being overwritten).
std::string tempNameFor(const std::string& path) {
    unsigned int r = 0;
    if (::getrandom(&r, sizeof r, 0) != static_cast<ssize_t>(sizeof r))
        r = static_cast<unsigned>(::getpid()) ^ static_cast<unsigned>(::time(nullptr));
    std::string dir = directoryPart(path);
    std::string name = namePart(path);
    return dir + "." + name + ".tmp" + std::to_string(r % 1000000);
}

// Writes all of `contents` to a new file; false + reason on failure.
bool writeNewFile(const std::string& path, std::string_view contents, std::string& error) {
    int fd = ::open(osPath(path).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        error = reason("cannot create", path, errno);
        return false;
    }
    if (faultHit(g_faults.writes, g_faults.failWriteAt)) {
        ::close(fd);
        ::unlink(osPath(path).c_str());
        error = reason("cannot write", path, EIO);
        return false;
    }
    const char* p = contents.data();
    std::size_t left = contents.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            int e = errno;
            ::close(fd);
            ::unlink(osPath(path).c_str());
            error = reason("cannot write", path, e);
            return false;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0) {
        int e = errno;
        ::unlink(osPath(path).c_str());
        error = reason("cannot write", path, e);
        return false;
    }
    return true;
}

bool renameInto(const std::string& from, const std::string& to, std::string& error) {
    if (faultHit(g_faults.renames, g_faults.failRenameAt)) {
        error = reason("cannot replace", to, EIO);
        return false;
    }
    if (::rename(osPath(from).c_str(), osPath(to).c_str()) != 0) {
        error = reason("cannot replace", to, errno);
        return false;
    }
    return true;
}

}  // namespace

std::string systemPath(std::string_view path) { return osPath(nativePath(path)); }

FileFaults& fileFaults() { return g_faults; }

bool writeFaultHit() { return faultHit(g_faults.writes, g_faults.failWriteAt); }
void resetFileFaults() { g_faults = FileFaults{}; }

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
                if (equalNoCase(entry, comp)) {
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

bool readWholeFile(std::string_view path, std::string& contents, std::string& error) {
    std::string p = findPathNoCase(path);
    if (p.empty()) {
        error = reason("cannot open", nativePath(path), ENOENT);
        return false;
    }
    if (faultHit(g_faults.reads, g_faults.failReadAt)) {
        error = reason("cannot read", p, EIO);
        return false;
    }
    int fd = ::open(osPath(p).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = reason("cannot open", p, errno);
        return false;
    }
    // Read straight into the string, sized once from the file's length (and
    // grown should the file have grown meanwhile).
    struct stat st {};
    std::size_t expected = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? static_cast<std::size_t>(st.st_size) : 0;
    contents.clear();
    contents.resize(expected + 1);  // one more byte shows the end without a second read
    std::size_t got = 0;
    for (;;) {
        if (got == contents.size()) contents.resize(contents.size() + 65536);
        ssize_t n = ::read(fd, contents.data() + got, contents.size() - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            int e = errno;
            ::close(fd);
            contents.clear();
            error = reason("cannot read", p, e);
            return false;
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    contents.resize(got);
    ::close(fd);
    return true;
}

bool writeFileAtomically(std::string_view path, std::string_view contents, std::string& error) {
    AtomicFileSet set;
    set.add(std::string(path), std::string(contents));
    return set.commit(error);
}

bool replaceRebuiltFile(std::string_view path, std::string_view contents, std::string& error) {
    AtomicFileSet set;
    set.flushFirst = false;
    set.add(std::string(path), std::string(contents));
    return set.commit(error);
}

void AtomicFileSet::add(std::string path, std::string contents) {
    files_.emplace_back(std::move(path), std::move(contents));
}

bool AtomicFileSet::commit(std::string& error) {
    std::vector<std::pair<std::string, std::string>> staged;  // temp, target
    for (const auto& [path, contents] : files_) {
        std::string target = pathForWriting(path);
        std::string temp = tempNameFor(target);
        if (!writeNewFile(temp, contents, error)) {
            for (const auto& s : staged) ::unlink(osPath(s.first).c_str());
            return false;
        }
        staged.emplace_back(temp, target);
    }
    // Every new file reaches the disk before any old one is replaced: one
    // flush of the file system for the whole set rather than one per file
    // (the members of a set share one directory).
    if (!staged.empty() && flushFirst) {
        std::string dir = directoryPart(staged.front().first);
        int dfd = ::open(dir.empty() ? "." : osPath(dir).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        int rc = dfd >= 0 ? ::syncfs(dfd) : -1;
        int e = errno;
        if (dfd >= 0) ::close(dfd);
        if (rc != 0) {
            for (const auto& st : staged) ::unlink(osPath(st.first).c_str());
            error = reason("cannot write", staged.front().second, e);
            return false;
        }
    }
    // Keep a hard link to every file about to be replaced, so that a rename
    // failing part way can put the earlier ones back; where the file system
    // has no hard links (FAT), a copy of its bytes. Without that copy nothing
    // is replaced.
    std::vector<std::string> backups(staged.size());
    auto dropBackups = [&] {
        for (const std::string& b : backups)
            if (!b.empty()) ::unlink(osPath(b).c_str());
    };
    for (std::size_t i = 0; i < staged.size(); ++i) {
        if (existsExact(staged[i].second)) {
            std::string b = tempNameFor(staged[i].second) + ".old";
            bool kept = !faultHit(g_faults.links, g_faults.failLinkAt) &&
                        ::link(osPath(staged[i].second).c_str(), osPath(b).c_str()) == 0;
            struct stat st;
            if (!kept && ::stat(osPath(staged[i].second).c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
                std::string old;
                if (!readWholeFile(staged[i].second, old, error) || !writeNewFile(b, old, error)) {
                    for (const auto& s : staged) ::unlink(osPath(s.first).c_str());
                    dropBackups();
                    return false;
                }
                kept = true;
            }
            // (Anything else in the way, such as a directory, makes its rename fail.)
            if (kept) backups[i] = b;
        }
    }
    for (std::size_t i = 0; i < staged.size(); ++i) {
        if (!renameInto(staged[i].first, staged[i].second, error)) {
            for (std::size_t k = i; k < staged.size(); ++k) ::unlink(osPath(staged[k].first).c_str());
            for (std::size_t k = 0; k < i; ++k) {
                if (!backups[k].empty()) {
                    ::rename(osPath(backups[k]).c_str(), osPath(staged[k].second).c_str());
                    backups[k].clear();
                } else {
                    ::unlink(osPath(staged[k].second).c_str());  // it did not exist before
                }
            }
            dropBackups();
            return false;
        }
    }
    dropBackups();
    return true;
}

bool removeFileNoCase(std::string_view path) {
    std::string p = findPathNoCase(path);
    if (p.empty()) return false;
    return ::unlink(osPath(p).c_str()) == 0;
}

}  // namespace tavik
