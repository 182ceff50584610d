// Project names in Japanese. A name is matched ignoring the case of its
// ASCII letters only, one Shift-JIS character at a time: the second byte of
// a double-byte character is never a letter, so ア (83 41) and ヂ (83 61)
// are two names, not one name in two cases. Beside a set of one of them the
// other is found, loaded, saved, checked for changes and cleaned up as a
// set of its own. A second byte of 0x5C (表 95 5C, ソ 83 5C, 能 94 5C) is
// neither a letter nor a separator. (Rule C10 of the set commit: only the
// set's own temporaries are removed.)
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/files.h"
#include "platform/sjis.h"
#include "project/data_files.h"
#include "project/file_set_state.h"
#include "project/profile_project.h"
#include "project_test_files.h"

namespace tavik {
namespace {

using test::FileMap;
using test::snapshot;
using Scratch = test::ScratchDir;

std::string utf8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

// Pairs whose bytes differ only in a second byte that would be an ASCII
// letter of the other case: the name on disk, the name asked for.
struct NamePair {
    const char8_t* onDisk;
    const char8_t* asked;
};
std::vector<NamePair> pairs() {
    const std::vector<NamePair> one = {
        {u8"ア", u8"ヂ"},      // 83 41 / 83 61
        {u8"泥", u8"電"},      // 93 44 / 93 64
        {u8"鼎", u8"田"},      // 93 43 / 93 63
        {u8"０", u8"Ｐ"},      // 82 4F / 82 6F
        {u8"図面ア", u8"図面ヂ"},  // the character after others
    };
    std::vector<NamePair> both = one;
    for (const NamePair& p : one) both.push_back({p.asked, p.onDisk});  // lower case on disk, upper asked
    return both;
}

// The fixture set under another name (names on disk in UTF-8).
FileMap roundSetNamed(const std::string& utf8Name) {
    FileMap m;
    for (const auto& [name, bytes] : test::roundSet()) m[utf8Name + name.substr(5)] = bytes;
    return m;
}

bool load(ProfileProject& p, const std::string& directory, const std::string& name, std::string& message) {
    return test::loadNamed(directory, name, p, message);
}

TEST(DoubleByteNames, AnotherNameIsNeverFoundInPlaceOfTheAskedOne) {
    Scratch dir;
    for (const NamePair& n : pairs()) {
        SCOPED_TRACE(utf8(n.onDisk) + " on disk, " + utf8(n.asked) + " asked");
        dir.reset({{utf8(n.onDisk) + ".td", "x"}});
        const std::string asked = dir.prefix() + sjis(n.asked) + ".td";
        EXPECT_EQ(findPathNoCase(asked), "");
        EXPECT_FALSE(fileExistsNoCase(asked));
        EXPECT_EQ(pathForWriting(asked), asked);
        // The ASCII letters of the name still match in either case.
        EXPECT_EQ(findPathNoCase(dir.prefix() + sjis(n.onDisk) + ".TD"), dir.prefix() + sjis(n.onDisk) + ".td");
    }
}

TEST(DoubleByteNames, LoadingAndSavingTouchOnlyTheSetOfThatName) {
    Scratch dir;
    for (const NamePair& n : pairs()) {
        SCOPED_TRACE(utf8(n.onDisk) + " on disk, " + utf8(n.asked) + " asked");
        const FileMap there = roundSetNamed(utf8(n.onDisk));
        dir.reset(there);
        ProfileProject p;
        std::string message;
        EXPECT_FALSE(load(p, dir.prefix(), sjis(n.asked), message)) << "the other set was loaded";
        EXPECT_EQ(snapshot(dir.root), there);

        ProfileProject edited = test::editedRoundProject(dir.prefix());
        edited.currentFileName = sjis(n.asked);
        ASSERT_TRUE(saveProject(edited, message)) << toUtf8(message);
        FileMap after = snapshot(dir.root);
        ASSERT_EQ(after.size(), 8u) << "a set of its own beside the other";
        for (const auto& [name, bytes] : there) EXPECT_EQ(after[name], bytes) << name;
        // Loaded back by its own name: the saved set, not the other.
        ASSERT_TRUE(load(p, dir.prefix(), sjis(n.asked), message)) << toUtf8(message);
        EXPECT_EQ(p.datumLevel(), 12.5f);
    }
}

// A project loaded as one name and then saved under the other is a save to
// another set: what happens to the first set's files since the load does
// not concern it. Under the same name spelled in another case it does.
TEST(DoubleByteNames, TheChangedSinceLoadCheckComparesOnlyTheSameSet) {
    Scratch dir;
    for (const NamePair& n : pairs()) {
        SCOPED_TRACE(utf8(n.onDisk) + " on disk, " + utf8(n.asked) + " saved to");
        dir.reset(roundSetNamed(utf8(n.onDisk)));
        ProfileProject p;
        std::string message;
        ASSERT_TRUE(load(p, dir.prefix(), sjis(n.onDisk), message)) << toUtf8(message);
        dir.write(utf8(n.onDisk) + ".JG1", "     0.000     1.000\r\n");  // another program's change
        EXPECT_FALSE(membersChangedSinceLoad(p).empty()) << "the change to the loaded set was missed";
        p.currentFileName = sjis(n.asked);
        EXPECT_TRUE(membersChangedSinceLoad(p).empty());
    }
    dir.reset(test::roundSet());
    ProfileProject p;
    std::string message;
    ASSERT_TRUE(load(p, dir.prefix(), "round", message));
    dir.write("round.JG1", "     0.000     1.000\r\n");
    p.currentFileName = "ROUND";
    EXPECT_EQ(membersChangedSinceLoad(p), std::vector<std::string>{"round.JG1"});
}

// Finishing a stopped save of one name, or saving it, leaves the other
// name's temporaries alone; its own go.
TEST(DoubleByteNames, OnlyTheSetsOwnTemporariesAreRemoved) {
    Scratch dir;
    for (const NamePair& n : pairs()) {
        SCOPED_TRACE(utf8(n.onDisk) + " temporaries, " + utf8(n.asked) + " finished and saved");
        const std::string d = utf8(n.onDisk);
        FileMap start = roundSetNamed(d);
        start["." + d + ".td.tmp123"] = "new td";
        start["." + d + ".JG1.tmp5.old"] = "old jg1";
        dir.reset(start);
        std::string message;
        EXPECT_TRUE(finishStoppedProjectSave(dir.prefix(), sjis(n.asked), message)) << toUtf8(message);
        removeStaleTemporaries(dir.prefix() + sjis(n.asked) + ".td", -1);  // a plot's clean-up, at any age
        EXPECT_EQ(snapshot(dir.root), start);
        ProfileProject edited = test::editedRoundProject(dir.prefix());
        edited.currentFileName = sjis(n.asked);
        ASSERT_TRUE(saveProject(edited, message)) << toUtf8(message);
        FileMap after = snapshot(dir.root);
        for (const auto& [name, bytes] : start) EXPECT_EQ(after[name], bytes) << name;
        EXPECT_TRUE(finishStoppedProjectSave(dir.prefix(), sjis(n.onDisk), message));
        EXPECT_FALSE(dir.exists("." + d + ".td.tmp123"));
        EXPECT_FALSE(dir.exists("." + d + ".JG1.tmp5.old"));
    }
}

// Names with 0x5C as a second byte, and an ASCII letter in another case,
// are found, loaded, saved and cleaned up as before.
TEST(DoubleByteNames, ASecondByteOf5CIsPartOfTheName) {
    Scratch dir;
    for (const char8_t* name : {u8"表", u8"ソ", u8"能", u8"表ソ能a"}) {
        const std::string u = utf8(name);
        SCOPED_TRACE(u);
        FileMap start = roundSetNamed(u);
        start["." + u + ".td.tmp77"] = "stale";
        dir.reset(start);
        std::string spelled = sjis(name);
        if (spelled.back() == 'a') spelled.back() = 'A';
        EXPECT_EQ(findPathNoCase(dir.prefix() + spelled + ".Td"), dir.prefix() + sjis(name) + ".td");
        ProfileProject p;
        std::string message;
        ASSERT_TRUE(load(p, dir.prefix(), spelled, message)) << toUtf8(message);
        EXPECT_EQ(p.currentFileName, sjis(name));  // as spelled on disk
        EXPECT_FALSE(dir.exists("." + u + ".td.tmp77"));
        p.datumLevel() = 3.5f;
        ASSERT_TRUE(saveProject(p, message)) << toUtf8(message);
        EXPECT_EQ(snapshot(dir.root).size(), 4u);  // rewritten in place, no second copy
        ASSERT_TRUE(load(p, dir.prefix(), sjis(name), message));
        EXPECT_EQ(p.datumLevel(), 3.5f);
    }
}

}  // namespace
}  // namespace tavik
