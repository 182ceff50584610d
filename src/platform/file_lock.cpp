#include "platform/file_lock.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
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

// The files of the locks held, for the signal handlers: fixed slots of
// plain bytes, which a handler can read at any moment.
constexpr int kHeldSlots = 8;
constexpr std::size_t kHeldPathMax = 4096;
char g_heldPaths[kHeldSlots][kHeldPathMax];
volatile sig_atomic_t g_heldUsed[kHeldSlots];
pid_t g_heldBy = 0;  // the process that took them (a forked child holds none)

void noteHeld(const std::string& systemName) {
    if (systemName.size() >= kHeldPathMax) return;
    for (int k = 0; k < kHeldSlots; ++k)
        if (!g_heldUsed[k]) {
            std::memcpy(g_heldPaths[k], systemName.c_str(), systemName.size() + 1);
            g_heldBy = ::getpid();
            g_heldUsed[k] = 1;
            return;
        }
}

void forgetHeld(const std::string& systemName) {
    for (int k = 0; k < kHeldSlots; ++k)
        if (g_heldUsed[k] && systemName == g_heldPaths[k]) {
            g_heldUsed[k] = 0;
            return;
        }
}

constexpr int kEndingSignals[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGTERM, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2,
                                  SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGSYS, SIGTRAP, SIGSEGV, SIGBUS,
                                  SIGFPE,  SIGILL,  SIGABRT};
struct sigaction g_before[65];

void onEndingSignal(int sig) {
    const int saved = errno;
    removeHeldLockFilesNow();
    ::sigaction(sig, &g_before[sig], nullptr);
    ::raise(sig);  // delivered as it would have been, once this handler returns
    errno = saved;
}

// Only a regular file of one name: never follow what someone else put there.
bool isPlainFile(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1;
}

// A lock file this process has just made: writable for the folder's group
// (and owned by it) where the folder is group-writable, so that the next
// user who takes it can write the note.
void shareWithFolder(int fd, const std::string& systemName) {
    std::string folder = systemName.substr(0, systemName.find_last_of('/') + 1);
    struct stat dir {}, file {};
    if (::stat(folder.empty() ? "." : folder.c_str(), &dir) != 0 || ::fstat(fd, &file) != 0) return;
    if (file.st_uid != ::geteuid()) return;
    mode_t mode = file.st_mode & 07777;
    if (dir.st_mode & S_IWGRP) {
        if (file.st_gid != dir.st_gid && ::fchown(fd, static_cast<uid_t>(-1), dir.st_gid) != 0) {
            // Not a member of the folder's group: the file keeps this user's.
        }
        mode |= S_IRGRP | S_IWGRP;
    }
    if (dir.st_mode & S_IWOTH) mode |= S_IROTH | S_IWOTH;
    if (mode != (file.st_mode & 07777)) ::fchmod(fd, mode);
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
    releaseFileLock(lock);
    const std::string p = systemPath(path);
    const int flags = O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK;
    for (int attempt = 0; attempt < 5; ++attempt) {
        bool made = false, readOnly = false, existed = false;
        int fd = ::open(p.c_str(), O_RDWR | O_CREAT | O_EXCL | flags, 0666);
        if (fd >= 0) {
            made = true;
        } else if (errno == EEXIST) {
            existed = true;
            fd = ::open(p.c_str(), O_RDWR | flags);
            // Another user's lock file that this one may not write: it can
            // still be locked through a descriptor open for reading.
            if (fd < 0 && errno == EACCES) {
                fd = ::open(p.c_str(), O_RDONLY | flags);
                readOnly = fd >= 0;
            }
            if (fd < 0 && errno == ENOENT) continue;  // removed by its holder meanwhile
        }
        if (fd < 0) {
            const int e = errno;
            error = nativePath(path) + sjis(existed ? u8" をロックできません: " : u8" を作成できません: ") +
                    systemErrorText(e);
            return LockResult::Unavailable;
        }
        if (!isPlainFile(fd)) {
            ::close(fd);
            error = nativePath(path) + sjis(u8" をロックできません: 普通のファイルではありません");
            return LockResult::Unavailable;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int e = errno;
            if (e == EWOULDBLOCK) {
                char buf[512];
                ssize_t n = ::pread(fd, buf, sizeof buf, 0);
                other = parseHolder(std::string(buf, n > 0 ? static_cast<std::size_t>(n) : 0));
                ::close(fd);
                return LockResult::HeldByOther;
            }
            ::close(fd);
            error = nativePath(path) + sjis(u8" をロックできません: ") + systemErrorText(e);
            return LockResult::Unavailable;
        }
        // The file may have been removed by its last holder between our open
        // and our lock: then the lock is on a file nobody else will see.
        struct stat a {}, b {};
        if (::fstat(fd, &a) != 0 || ::lstat(p.c_str(), &b) != 0 || a.st_ino != b.st_ino || a.st_dev != b.st_dev) {
            ::close(fd);
            continue;
        }
        if (readOnly) {
            // Left by another user's copy that ended without removing it (its
            // note is stale): held now, so it can be replaced by one of ours.
            if (::unlink(p.c_str()) == 0) {
                ::close(fd);
                continue;
            }
        }
        if (made) shareWithFolder(fd, p);
        const std::string text = holderText(thisProcessAsHolder());
        if (readOnly || ::ftruncate(fd, 0) != 0 ||
            ::pwrite(fd, text.data(), text.size(), 0) != static_cast<ssize_t>(text.size())) {
            // Held all the same; only the note of who holds it is missing.
        }
        lock.fd = fd;
        lock.path = std::string(path);
        noteHeld(p);
        return LockResult::Taken;
    }
    error = nativePath(path) + sjis(u8" をロックできません");
    return LockResult::Unavailable;
}

void releaseFileLock(FileLock& lock) {
    if (lock.fd < 0) return;
    const std::string p = systemPath(lock.path);
    forgetHeld(p);
    ::unlink(p.c_str());
    ::close(lock.fd);
    lock.fd = -1;
    lock.path.clear();
}

void removeHeldLockFilesNow() {
    if (g_heldBy != ::getpid()) return;
    for (int k = 0; k < kHeldSlots; ++k)
        if (g_heldUsed[k]) ::unlink(g_heldPaths[k]);
}

void removeLockFilesAtEveryEnd() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    for (int sig : kEndingSignals) {
        struct sigaction sa {};
        sa.sa_handler = onEndingSignal;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = 0;
        if (::sigaction(sig, nullptr, &g_before[sig]) != 0) continue;
        if (g_before[sig].sa_handler == SIG_IGN && !(g_before[sig].sa_flags & SA_SIGINFO)) continue;  // stays ignored
        ::sigaction(sig, &sa, nullptr);
    }
    std::atexit(removeHeldLockFilesNow);
}

}  // namespace tavik
