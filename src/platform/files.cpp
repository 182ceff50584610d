#include "platform/files.h"

#include "platform/plain_console.h"
#include "platform/sjis.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sys/random.h>

#include <memory>

namespace tavik {
namespace {

FileFaults g_faults;  // test hook only; never set by the program itself
MemoryFiles* g_memory = nullptr;  // fuzzing hook only; never set by the program itself

std::string* inMemory(std::string_view path) { return g_memory ? g_memory->find(path) : nullptr; }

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

// "<path><what>: <the system's reason>", in Japanese like every screen of
// the program, the reason in the locale's language (Japanese under ja_JP).
std::string reason(const char8_t* what, const std::string& path, int err) {
    return path + sjis(what) + ": " + systemErrorText(err);
}

bool faultHit(int& counter, int failAt) {
    ++counter;
    return failAt > 0 && counter == failAt;
}

// One file-system call of a set's commit or recovery (the test hook that
// stops the process at the n-th one).
void step() {
    ++g_faults.calls;
    if (g_faults.stopAt > 0 && g_faults.calls == g_faults.stopAt) ::raise(g_faults.stopSignal);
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

// Writes all of `contents` to a new file; false + reason on failure, which
// names `shownAs` (the user's file a temporary stands for), else `path`.
bool writeNewFile(const std::string& path, std::string_view contents, std::string& error, const std::string& shownAs = {}) {
    const std::string& named = shownAs.empty() ? path : shownAs;
    step();
    int fd = ::open(osPath(path).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        error = reason(u8" を作成できません", named, errno);
        return false;
    }
    if (faultHit(g_faults.writes, g_faults.failWriteAt)) {
        ::close(fd);
        ::unlink(osPath(path).c_str());
        error = reason(u8" に書き込めません", named, EIO);
        return false;
    }
    const char* p = contents.data();
    std::size_t left = contents.size();
    step();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            int e = errno;
            ::close(fd);
            ::unlink(osPath(path).c_str());
            error = reason(u8" に書き込めません", named, e);
            return false;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    step();
    if (::close(fd) != 0) {
        int e = errno;
        ::unlink(osPath(path).c_str());
        error = reason(u8" に書き込めません", named, e);
        return false;
    }
    return true;
}

// Puts `from` in the place of `to` by exchanging the two names and then
// removing the old file, rather than renaming over it: a rename over an
// existing file makes ext4 write the new file's data out at once (its guard
// for files replaced without a flush), which is slow for a large file that
// the program can rebuild any time. Readers see the old or the new file
// just the same. A plain rename where there is nothing to exchange with.
bool exchangeInto(const std::string& from, const std::string& to, std::string& error, const std::string& keepOldAs = {}) {
    step();
    if (faultHit(g_faults.renames, g_faults.failRenameAt)) {
        error = reason(u8" を置き換えられません", to, EIO);
        return false;
    }
    if (::renameat2(AT_FDCWD, osPath(from).c_str(), AT_FDCWD, osPath(to).c_str(), RENAME_EXCHANGE) == 0) {
        if (keepOldAs.empty() ||
            ::renameat2(AT_FDCWD, osPath(from).c_str(), AT_FDCWD, osPath(keepOldAs).c_str(), RENAME_NOREPLACE) != 0)
            ::unlink(osPath(from).c_str());
        return true;
    }
    if (::rename(osPath(from).c_str(), osPath(to).c_str()) != 0) {
        error = reason(u8" を置き換えられません", to, errno);
        return false;
    }
    return true;
}

bool renameInto(const std::string& from, const std::string& to, std::string& error) {
    step();
    if (faultHit(g_faults.renames, g_faults.failRenameAt)) {
        error = reason(u8" を置き換えられません", to, EIO);
        return false;
    }
    if (::rename(osPath(from).c_str(), osPath(to).c_str()) != 0) {
        error = reason(u8" を置き換えられません", to, errno);
        return false;
    }
    return true;
}

}  // namespace

std::string systemPath(std::string_view path) { return osPath(nativePath(path)); }

std::string* MemoryFiles::find(std::string_view path) {
    for (auto& [p, contents] : files)
        if (p == path) return &contents;
    return nullptr;
}

void useMemoryFiles(MemoryFiles* files) { g_memory = files; }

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

bool readWholeFile(std::string_view path, std::string& contents, std::string& error) {
    std::string p = findPathNoCase(path);
    if (p.empty()) {
        error = reason(u8" を開けません", nativePath(path), ENOENT);
        return false;
    }
    if (faultHit(g_faults.reads, g_faults.failReadAt)) {
        error = reason(u8" を読み込めません", p, EIO);
        return false;
    }
    step();
    if (const std::string* m = inMemory(p)) {
        contents = *m;
        return true;
    }
    int fd = ::open(osPath(p).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = reason(u8" を開けません", p, errno);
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
            error = reason(u8" を読み込めません", p, e);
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
    if (std::string* m = inMemory(nativePath(path))) {
        m->assign(contents);
        return true;
    }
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

namespace {

// ---------------------------------------------------------------------------
// The journal of a set: its first line says what is being done, then one line
// per member (kind, temporary name, target name, kept old file), then "end".
// Kinds: N the target did not exist, B its old file is kept under the last
// name, K it existed but nothing could be kept (it is not a file). Names are
// those in the journal's own directory.

const char kJournalCommit[] = "tavik file set: commit";
const char kJournalUndo[] = "tavik file set: undo";

struct JournalEntry {
    char kind = 'N';
    std::string temp, target, kept;  // names, without the directory
};

struct Journal {
    bool undo = false;
    bool complete = false;  // the "end" line was there
    std::vector<JournalEntry> entries;
};

std::string journalText(const Journal& j) {
    std::string t = j.undo ? kJournalUndo : kJournalCommit;
    t += '\n';
    for (const JournalEntry& e : j.entries) {
        t += e.kind;
        t += '\t' + e.temp + '\t' + e.target + '\t' + (e.kept.empty() ? "-" : e.kept) + '\n';
    }
    t += "end\n";
    return t;
}

Journal parseJournal(const std::string& text) {
    Journal j;
    std::size_t at = 0;
    bool first = true;
    while (at < text.size()) {
        std::size_t nl = text.find('\n', at);
        if (nl == std::string::npos) break;  // a torn last line counts for nothing
        std::string line = text.substr(at, nl - at);
        at = nl + 1;
        if (first) {
            j.undo = line == kJournalUndo;
            first = false;
            continue;
        }
        if (line == "end") {
            j.complete = true;
            break;
        }
        JournalEntry e;
        std::size_t t1 = line.find('\t'), t2 = line.find('\t', t1 + 1), t3 = line.find('\t', t2 + 1);
        if (line.size() < 2 || t1 != 1 || t2 == std::string::npos || t3 == std::string::npos) continue;
        e.kind = line[0];
        e.temp = line.substr(t1 + 1, t2 - t1 - 1);
        e.target = line.substr(t2 + 1, t3 - t2 - 1);
        e.kept = line.substr(t3 + 1);
        if (e.kept == "-") e.kept.clear();
        // Only plain names of this directory are acted on.
        auto plain = [](const std::string& n) { return n.find('/') == std::string::npos && n != "." && n != ".."; };
        if (e.temp.empty() || e.target.empty() || !plain(e.temp) || !plain(e.target) || !plain(e.kept)) continue;
        j.entries.push_back(std::move(e));
    }
    // A journal cut short was being written when the process stopped: no
    // rename had begun, so the commit is undone.
    if (!j.complete) j.undo = true;
    return j;
}

bool syncDirectory(const std::string& dir) {
    step();
    int dfd = ::open(dir.empty() ? "." : osPath(dir).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0) return false;
    int rc = ::fsync(dfd);
    ::close(dfd);
    return rc == 0;
}

void removeQuietly(const std::string& path) {
    step();
    ::unlink(osPath(path).c_str());
}

// Writes the journal to a temporary name, flushes it and renames it into
// place (so a journal on disk is never a torn one of an earlier state),
// then flushes the directory.
bool writeJournal(const std::string& path, const Journal& j, std::string& error) {
    std::string temp = tempNameFor(path);
    std::string text = journalText(j);
    step();
    int fd = ::open(osPath(temp).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        error = reason(u8" を作成できません", path, errno);
        return false;
    }
    step();
    const char* p = text.data();
    std::size_t left = text.size();
    bool ok = true;
    while (left > 0 && ok) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) ok = false;
        else {
            p += n;
            left -= static_cast<std::size_t>(n);
        }
    }
    int e = errno;
    step();
    if (ok && ::fsync(fd) != 0) {
        ok = false;
        e = errno;
    }
    ::close(fd);
    step();
    if (ok && ::rename(osPath(temp).c_str(), osPath(path).c_str()) != 0) {
        ok = false;
        e = errno;
    }
    if (!ok) {
        ::unlink(osPath(temp).c_str());
        error = reason(u8" に書き込めません", path, e);
        return false;
    }
    if (!syncDirectory(directoryPart(path))) {
        error = reason(u8" に書き込めません", path, errno);
        return false;
    }
    return true;
}

// Carries a journal out: every temporary still there is renamed over its
// target (commit), or every target is put back as it was (undo); then the
// kept old files, the temporaries left and the journal are removed. Each
// step can be repeated, so a recovery stopped part way is simply run again.
bool carryOut(const std::string& journalPath, const Journal& j, std::string& error) {
    const std::string dir = directoryPart(journalPath);
    bool ok = true;
    if (!j.undo) {
        for (const JournalEntry& e : j.entries) {
            if (!existsExact(dir + e.temp)) continue;  // renamed already
            step();
            if (::rename(osPath(dir + e.temp).c_str(), osPath(dir + e.target).c_str()) != 0) {
                error = reason(u8" を置き換えられません", dir + e.target, errno);
                ok = false;
            }
        }
        if (!ok) return false;  // the journal stays for the next attempt
    } else {
        for (const JournalEntry& e : j.entries) {
            if (e.kind == 'B' && !e.kept.empty() && existsExact(dir + e.kept)) {
                // (Where the target is still the old file itself, the kept
                // link names the same file and the rename does nothing.)
                step();
                if (::rename(osPath(dir + e.kept).c_str(), osPath(dir + e.target).c_str()) != 0) {
                    error = reason(u8" を置き換えられません", dir + e.target, errno);
                    ok = false;
                }
            } else if (e.kind == 'N' && !existsExact(dir + e.temp)) {
                removeQuietly(dir + e.target);  // it was renamed into place, and is new
            }
        }
        if (!ok) return false;
    }
    syncDirectory(dir);
    for (const JournalEntry& e : j.entries) {
        if (existsExact(dir + e.temp)) removeQuietly(dir + e.temp);
        if (!e.kept.empty() && existsExact(dir + e.kept)) removeQuietly(dir + e.kept);
    }
    removeQuietly(journalPath);
    return true;
}

bool digitsOnly(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// True when `entry` is a temporary file the program made for `member` (a
// name without directory): "." + member + ".tmp" + digits, and that with
// ".old" after it.
bool isTemporaryOf(std::string_view entry, std::string_view member) {
    if (entry.size() < member.size() + 6 || entry[0] != '.') return false;
    if (!equalNoCase(entry.substr(1, member.size()), member)) return false;
    std::string_view rest = entry.substr(1 + member.size());
    if (rest.substr(0, 4) != ".tmp") return false;
    rest.remove_prefix(4);
    if (rest.size() > 4 && rest.substr(rest.size() - 4) == ".old") rest.remove_suffix(4);
    return digitsOnly(rest);
}

// The directory lock that makes commits and recoveries take turns. Where
// the file system has no such locks the work goes on without it.
struct DirectoryTurn {
    int fd = -1;
    explicit DirectoryTurn(const std::string& dir) {
        fd = ::open(dir.empty() ? "." : osPath(dir).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0)
            while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
            }
    }
    ~DirectoryTurn() {
        if (fd >= 0) ::close(fd);
    }
    DirectoryTurn(const DirectoryTurn&) = delete;
    DirectoryTurn& operator=(const DirectoryTurn&) = delete;
};

// The ending signals held off for as long as it lives; any that arrived meanwhile
// take effect when it ends.
struct SignalsHeld {
    sigset_t previous;
    SignalsHeld() {
        sigset_t set;
        sigemptyset(&set);
        for (int s : {SIGHUP, SIGTERM, SIGINT, SIGQUIT}) sigaddset(&set, s);
        ::sigprocmask(SIG_BLOCK, &set, &previous);
    }
    ~SignalsHeld() { ::sigprocmask(SIG_SETMASK, &previous, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;
};

// recoverFileSet's work, with the directory's turn already taken.
bool recoverLocked(const std::string& journal, const std::vector<std::string>& members, std::string& error) {
    std::string found = findPathNoCase(journal);
    if (!found.empty()) {
        std::string text, readError;
        if (!readWholeFile(found, text, readError)) {
            error = readError;
            return false;
        }
        SignalsHeld held;
        if (!carryOut(found, parseJournal(text), error)) return false;
    }
    std::vector<std::string> names;
    for (const std::string& m : members) names.push_back(namePart(m));
    names.push_back(namePart(journal));
    const std::string dir = directoryPart(journal);
    for (const std::string& entry : listDirectory(dir.empty() ? "" : dir))
        for (const std::string& n : names)
            if (isTemporaryOf(entry, n)) {
                removeQuietly(dir + entry);
                break;
            }
    return true;
}

// True when a journal or a stale temporary of the set is there.
bool needsRecovery(const std::string& journal, const std::vector<std::string>& members) {
    const std::string dir = directoryPart(journal);
    const std::string jn = namePart(journal);
    for (const std::string& entry : listDirectory(dir)) {
        if (entry.empty() || entry[0] != '.') continue;
        if (equalNoCase(entry, jn) || isTemporaryOf(entry, jn)) return true;
        for (const std::string& m : members)
            if (isTemporaryOf(entry, namePart(m))) return true;
    }
    return false;
}

}  // namespace

int createTemporaryBeside(std::string_view path, std::string& temporary, std::string& error) {
    const std::string target = nativePath(path);
    for (int attempt = 0; attempt < 20; ++attempt) {
        temporary = tempNameFor(target);
        int fd = ::open(osPath(temporary).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) return fd;
        if (errno != EEXIST) break;
    }
    error = reason(u8" を作成できません", target, errno);
    temporary.clear();
    return -1;
}

bool moveIntoPlace(std::string_view from, std::string_view to, std::string& error) {
    return renameInto(nativePath(from), nativePath(to), error);
}

bool moveRebuiltIntoPlace(std::string_view from, std::string_view to, std::string& error, std::string_view keepOldAs) {
    return exchangeInto(nativePath(from), nativePath(to), error, keepOldAs.empty() ? std::string() : nativePath(keepOldAs));
}

namespace {

// The age rule of the program's own temporaries: last changed more than
// `seconds` before `now`.
bool leftBehind(const struct stat& st, std::time_t now, int seconds) { return now - st.st_mtime > seconds; }

// ".NAME.XXXXXX" with the six letters or digits mkdtemp puts in.
bool isPrivateDirectoryName(std::string_view entry, std::string_view prefix) {
    if (entry.size() != prefix.size() + 6 || entry.substr(0, prefix.size()) != prefix) return false;
    for (char c : entry.substr(prefix.size()))
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
    return true;
}

}  // namespace

void removeStaleTemporaries(std::string_view path, int seconds) {
    const std::string target = nativePath(path);
    const std::string dir = directoryPart(target), name = namePart(target);
    const std::time_t now = std::time(nullptr);
    for (const std::string& entry : listDirectory(dir)) {
        if (!isTemporaryOf(entry, name)) continue;
        struct stat st {};
        if (::lstat(osPath(dir + entry).c_str(), &st) == 0 && S_ISREG(st.st_mode) && leftBehind(st, now, seconds))
            ::unlink(osPath(dir + entry).c_str());
    }
}

int claimSpareBeside(std::string_view path, std::string_view spare, std::string& temporary) {
    const std::string target = nativePath(path);
    const std::string kept = nativePath(spare);
    if (!existsExact(kept)) return -1;
    std::string name = tempNameFor(target);
    if (::renameat2(AT_FDCWD, osPath(kept).c_str(), AT_FDCWD, osPath(name).c_str(), RENAME_NOREPLACE) != 0) return -1;
    struct stat st {};
    int fd = ::open(osPath(name).c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1) {
        if (fd >= 0) ::close(fd);
        ::unlink(osPath(name).c_str());
        return -1;
    }
    temporary = name;
    return fd;
}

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

SetReadTurn::SetReadTurn(std::string_view directory) {
    if (g_memory) return;
    std::string dir = nativePath(directory);
    fd_ = ::open(dir.empty() ? "." : osPath(dir).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ >= 0)
        while (::flock(fd_, LOCK_SH) != 0 && errno == EINTR) {
        }
}

SetReadTurn::~SetReadTurn() {
    if (fd_ >= 0) ::close(fd_);
}

std::string journalPathFor(std::string_view mainFile) {
    return directoryPart(mainFile) + "." + namePart(mainFile) + ".journal";
}

bool recoverFileSet(std::string_view journal, const std::vector<std::string>& members, std::string& error) {
    const std::string j = nativePath(journal);
    if (!needsRecovery(j, members)) return true;
    DirectoryTurn turn(directoryPart(j));
    return recoverLocked(j, members, error);
}

void recoverDirectory(std::string_view directory) {
    std::string dir = nativePath(directory);
    if (!dir.empty() && dir.back() != '/') dir += '/';
    std::vector<std::string> journals;
    for (const std::string& entry : listDirectory(dir))
        if (entry.size() > 9 && entry[0] == '.' && equalNoCase(std::string_view(entry).substr(entry.size() - 8), ".journal"))
            journals.push_back(dir + entry);
    if (journals.empty()) return;
    DirectoryTurn turn(dir);
    for (const std::string& j : journals) {
        std::string error;
        recoverLocked(j, {}, error);
    }
}

bool AtomicFileSet::commit(std::string& error) {
    std::vector<std::pair<std::string, std::string>> staged;  // temp, target
    std::vector<std::string> targets;
    for (const auto& f : files_) targets.push_back(pathForWriting(f.first));
    // A journal first: this set's turn in its directory, an earlier commit
    // that was stopped carried out, stale temporaries removed.
    std::unique_ptr<DirectoryTurn> turn;
    std::string journalPath;
    if (!journal.empty()) {
        journalPath = pathForWriting(journal);
        turn = std::make_unique<DirectoryTurn>(directoryPart(journalPath));
        std::vector<std::string> members = targets;
        for (const std::string& s : siblings) members.push_back(pathForWriting(s));
        if (!recoverLocked(journalPath, members, error)) return false;
    }
    for (std::size_t f = 0; f < files_.size(); ++f) {
        const std::string& target = targets[f];
        std::string temp = tempNameFor(target);
        if (!writeNewFile(temp, files_[f].second, error, target)) {
            for (const auto& s : staged) ::unlink(osPath(s.first).c_str());
            return false;
        }
        staged.emplace_back(temp, target);
    }
    // Every new file reaches the disk before any old one is replaced: one
    // flush of the file system for the whole set rather than one per file
    // (the members of a set share one directory).
    if (!staged.empty() && flushFirst) {
        step();
        std::string dir = directoryPart(staged.front().first);
        int dfd = ::open(dir.empty() ? "." : osPath(dir).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        int rc = dfd >= 0 ? ::syncfs(dfd) : -1;
        int e = errno;
        if (dfd >= 0) ::close(dfd);
        if (rc != 0) {
            for (const auto& st : staged) ::unlink(osPath(st.first).c_str());
            error = reason(u8" に書き込めません", staged.front().second, e);
            return false;
        }
    }
    // Keep a hard link to every file about to be replaced, so that a rename
    // failing part way can put the earlier ones back; where the file system
    // has no hard links (FAT), a copy of its bytes. Without that copy nothing
    // is replaced.
    std::vector<std::string> backups(staged.size());
    std::vector<char> kinds(staged.size(), 'N');
    auto dropBackups = [&] {
        for (const std::string& b : backups)
            if (!b.empty()) ::unlink(osPath(b).c_str());
    };
    for (std::size_t i = 0; i < staged.size(); ++i) {
        if (existsExact(staged[i].second)) {
            kinds[i] = 'K';
            std::string b = tempNameFor(staged[i].second) + ".old";
            step();
            bool kept = !faultHit(g_faults.links, g_faults.failLinkAt) &&
                        ::link(osPath(staged[i].second).c_str(), osPath(b).c_str()) == 0;
            struct stat st;
            if (!kept && ::stat(osPath(staged[i].second).c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
                std::string old;
                if (!readWholeFile(staged[i].second, old, error) || !writeNewFile(b, old, error, staged[i].second)) {
                    for (const auto& s : staged) ::unlink(osPath(s.first).c_str());
                    dropBackups();
                    return false;
                }
                kept = true;
            }
            // (Anything else in the way, such as a directory, makes its rename fail.)
            if (kept) {
                backups[i] = b;
                kinds[i] = 'B';
            }
        }
    }
    // From the journal to its removal the renames are not interrupted by a
    // signal that ends the program.
    SignalsHeld held;
    Journal record;
    if (!journalPath.empty()) {
        for (std::size_t i = 0; i < staged.size(); ++i)
            record.entries.push_back({kinds[i], namePart(staged[i].first), namePart(staged[i].second), namePart(backups[i])});
        if (!writeJournal(journalPath, record, error)) {
            for (const auto& s : staged) ::unlink(osPath(s.first).c_str());
            dropBackups();
            if (existsExact(journalPath)) ::unlink(osPath(journalPath).c_str());
            return false;
        }
    }
    for (std::size_t i = 0; i < staged.size(); ++i) {
        const bool moved = flushFirst ? renameInto(staged[i].first, staged[i].second, error)
                                      : exchangeInto(staged[i].first, staged[i].second, error);
        if (!moved) {
            if (!journalPath.empty()) {
                // Undone from the journal, which first says so: a stop during
                // the undo is then finished as an undo.
                record.undo = true;
                std::string ignored;
                if (writeJournal(journalPath, record, ignored)) {
                    carryOut(journalPath, record, ignored);
                    return false;
                }
                ::unlink(osPath(journalPath).c_str());
            }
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
    if (!journalPath.empty()) syncDirectory(directoryPart(journalPath));
    for (const std::string& b : backups)
        if (!b.empty()) removeQuietly(b);
    if (!journalPath.empty()) removeQuietly(journalPath);
    return true;
}

bool removeFileNoCase(std::string_view path) {
    std::string p = findPathNoCase(path);
    if (p.empty()) return false;
    return ::unlink(osPath(p).c_str()) == 0;
}

}  // namespace tavik
