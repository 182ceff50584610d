// A lock between processes on a file: an open-file-description lock
// (fcntl F_OFD_SETLK) on a small lock file, which dies with its process.
// The lock file says who holds it and since when, for the message another
// copy of the program shows.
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
    Unavailable   // no lock could be had here (read-only directory, no locks on this file system)
};

// Takes the lock `path` (the file is created when missing) without waiting.
LockResult takeFileLock(FileLock& lock, std::string_view path, LockHolder& other, std::string& error);

// Gives the lock up and removes its file.
void releaseFileLock(FileLock& lock);

// This process as a holder (user, host, pid, now).
LockHolder thisProcessAsHolder();

}  // namespace tavik
