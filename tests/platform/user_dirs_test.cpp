#include "platform/user_dirs.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include "support/scratch_dir.h"

namespace tavik {
namespace {

namespace fs = std::filesystem;

// Sets (or, with nullopt, removes) an environment variable for one scope.
struct EnvSetting {
    std::string name;
    std::optional<std::string> old;
    EnvSetting(const char* n, std::optional<std::string> value) : name(n) {
        if (const char* v = ::getenv(n)) old = v;
        if (value) ::setenv(n, value->c_str(), 1);
        else ::unsetenv(n);
    }
    ~EnvSetting() {
        if (old) ::setenv(name.c_str(), old->c_str(), 1);
        else ::unsetenv(name.c_str());
    }
};

using Scratch = test::ScratchDir;

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void put(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

TEST(UserDirs, ConfigDirectoryFollowsXdgThenHome) {
    struct Case {
        std::optional<std::string> xdg, home;
        std::string expected;
    };
    const Case cases[] = {
        {"/x/conf", "/home/u", "/x/conf"},
        {"relative/conf", "/home/u", "/home/u/.config"},  // a relative XDG_CONFIG_HOME is ignored
        {"", "/home/u/", "/home/u/.config"},
        {std::nullopt, "/home/u", "/home/u/.config"},
        {std::nullopt, "/", "/.config"},
    };
    for (const Case& c : cases) {
        EnvSetting xdg("XDG_CONFIG_HOME", c.xdg);
        EnvSetting home("HOME", c.home);
        EXPECT_EQ(userConfigDirectory(), c.expected) << c.xdg.value_or("(unset)") << " " << c.home.value_or("(unset)");
    }
    EnvSetting xdg("XDG_CONFIG_HOME", "/x/conf");
    EXPECT_EQ(perUserHomeDirectory(), "/x/conf/tavik");
}

TEST(UserDirs, CacheDirectoryFollowsXdgThenHome) {
    struct Case {
        std::optional<std::string> xdg, home;
        std::string expected;
    };
    const Case cases[] = {
        {"/x/cache", "/home/u", "/x/cache/tavik/"},
        {"/x/cache/", "/home/u", "/x/cache/tavik/"},
        {"relative", "/home/u", "/home/u/.cache/tavik/"},  // a relative XDG_CACHE_HOME is ignored
        {std::nullopt, "/home/u/", "/home/u/.cache/tavik/"},
        {std::nullopt, "/", "/.cache/tavik/"},
    };
    for (const Case& c : cases) {
        EnvSetting xdg("XDG_CACHE_HOME", c.xdg);
        EnvSetting home("HOME", c.home);
        EXPECT_EQ(userCacheDirectory(), c.expected) << c.xdg.value_or("(unset)") << " " << c.home.value_or("(unset)");
    }
}

TEST(UserDirs, AbsolutePathsAndWritableFolders) {
    const std::string cwd = fs::current_path().string();
    EXPECT_EQ(absolutePath("/a/b.hpl"), "/a/b.hpl");
    EXPECT_EQ(absolutePath("b.hpl"), cwd + "/b.hpl");
    EXPECT_EQ(absolutePath("./d\\b.hpl"), cwd + "/d/b.hpl");
    EXPECT_EQ(absolutePath(""), cwd + "/");
    EXPECT_TRUE(directoryWritable(""));
    EXPECT_FALSE(directoryWritable("/no/such/folder/"));
    if (::geteuid() != 0) {
        EXPECT_FALSE(directoryWritable("/"));
    }
}

TEST(UserDirs, InstalledDefaultsOnlyWhenAllThreeFilesAreBesideBin) {
    Scratch s;
    fs::create_directories(s.root / "bin");
    fs::create_directories(s.root / "share" / "tavik" / "home");
    EXPECT_EQ(installedDefaultsDirectory((s.root / "bin").string()), "");
    put(s.root / "share/tavik/home/waku.mem", "w");
    put(s.root / "share/tavik/home/work.mem", "w");
    EXPECT_EQ(installedDefaultsDirectory((s.root / "bin").string()), "");  // sorvak.ini is missing
    put(s.root / "share/tavik/home/SORVAK.INI", "s");                      // any case
    EXPECT_EQ(installedDefaultsDirectory((s.root / "bin").string()), (s.root / "share/tavik/home").string());
    EXPECT_EQ(installedDefaultsDirectory((s.root / "bin/").string()), (s.root / "share/tavik/home").string());
    EXPECT_EQ(installedDefaultsDirectory(""), "");
    // The test binary itself lives in a build tree: not installed.
    EXPECT_EQ(installedDefaultsDirectory(), "");
    EXPECT_EQ(installedPerUserHome(), "");
    EXPECT_EQ(executableDirectory(), fs::canonical("/proc/self/exe").parent_path().string());
}

TEST(UserDirs, CreateFileIfMissingNeverReplaces) {
    Scratch s;
    const mode_t old = ::umask(022);
    bool existed = true;
    std::string error;
    const std::string path = (s.root / "work.mem").string();
    ASSERT_TRUE(createFileIfMissing(path, "new\r\n", existed, error)) << error;
    EXPECT_FALSE(existed);
    EXPECT_EQ(slurp(path), "new\r\n");
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);

    // Already there, in this or any other case: left alone.
    put(s.root / "WAKU.MEM", "mine");
    for (const char* name : {"work.mem", "waku.mem"}) {
        ASSERT_TRUE(createFileIfMissing((s.root / name).string(), "other", existed, error)) << error;
        EXPECT_TRUE(existed) << name;
    }
    EXPECT_EQ(slurp(s.root / "work.mem"), "new\r\n");
    EXPECT_EQ(slurp(s.root / "WAKU.MEM"), "mine");
    EXPECT_FALSE(fs::exists(s.root / "waku.mem"));
    // No temporary file is left behind.
    int entries = 0;
    for (const auto& e : fs::directory_iterator(s.root)) entries += e.is_regular_file();
    EXPECT_EQ(entries, 2);

    // A directory that cannot be written gives a reason, not a crash.
    EXPECT_FALSE(createFileIfMissing((s.root / "nodir" / "x").string(), "x", existed, error));
    EXPECT_NE(error.find("nodir"), std::string::npos) << error;
    ::umask(old);
}

TEST(UserDirs, CreateDirectoriesMakesParentsAndReportsAFileInTheWay) {
    Scratch s;
    std::string error;
    EXPECT_TRUE(createDirectories((s.root / "a" / "b" / "c").string(), error)) << error;
    EXPECT_TRUE(fs::is_directory(s.root / "a" / "b" / "c"));
    EXPECT_TRUE(createDirectories((s.root / "a").string(), error));  // already there
    put(s.root / "file", "x");
    EXPECT_FALSE(createDirectories((s.root / "file" / "sub").string(), error));
    EXPECT_NE(error.find("file/sub"), std::string::npos) << error;
}

}  // namespace
}  // namespace tavik
