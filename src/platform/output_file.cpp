#include "platform/output_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "platform/files.h"
#include "platform/plain_console.h"
#include "platform/sjis.h"

namespace tavik {
namespace {

// "<path><what>: <the system's reason>", as the file layer words it.
std::string reasonFor(const char8_t* what, const std::string& path, int err) {
    return path + sjis(what) + ": " + systemErrorText(err);
}

std::string temporaryFor(const std::string& path) {
    unsigned int r = 0;
    if (::getrandom(&r, sizeof r, 0) != static_cast<ssize_t>(sizeof r))
        r = static_cast<unsigned>(::getpid()) ^ static_cast<unsigned>(::time(nullptr));
    return directoryPart(path) + "." + namePart(path) + ".tmp" + std::to_string(r % 1000000);
}

}  // namespace

bool openOutputFile(const std::string& path, OutputFile& file, std::string& error) {
    file = OutputFile{};
    file.path = path;
    for (int attempt = 0; attempt < 16; ++attempt) {
        file.temporary = temporaryFor(path);
        file.fd = ::open(systemPath(file.temporary).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (file.fd >= 0) return true;
        if (errno != EEXIST) break;
    }
    error = reasonFor(u8" を作成できません", path, errno);
    file.temporary.clear();
    return false;
}

bool writeOutputFile(OutputFile& file, std::string_view bytes) {
    if (file.failed || file.fd < 0) return false;
    FileFaults& faults = fileFaults();
    if (++faults.writes == faults.failWriteAt) {
        file.failed = true;
        file.error = reasonFor(u8" に書き込めません", file.path, EIO);
        return false;
    }
    while (!bytes.empty()) {
        ssize_t n = ::write(file.fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            file.failed = true;
            file.error = reasonFor(u8" に書き込めません", file.path, errno);
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

void abandonOutputFile(OutputFile& file) {
    if (file.fd >= 0) ::close(file.fd);
    file.fd = -1;
    if (!file.temporary.empty()) ::unlink(systemPath(file.temporary).c_str());
    file.temporary.clear();
}

bool commitOutputFile(OutputFile& file, std::string& error) {
    if (file.failed || file.fd < 0) {
        error = file.error.empty() ? reasonFor(u8" に書き込めません", file.path, EIO) : file.error;
        abandonOutputFile(file);
        return false;
    }
    // A conversion can be made again: no waiting for the disk.
    if (::close(file.fd) != 0) {
        error = reasonFor(u8" に書き込めません", file.path, errno);
        file.fd = -1;
        abandonOutputFile(file);
        return false;
    }
    file.fd = -1;
    if (!moveRebuiltIntoPlace(file.temporary, file.path, error)) {
        abandonOutputFile(file);
        return false;
    }
    file.temporary.clear();
    return true;
}

}  // namespace tavik
