// A lock between processes on a file: an exclusive flock on a small lock
// file, which dies with its process. Any user who can read the file can take
// it (a descriptor opened only for reading locks as well), so the users of a
// group folder exclude each other whatever their umask; the file is made
// writable by the folder's group where the folder is, so that whoever takes
// it next can write the note. The note says who holds it and since when, for
// the message another copy of the program shows. Only a regular file is
// ever opened at the lock's name (never a symbolic link, a directory or a
// file with other names): a file planted there by someone else cannot make
// the program write anywhere else.
#pragma once

#include <string>
#include <string_view>

namespace tavik {

struct LockHolder {
    std::string user;   // login name
    std::string host;   // machine
    long pid = 0;
    std::string since;  // local time "YYYY-MM-DD HH:MM"
};

struct FileLock {
    int fd = -1;
    std::string path;
    FileLock() = default;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    FileLock(FileLock&& o) noexcept : fd(o.fd), path(std::move(o.path)) { o.fd = -1; }
    FileLock& operator=(FileLock&& o) noexcept;
    ~FileLock();
    bool held() const { return fd >= 0; }
};

enum class LockResult {
    Taken,        // this process holds the lock now
    HeldByOther,  // another process holds it: `other` says who
    Unavailable   // no lock could be had here (read-only directory, no locks on this file system,
                  // something else at the lock's name): `error` says why
};

// Takes the lock `path` (the file is created when missing) without waiting.
LockResult takeFileLock(FileLock& lock, std::string_view path, LockHolder& other, std::string& error);

// Gives the lock up and removes its file.
void releaseFileLock(FileLock& lock);

// This process as a holder (user, host, pid, now).
LockHolder thisProcessAsHolder();

// Makes every way this process can end but SIGKILL remove the lock files it
// holds: the signals that end a process (SIGHUP, SIGINT, SIGQUIT, SIGTERM,
// SIGPIPE, SIGALRM, SIGUSR1/2, ...), the crash signals, exit(). A signal then
// takes the action it had before (handlers installed later, such as the
// terminal's, run first and pass it on). Installed once.
void removeLockFilesAtEveryEnd();

// Removes the files of the locks this process holds, now (async-signal-safe:
// for a signal handler that ends the process).
void removeHeldLockFilesNow();

}  // namespace tavik
