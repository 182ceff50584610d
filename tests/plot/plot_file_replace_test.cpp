// The plot file replaced whole, and the file it replaced reused.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "platform/files.h"
#include "platform/sjis.h"
#include "plot/hpgl_writer.h"
#include "plot/plot_channels.h"
#include "plot_test_support.h"

namespace tavik {
namespace {

class PlotFileOnDisk : public test::PlotRunFixture {};

// A plot file is written under a temporary name and put in place whole. The
// file it replaced is kept and written over by the next plot; a shorter plot
// cuts it to its own length. Temporaries left by a plot that was killed go
// once they are old; a younger one may be another plot's and stays.
TEST_F(PlotFileOnDisk, PlotFilesArePutInPlaceWholeAndTheOldOneReused) {
    std::string error;
    const std::string plot = data + "P.hpl", spare = data + ".P.hpl.spare";
    put(data + ".P.hpl.tmp1", "killed long ago");
    put(data + ".P.hpl.tmp2", "another plot, still writing");
    std::filesystem::last_write_time(data + ".P.hpl.tmp1",
                                     std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    ASSERT_TRUE(openFileOutput(out, plot, error)) << error;
    EXPECT_FALSE(exists(data + ".P.hpl.tmp1"));
    EXPECT_TRUE(exists(data + ".P.hpl.tmp2"));
    std::filesystem::remove(data + ".P.hpl.tmp2");
    writeRecord(out, "IN;SP 1;PU 0,0;PD 400,400;");
    EXPECT_FALSE(exists(plot));  // not yet: nobody reads half a plot
    ASSERT_TRUE(closeSink(out, error)) << error;
    EXPECT_EQ(get(plot), "IN;SP 1;PU 0,0;PD 400,400;\r\n");
    EXPECT_FALSE(exists(spare));  // there was no older plot file

    ASSERT_TRUE(openFileOutput(out, plot, error)) << error;
    writeRecord(out, "IN;");
    ASSERT_TRUE(closeSink(out, error)) << error;
    EXPECT_EQ(get(plot), "IN;\r\n");
    EXPECT_EQ(get(spare), "IN;SP 1;PU 0,0;PD 400,400;\r\n");  // the replaced one, kept

    ASSERT_TRUE(openFileOutput(out, plot, error)) << error;
    EXPECT_FALSE(exists(spare));  // taken over
    writeRecord(out, "IN;SP 2;");
    ASSERT_TRUE(closeSink(out, error)) << error;
    EXPECT_EQ(get(plot), "IN;SP 2;\r\n");  // written over the kept file and cut to its length
    EXPECT_EQ(get(spare), "IN;\r\n");

    // A failed write leaves the previous plot file as it was and no temporary.
    ASSERT_TRUE(openFileOutput(out, plot, error)) << error;
    out.writeFailed = true;
    out.writeError = plot + sjis(u8" に書き込めません: デバイスに空き領域がありません");
    EXPECT_FALSE(closeSink(out, error));
    EXPECT_EQ(get(plot), "IN;SP 2;\r\n");
    for (const auto& e : std::filesystem::directory_iterator(data))
        EXPECT_EQ(e.path().filename().string().find(".P.hpl.tmp"), std::string::npos) << e.path();
}

}  // namespace
}  // namespace tavik
