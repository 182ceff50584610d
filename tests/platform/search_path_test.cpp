/*
 * Checks how a delimited list is split into fields and how a file is looked up through the current
 * directory, TAVIK and PATH. The list cases come from a table. The lookup cases share a fixture
 * that moves the process into a scratch directory and clears TAVIK, after which a test creates its
 * files, sets the variables and compares the path returned. Working directory and environment
 * belong to the whole process, so these tests cannot run side by side in threads.
 */
#include "platform/search_path.h"
#include "support/scratch_dir.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace tavik {
namespace {

namespace fs = std::filesystem;

TEST(ListFields, CountAndPick) {
    struct Case {
        const char* list;
        int count;
        const char* fields[4];  // fields 1..3 and field 9 (beyond the end)
    };
    // An index past the end gives the last field: field 9 of "a;b;c" is "c". A trailing separator
    // adds no field, so "a;b;" counts 2, but an empty field in the middle does count, so "a;;b"
    // has 3.
    const Case cases[] = {
        {"a;b;c", 3, {"a", "b", "c", "c"}},
        {"a;b;", 2, {"a", "b", "b", "b"}},
        {"a;;b", 3, {"a", "", "b", "b"}},
        {"", 0, {"", "", "", ""}},
        {"only", 1, {"only", "only", "only", "only"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(countListFields(c.list), c.count) << c.list;
        EXPECT_EQ(listField(c.list, 1), c.fields[0]) << c.list;
        EXPECT_EQ(listField(c.list, 2), c.fields[1]) << c.list;
        EXPECT_EQ(listField(c.list, 3), c.fields[2]) << c.list;
        EXPECT_EQ(listField(c.list, 9), c.fields[3]) << c.list;
        // Fields count from 1; zero and below give the empty text instead of the nearest field.
        EXPECT_EQ(listField(c.list, 0), "") << c.list;
        EXPECT_EQ(listField(c.list, -1), "") << c.list;
    }
    EXPECT_EQ(countListFields("/a:/b;/c", ";:"), 3);
    EXPECT_EQ(listField("/a:/b;/c", 2, ";:"), "/b");
}

// A scratch directory made the current one for the test, with TAVIK and
// PATH saved and restored.
struct SearchPath : ::testing::Test {
    fs::path old = fs::current_path();
    test::ScratchDir scratch{"search"};
    const fs::path root = scratch.root;
    std::string savedTavik, savedPath;
    // Tells an unset TAVIK from one set to the empty text, so that TearDown can unset it again.
    bool hadTavik = false;

    void SetUp() override {
        fs::create_directories(root / "cwd");
        fs::current_path(root / "cwd");
        if (const char* t = getenv("TAVIK")) hadTavik = true, savedTavik = t;
        savedPath = getenv("PATH") ? getenv("PATH") : "";
        unsetenv("TAVIK");
    }
    void TearDown() override {
        // Leaves the scratch tree before the scratch member is destroyed.
        fs::current_path(old);
        if (hadTavik) setenv("TAVIK", savedTavik.c_str(), 1); else unsetenv("TAVIK");
        setenv("PATH", savedPath.c_str(), 1);
    }
    std::string dir(const std::string& name) {
        fs::create_directories(root / name);
        return (root / name).string();
    }
    void touch(const fs::path& p) { std::FILE* f = std::fopen(p.c_str(), "w"); ASSERT_NE(f, nullptr); std::fclose(f); }
};

TEST_F(SearchPath, CurrentDirectoryComesFirstWhateverTavikSays) {
    std::string other = dir("home");
    touch(fs::path(other) / "WAKU.MEM");
    touch("waku.mem");
    setenv("TAVIK", other.c_str(), 1);
    EXPECT_EQ(findOnSearchPath("WAKU.MEM"), "waku.mem");  // the spelling on disk
}

TEST_F(SearchPath, SecondDirectoryOfTavikEitherSeparator) {
    std::string a = dir("a"), b = dir("b");
    touch(fs::path(b) / "waku.mem");
    setenv("TAVIK", (a + ";" + b).c_str(), 1);
    EXPECT_EQ(findOnSearchPath("WAKU.MEM"), b + "/waku.mem");
    setenv("TAVIK", (a + ":" + b).c_str(), 1);
    EXPECT_EQ(findOnSearchPath("WAKU.MEM"), b + "/waku.mem");
    setenv("TAVIK", (a + ";;" + b + ";").c_str(), 1);
    EXPECT_EQ(findOnSearchPath("WAKU.MEM"), b + "/waku.mem");
}

TEST_F(SearchPath, PathWhenTavikIsEmptyAndOnlyColonsSplitIt) {
    std::string d = dir("semi;colon");
    touch(fs::path(d) / "Waku.Mem");
    // A value of blanks counts as empty, so the search goes on to PATH. Splitting PATH at ";" as
    // well would cut the directory's name in two and miss the file.
    setenv("TAVIK", "   ", 1);
    setenv("PATH", ("/nonexistent:" + d).c_str(), 1);
    EXPECT_EQ(findOnSearchPath("WAKU.MEM"), d + "/Waku.Mem");
    // Not found anywhere: the empty text.
    setenv("PATH", "/nonexistent", 1);
    EXPECT_EQ(findOnSearchPath("WAKU.MEM"), "");
}

TEST_F(SearchPath, DirectoryEndingInSeparatorIsJoinedAsItStands) {
    std::string d = dir("home");
    touch(fs::path(d) / "WAKU.MEM");
    setenv("TAVIK", (d + "/").c_str(), 1);
    // The entry keeps its own slash and the join adds another; the system reads the two as one.
    EXPECT_EQ(findOnSearchPath("WAKU.MEM"), d + "//WAKU.MEM");
}

TEST_F(SearchPath, EnvironmentEntryWithBlanksAroundKeyAndValue) {
    std::string d = dir("spaced");
    touch(fs::path(d) / "WAKU.MEM");
    // putenv keeps the pointer instead of copying the text, so the string must outlive the entry;
    // hence static.
    static std::string entry;
    entry = " TAVIK = " + d + " ";
    putenv(entry.data());
    EXPECT_EQ(environmentValue("tavik"), d);
    EXPECT_EQ(findOnSearchPath("WAKU.MEM"), d + "/WAKU.MEM");
    // Remove the odd entry again (its key is " TAVIK ").
    unsetenv(" TAVIK ");
    EXPECT_EQ(environmentValue("TAVIK"), "");
}

}  // namespace
}  // namespace tavik
