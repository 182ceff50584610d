#include "platform/user_dirs.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/files.h"
#include "platform/plain_console.h"
#include "platform/sjis.h"

namespace tavik {
namespace {

// "<path><what>: <the system's reason>", as the file layer words it.
std::string reason(std::string_view path, const char8_t* what, int err) {
    return nativePath(path) + sjis(what) + ": " + systemErrorText(err);
}

bool writeAll(int fd, std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

std::string withoutTrailingSeparators(std::string s) {
    while (s.size() > 1 && (s.back() == '/' || s.back() == '\\')) s.pop_back();
    return s;
}

}  // namespace

bool systemTextToInternal(std::string_view text, std::string& out) {
    if (localeUsesShiftJis()) {
        out = std::string(text);
        return true;
    }
    TextConversion c = utf8ToSjis(text);
    out = c.text;
    return c.ok;
}

std::string installedDefaultsDirectory(std::string_view exeDir) {
    if (exeDir.empty()) return "";
    std::string internal;
    if (!systemTextToInternal(exeDir, internal)) return "";
    const std::string dir = withoutTrailingSeparators(internal) + "/../share/tavik/home";
    for (const char* f : kHomeFiles)
        if (!fileExistsNoCase(dir + "/" + f)) return "";
    // Shown to the user: the plain path, without the "bin/.." detour.
    std::string plain = std::filesystem::path(systemPath(dir)).lexically_normal().string();
    std::string result;
    return systemTextToInternal(plain, result) ? withoutTrailingSeparators(result) : dir;
}

std::string installedDefaultsDirectory() { return installedDefaultsDirectory(executableDirectory()); }

std::string installedHelpDirectory(std::string_view exeDir) {
    if (exeDir.empty()) return "";
    std::string internal;
    if (!systemTextToInternal(exeDir, internal)) return "";
    const std::string dir = withoutTrailingSeparators(internal) + "/../share/tavik/help";
    std::error_code ec;
    if (!std::filesystem::is_directory(systemPath(dir), ec)) return "";
    std::string plain = std::filesystem::path(systemPath(dir)).lexically_normal().string();
    std::string result;
    return systemTextToInternal(plain, result) ? withoutTrailingSeparators(result) : dir;
}

std::string installedHelpDirectory() { return installedHelpDirectory(executableDirectory()); }

std::string perUserHomeDirectory() {
    const std::string config = userConfigDirectory();
    if (config.empty()) return "";
    std::string internal;
    if (!systemTextToInternal(config, internal)) return "";
    return withoutTrailingSeparators(internal) + "/tavik";
}

std::string installedPerUserHome() { return installedDefaultsDirectory().empty() ? "" : perUserHomeDirectory(); }

std::string executableDirectory() {
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty()) return "";
    return exe.parent_path().string();
}

namespace {

// $variable when it is an absolute path, else the home + `inHome`; "" when
// the user has no home.
std::string xdgDirectory(const char* variable, const char* inHome) {
    const char* xdg = std::getenv(variable);
    if (xdg && xdg[0] == '/') return xdg;
    std::string home;
    if (const char* h = std::getenv("HOME"); h && h[0] == '/') {
        home = h;
    } else if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/') {
        home = pw->pw_dir;
    }
    if (home.empty()) return "";
    while (home.size() > 1 && home.back() == '/') home.pop_back();
    return (home == "/" ? "" : home) + inHome;
}

}  // namespace

std::string userConfigDirectory() { return xdgDirectory("XDG_CONFIG_HOME", "/.config"); }

std::string userStateDirectory() { return xdgDirectory("XDG_STATE_HOME", "/.local/state"); }

std::string userCacheDirectory() {
    const std::string base = xdgDirectory("XDG_CACHE_HOME", "/.cache");
    if (base.empty()) return "";
    std::string internal;
    if (!systemTextToInternal(withoutTrailingSeparators(base) + "/tavik", internal)) return "";
    return internal + "/";
}

std::string absolutePath(std::string_view path) {
    std::string native = nativePath(path);
    if (!native.empty() && native[0] == '/') return native;
    std::error_code ec;
    std::filesystem::path cwd = std::filesystem::current_path(ec);
    std::string internal;
    if (ec || !systemTextToInternal(cwd.string(), internal)) return native;
    if (internal.empty() || internal.back() != '/') internal += '/';
    while (native.rfind("./", 0) == 0) native.erase(0, 2);
    return internal + native;
}

bool directoryWritable(std::string_view directory) {
    std::string dir = systemPath(nativePath(directory));
    if (dir.empty()) dir = ".";
    return ::access(dir.c_str(), W_OK | X_OK) == 0;
}

std::string otherUsersFile(std::string_view path) {
    struct stat st {};
    if (::stat(systemPath(nativePath(path)).c_str(), &st) != 0 || st.st_uid == ::geteuid()) return "";
    const passwd* pw = ::getpwuid(st.st_uid);
    std::string owner;
    if (!pw || !pw->pw_name || !systemTextToInternal(pw->pw_name, owner)) owner = std::to_string(st.st_uid);
    return owner;
}

bool createFileIfMissing(std::string_view path, std::string_view contents, bool& existed, std::string& error) {
    existed = fileExistsNoCase(path) || !findPathNoCase(path).empty();
    if (existed) return true;
    const std::string target = systemPath(path);
    std::string temp = systemPath(directoryPart(nativePath(path))) + ".tavik-new-XXXXXX";
    int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        error = reason(path, u8" を作成できません", errno);
        return false;
    }
    bool ok = writeAll(fd, contents) && ::fsync(fd) == 0;
    int err = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok) {
        // mkstemp made it 0600; a settings file is as readable as any other.
        mode_t mask = ::umask(0);
        ::umask(mask);
        ::chmod(temp.c_str(), 0666 & ~mask);
        // link() never replaces: an existing name makes it fail with EEXIST.
        if (::link(temp.c_str(), target.c_str()) != 0) {
            err = errno;
            if (err == EEXIST) {
                existed = true;
            } else {
                ok = false;
            }
        }
    }
    ::unlink(temp.c_str());
    if (!ok) error = reason(path, u8" に書き込めません", err);
    return ok;
}

bool createDirectories(std::string_view path, std::string& error) {
    std::error_code ec;
    const std::filesystem::path p(systemPath(nativePath(path)));
    std::filesystem::create_directories(p, ec);
    if (std::filesystem::is_directory(p)) return true;
    error = sjis(u8"ディレクトリ ") + nativePath(path) + sjis(u8" を作成できません: ") +
            (ec ? systemErrorText(ec.value()) : sjis(u8"同じ名前のファイルがあります"));
    return false;
}

}  // namespace tavik
