// File layer faults found in review, kept as ordinary tests.
#include "platform/files.h"
#include "support/scratch_dir.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace tavik {
namespace {

namespace fs = std::filesystem;

using test::snapshot;

// Where the file system cannot make hard links (a FAT stick), the copy of an
// old file kept while a set is replaced is made by copying its bytes. A set
// whose rename fails part way then still comes back exactly as it was;
// before, the member already replaced was removed as if it had been new.
// Rules C3 and C7 of the set commit.
TEST(FilesRegression, ARenameFailingPartWayRestoresTheSetWithoutHardLinks) {
    test::ScratchDir scratch("files-reg");
    const fs::path dir = scratch.root;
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
}

}  // namespace
}  // namespace tavik
