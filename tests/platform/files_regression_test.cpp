// File layer faults found in review, kept as ordinary tests.
#include "platform/files.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace tavik {
namespace {

namespace fs = std::filesystem;

std::map<std::string, std::string> snapshot(const fs::path& dir) {
    std::map<std::string, std::string> m;
    for (const auto& e : fs::directory_iterator(dir)) {
        std::ifstream in(e.path(), std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        m[e.path().filename().string()] = s.str();
    }
    return m;
}

// Where the file system cannot make hard links (a FAT stick), the copy of an
// old file kept while a set is replaced is made by copying its bytes. A set
// whose rename fails part way then still comes back exactly as it was;
// before, the member already replaced was removed as if it had been new.
TEST(FilesRegression, ARenameFailingPartWayRestoresTheSetWithoutHardLinks) {
    std::string t = (fs::temp_directory_path() / "tavik_files_reg_XXXXXX").string();
    const fs::path dir = mkdtemp(t.data());
    const std::map<std::string, std::string> before = {{"a.td", "A0\r\n"}, {"a.JG1", "G0\r\n"}};
    for (int failedLink : {1, 2}) {
        SCOPED_TRACE("hard link " + std::to_string(failedLink) + " fails");
        for (const auto& e : fs::directory_iterator(dir)) fs::remove(e.path());
        for (const auto& [name, bytes] : before) std::ofstream(dir / name, std::ios::binary) << bytes;
        AtomicFileSet set;
        set.add(dir.string() + "/a.td", "A1\r\n");
        set.add(dir.string() + "/a.JG1", "G1\r\n");
        resetFileFaults();
        fileFaults().failLinkAt = failedLink;
        fileFaults().failRenameAt = 2;
        std::string error;
        EXPECT_FALSE(set.commit(error));
        resetFileFaults();
        EXPECT_NE(error.find("a.JG1"), std::string::npos) << error;
        EXPECT_EQ(snapshot(dir), before);
    }
    // Without any fault the copies are not needed and none is left behind.
    AtomicFileSet set;
    set.add(dir.string() + "/a.td", "A1\r\n");
    resetFileFaults();
    fileFaults().failLinkAt = 1;
    std::string error;
    EXPECT_TRUE(set.commit(error)) << error;
    resetFileFaults();
    EXPECT_EQ(snapshot(dir), (std::map<std::string, std::string>{{"a.td", "A1\r\n"}, {"a.JG1", "G0\r\n"}}));
    fs::remove_all(dir);
}

}  // namespace
}  // namespace tavik
