#include "platform/file_hooks.h"

#include <dirent.h>
#include <signal.h>
#include <unistd.h>
#include <sys/stat.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>

#include "platform/file_layer.h"
#include "platform/file_names.h"

namespace tavik {
namespace {

FileFaults g_faults;  // test hook only; never set by the program itself
MemoryFiles* g_memory = nullptr;  // fuzzing hook only; never set by the program itself

// What of one directory is on the disk, for planPowerLoss: its names, each
// with its file, and the bytes each file last flushed. A file is known by a
// number of the record's own, given when it is made: the system gives the
// inode of a removed file to the next new one.
struct DiskRecord {
    bool active = false;
    int at = 0;
    std::string directory;  // as the system calls take it, with its "/"
    dev_t device = 0;
    ino_t inode = 0;
    std::uint64_t files = 0;
    std::map<ino_t, std::uint64_t> fileOf;  // the files there now, by inode
    std::map<std::uint64_t, std::string> bytes;  // as last flushed
    std::map<std::string, std::uint64_t> names;  // as last flushed
    std::uint64_t fileAt(ino_t ino) {
        auto f = fileOf.find(ino);
        return f != fileOf.end() ? f->second : (fileOf[ino] = ++files);
    }
};
DiskRecord g_disk;  // test hook only

bool inRecordedDirectory(const std::string& dir) {
    struct stat st {};
    return g_disk.active && ::stat(dir.empty() ? "." : dir.c_str(), &st) == 0 && st.st_dev == g_disk.device &&
           st.st_ino == g_disk.inode;
}

std::string bytesOf(const std::string& osFile) {
    std::ifstream in(osFile, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The regular files of the directory as they stand: name, inode.
std::map<std::string, ino_t> namesNow(const std::string& osDir) {
    std::map<std::string, ino_t> names;
    if (DIR* d = ::opendir(osDir.c_str())) {
        while (dirent* e = ::readdir(d)) {
            struct stat st {};
            if (::lstat((osDir + e->d_name).c_str(), &st) == 0 && S_ISREG(st.st_mode)) names[e->d_name] = st.st_ino;
        }
        ::closedir(d);
    }
    return names;
}

// The power goes: the directory holds what the disk held, and the process ends.
[[noreturn]] void losePower() {
    for (const auto& [name, ino] : namesNow(g_disk.directory)) ::unlink((g_disk.directory + name).c_str());
    for (const auto& [name, file] : g_disk.names) {
        auto b = g_disk.bytes.find(file);
        std::ofstream(g_disk.directory + name, std::ios::binary) << (b == g_disk.bytes.end() ? std::string() : b->second);
    }
    ::raise(SIGKILL);
    ::_exit(137);
}

}  // namespace

namespace file_layer {

std::string* inMemory(std::string_view path) { return g_memory ? g_memory->find(path) : nullptr; }

bool memoryInUse() { return g_memory != nullptr; }

bool faultHit(int& counter, int failAt) {
    ++counter;
    return failAt > 0 && counter == failAt;
}

// One file-system call of a set's commit or of finishing a stopped one (the
// test hook that stops the process at the n-th one).
void step() {
    ++g_faults.calls;
    if (g_faults.stopAt > 0 && g_faults.calls == g_faults.stopAt) ::raise(g_faults.stopSignal);
    if (g_disk.active && g_faults.calls == g_disk.at) losePower();
}

void fileCreated(const std::string& path) {
    if (!inRecordedDirectory(osPath(directoryPart(path)))) return;
    struct stat st {};
    if (::stat(osPath(path).c_str(), &st) == 0) g_disk.fileOf[st.st_ino] = ++g_disk.files;
}

void fileFlushed(const std::string& path) {
    ++g_faults.flushes;
    if (!inRecordedDirectory(osPath(directoryPart(path)))) return;
    struct stat st {};
    if (::stat(osPath(path).c_str(), &st) == 0) g_disk.bytes[g_disk.fileAt(st.st_ino)] = bytesOf(osPath(path));
}

void directoryFlushed(const std::string& dir) {
    ++g_faults.flushes;
    if (!inRecordedDirectory(osPath(dir))) return;
    g_disk.names.clear();
    for (const auto& [name, ino] : namesNow(g_disk.directory)) g_disk.names[name] = g_disk.fileAt(ino);
}

}  // namespace file_layer

std::string* MemoryFiles::find(std::string_view path) {
    for (auto& [p, contents] : files)
        if (p == path) return &contents;
    return nullptr;
}

void useMemoryFiles(MemoryFiles* files) { g_memory = files; }

FileFaults& fileFaults() { return g_faults; }

bool writeFaultHit() { return file_layer::faultHit(g_faults.writes, g_faults.failWriteAt); }
void resetFileFaults() {
    g_faults = FileFaults{};
    g_disk = DiskRecord{};
}

void planPowerLoss(std::string_view directory, int atCall) {
    g_disk = DiskRecord{};
    std::string dir = file_layer::osPath(nativePath(directory));
    if (!dir.empty() && dir.back() != '/') dir += '/';
    struct stat st {};
    if (::stat(dir.empty() ? "." : dir.c_str(), &st) != 0) return;
    g_disk.directory = dir.empty() ? "./" : dir;
    g_disk.device = st.st_dev;
    g_disk.inode = st.st_ino;
    for (const auto& [name, ino] : namesNow(g_disk.directory)) {
        g_disk.names[name] = g_disk.fileAt(ino);
        g_disk.bytes[g_disk.names[name]] = bytesOf(g_disk.directory + name);
    }
    g_disk.at = atCall;
    g_disk.active = true;
}

}  // namespace tavik
