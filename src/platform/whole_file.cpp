#include "platform/whole_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "platform/file_hooks.h"
#include "platform/file_layer.h"
#include "platform/file_names.h"
#include "platform/file_set_commit.h"
#include "platform/sjis.h"

namespace tavik {
namespace file_layer {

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

bool flushFile(int fd, const std::string& path) {
    if (::fsync(fd) != 0) return false;
    fileFlushed(path);
    return true;
}

bool flushDirectory(const std::string& dir) {
    step();
    int dfd = ::open(dir.empty() ? "." : osPath(dir).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0) return false;
    int rc = ::fsync(dfd);
    int e = errno;
    ::close(dfd);
    if (rc == 0) directoryFlushed(dir);
    errno = e;
    return rc == 0;
}

bool writeNewFile(const std::string& path, std::string_view contents, bool flush, std::string& error,
                  const std::string& shownAs) {
    const std::string& named = shownAs.empty() ? path : shownAs;
    step();
    int fd = ::open(osPath(path).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        error = reason(u8" を作成できません", named, errno);
        return false;
    }
    fileCreated(path);
    if (faultHit(fileFaults().writes, fileFaults().failWriteAt)) {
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
    if (flush) {
        step();
        if (!flushFile(fd, path)) {
            int e = errno;
            ::close(fd);
            ::unlink(osPath(path).c_str());
            error = reason(u8" に書き込めません", named, e);
            return false;
        }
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

namespace {

// The refusal of a name that holds something other than a regular file.
std::string notAFileReason(const std::string& path, const struct stat& st) {
    if (S_ISDIR(st.st_mode)) return reason(u8" を置き換えられません", path, EISDIR);
    return path + sjis(u8" を置き換えられません: 通常のファイルではありません");
}

}  // namespace

// Puts `from` in the place of `to` by exchanging the two names and then
// removing the old file, rather than renaming over it: a rename over an
// existing file makes ext4 write the new file's data out at once (its guard
// for files replaced without a flush), which is slow for a large file that
// the program can rebuild any time. Readers see the old or the new file
// just the same. A plain rename where there is nothing to exchange with.
//
// Only a regular file is exchanged or replaced: anything else at the name
// (a directory, a link, a device) is refused and stays where it is, never
// moved aside to a hidden temporary name.
bool exchangeInto(const std::string& from, const std::string& to, std::string& error, const std::string& keepOldAs) {
    step();
    if (faultHit(fileFaults().renames, fileFaults().failRenameAt)) {
        error = reason(u8" を置き換えられません", to, EIO);
        return false;
    }
    struct stat st {};
    if (::lstat(osPath(to).c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        error = notAFileReason(to, st);
        return false;
    }
    if (::renameat2(AT_FDCWD, osPath(from).c_str(), AT_FDCWD, osPath(to).c_str(), RENAME_EXCHANGE) == 0) {
        // Something else may have taken the name since it was looked at: it
        // goes back, and nothing is replaced.
        if (::lstat(osPath(from).c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
            ::renameat2(AT_FDCWD, osPath(from).c_str(), AT_FDCWD, osPath(to).c_str(), RENAME_EXCHANGE);
            error = notAFileReason(to, st);
            return false;
        }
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
    if (faultHit(fileFaults().renames, fileFaults().failRenameAt)) {
        error = reason(u8" を置き換えられません", to, EIO);
        return false;
    }
    if (::rename(osPath(from).c_str(), osPath(to).c_str()) != 0) {
        error = reason(u8" を置き換えられません", to, errno);
        return false;
    }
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
    if (!sameNameNoCase(entry.substr(1, member.size()), member)) return false;
    std::string_view rest = entry.substr(1 + member.size());
    if (rest.substr(0, 4) != ".tmp") return false;
    rest.remove_prefix(4);
    if (rest.size() > 4 && rest.substr(rest.size() - 4) == ".old") rest.remove_suffix(4);
    return digitsOnly(rest);
}

}  // namespace file_layer

using namespace file_layer;

bool readWholeFile(std::string_view path, std::string& contents, std::string& error) {
    std::string p = findPathNoCase(path);
    if (p.empty()) {
        error = reason(u8" を開けません", nativePath(path), ENOENT);
        return false;
    }
    if (faultHit(fileFaults().reads, fileFaults().failReadAt)) {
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

}  // namespace tavik
