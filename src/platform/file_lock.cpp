/*
 * Lets one process at a time hold a named lock file, with a one-line note in it saying who holds
 * it. The kernel lock on the open descriptor decides ownership; the note is only for display to
 * whoever is refused. Taking opens or creates the file, locks it, checks that the path still leads
 * to it and then writes the note. Releasing removes the file and closes the descriptor, which the
 * FileLock object owns until then.
 */
#include "platform/file_lock.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/files.h"
#include "platform/plain_console.h"
#include "platform/sjis.h"

namespace tavik {
namespace {

// The lock belongs to the open file description, so a second open in the same process conflicts
// too. Length 0 covers the file to its end at any size, even empty; l_pid must be 0 for this kind
// of lock.
bool lockWhole(int fd) {
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 0;
    fl.l_pid = 0;
    return ::fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

std::string holderText(const LockHolder& h) {
    return h.user + "\t" + h.host + "\t" + std::to_string(h.pid) + "\t" + h.since + "\n";
}

// Missing fields stay empty: "a\tb" gives user "a", host "b", pid 0 and no time.
LockHolder parseHolder(const std::string& text) {
    LockHolder h;
    std::string fields[4];
    std::size_t at = 0;
    for (int k = 0; k < 4; ++k) {
        std::size_t end = text.find(k < 3 ? '\t' : '\n', at);
        if (end == std::string::npos) end = text.size();
        fields[k] = text.substr(at, end - at);
        at = end + 1;
        if (at > text.size()) break;
    }
    h.user = fields[0];
    h.host = fields[1];
    h.pid = std::atol(fields[2].c_str());
    h.since = fields[3];
    // Only what can be shown: printable ASCII (the file is anyone's to write).
    for (std::string* s : {&h.user, &h.host, &h.since}) {
        if (s->size() > 40) s->resize(40);
        for (char& c : *s)
            if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) c = '?';
    }
    return h;
}

}  // namespace

FileLock& FileLock::operator=(FileLock&& o) noexcept {
    if (this != &o) {
        // Our own lock goes first, or its descriptor would leak; clearing o.fd then keeps the
        // destructor of `o` from removing the file.
        releaseFileLock(*this);
        fd = o.fd;
        path = std::move(o.path);
        o.fd = -1;
    }
    return *this;
}

FileLock::~FileLock() { releaseFileLock(*this); }

LockHolder thisProcessAsHolder() {
    LockHolder h;
    const char* user = std::getenv("USER");
    if (!user || !*user) {
        passwd* pw = ::getpwuid(::getuid());
        user = pw ? pw->pw_name : "?";
    }
    h.user = user;
    char host[256] = {};
    // The last byte stays zero, so a cut-off name is still terminated.
    if (::gethostname(host, sizeof host - 1) != 0) std::strcpy(host, "?");
    h.host = host;
    h.pid = static_cast<long>(::getpid());
    std::time_t now = std::time(nullptr);
    std::tm tm {};
    ::localtime_r(&now, &tm);
    char when[32];
    std::strftime(when, sizeof when, "%Y-%m-%d %H:%M", &tm);
    h.since = when;
    return h;
}

LockResult takeFileLock(FileLock& lock, std::string_view path, LockHolder& other, std::string& error) {
    // Whatever `lock` held before is given up even when the new attempt fails.
    releaseFileLock(lock);
    const std::string p = systemPath(path);
    for (int attempt = 0; attempt < 5; ++attempt) {
        int fd = ::open(p.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (fd < 0) {
            const int e = errno;
            error = std::string(path) + sjis(u8" を作成できません: ") + systemErrorText(e);
            return LockResult::Unavailable;
        }
        if (!lockWhole(fd)) {
            // Saved before pread and close can change errno.
            int e = errno;
            if (e == EAGAIN || e == EACCES) {
                char buf[512];
                ssize_t n = ::pread(fd, buf, sizeof buf, 0);
                other = parseHolder(std::string(buf, n > 0 ? static_cast<std::size_t>(n) : 0));
                ::close(fd);
                return LockResult::HeldByOther;
            }
            ::close(fd);
            error = std::string(path) + sjis(u8" をロックできません: ") + systemErrorText(e);
            return LockResult::Unavailable;
        }
        // The file may have been removed by its last holder between our open
        // and our lock: then the lock is on a file nobody else will see.
        struct stat a {}, b {};
        if (::fstat(fd, &a) != 0 || ::stat(p.c_str(), &b) != 0 || a.st_ino != b.st_ino || a.st_dev != b.st_dev) {
            ::close(fd);
            continue;
        }
        const std::string text = holderText(thisProcessAsHolder());
        // Truncating first leaves no tail of a longer old note.
        if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, text.data(), text.size(), 0) != static_cast<ssize_t>(text.size())) {
            // Held all the same; only the note of who holds it is missing.
        }
        lock.fd = fd;
        lock.path = std::string(path);
        return LockResult::Taken;
    }
    error = std::string(path) + sjis(u8" をロックできません");
    return LockResult::Unavailable;
}

// Unlinking comes before closing, while the lock is still held; otherwise a process locking in
// between would lose its file. A second call does nothing.
void releaseFileLock(FileLock& lock) {
    if (lock.fd < 0) return;
    ::unlink(systemPath(lock.path).c_str());
    ::close(lock.fd);
    lock.fd = -1;
    lock.path.clear();
}

}  // namespace tavik
