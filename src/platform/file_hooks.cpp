#include "platform/file_hooks.h"

#include <signal.h>

#include "platform/file_layer.h"

namespace tavik {
namespace {

FileFaults g_faults;  // test hook only; never set by the program itself
MemoryFiles* g_memory = nullptr;  // fuzzing hook only; never set by the program itself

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
void resetFileFaults() { g_faults = FileFaults{}; }

}  // namespace tavik
