#include "plot/plot_channels.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "platform/files.h"
#include "support/locale_scope.h"
#include "plot/hpgl_writer.h"
#include "plot/labels.h"
#include "platform/sjis.h"
#include "plot_test_support.h"

namespace tavik {
namespace {

using test::PlotRunFixture;

std::string pad(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

TEST(FrameFile, FourNumbersInFourteenColumnZones) {
    // Each item is a print item (sign place, digits, one blank), the first
    // three padded to the end of their 14-column zone.
    EXPECT_EQ(frameFileText({430, 200, 15200, 10800}),
              " 430 " + pad(9) + " 200 " + pad(9) + " 15200 " + pad(7) + " 10800 \r\n");
    EXPECT_EQ(frameFileText({-10, 0.5f, 0, 1234567}),
              "-10 " + pad(10) + " .5 " + pad(10) + " 0 " + pad(11) + " 1234567 \r\n");
    // An item that fills its zone needs no padding.
    EXPECT_EQ(frameFileText({1.234567e-5f, 1, 2, 3}),
              " 1.234567E-05 " + std::string(" 1 ") + pad(11) + " 2 " + pad(11) + " 3 \r\n");
}

TEST(FrameFile, ReadsBlanksOrCommasAndReportsTheLine) {
    PlotFrame f;
    std::string error;
    ASSERT_TRUE(parseFrameText(" 430, 200 ,15200 10800\r\n", "waku.mem", f, error)) << error;
    EXPECT_EQ(f.p1x, 430);
    EXPECT_EQ(f.p1y, 200);
    EXPECT_EQ(f.p2x, 15200);
    EXPECT_EQ(f.p2y, 10800);
    ASSERT_TRUE(parseFrameText("1E+07 .5 -3 2\r\n", "waku.mem", f, error)) << error;
    EXPECT_EQ(f.p1x, 1e7f);
    EXPECT_EQ(f.p1y, 0.5f);

    PlotFrame kept{1, 2, 3, 4};
    EXPECT_FALSE(parseFrameText(" 430  200  15200\r\n", "home/waku.mem", kept, error));
    EXPECT_EQ(error, sjis(u8"home/waku.mem の 1 行目: 枠 P1x,P1y,P2x,P2y の 4 つの数値が読めません。"));
    EXPECT_EQ(kept.p1x, 1);
    EXPECT_FALSE(parseFrameText("1 2\r\nthree 4\r\n", "waku.mem", kept, error));
    EXPECT_NE(error.find(sjis(u8" 2 行目")), std::string::npos) << error;
    EXPECT_FALSE(parseFrameText("", "waku.mem", kept, error));
}

class FrameFileOnDisk : public PlotRunFixture {};

TEST_F(FrameFileOnDisk, FoundWhateverItsCaseAndReplacedAtomically) {
    std::filesystem::rename(home + "waku.mem", home + "WAKU.MEM");
    PlotFrame f;
    std::string error;
    ASSERT_TRUE(readFrameFile(home, f, error)) << error;
    EXPECT_EQ(f.p2x, 15200);

    ASSERT_TRUE(writeFrameFile(home, {170, 602, 15370, 10602}, error)) << error;
    EXPECT_FALSE(exists(home + "waku.mem"));  // rewritten under its own spelling
    EXPECT_EQ(get(home + "WAKU.MEM"), " 170 " + pad(9) + " 602 " + pad(9) + " 15370 " + pad(7) + " 10602 \r\n");

    fileFaults().failWriteAt = fileFaults().writes + 1;
    EXPECT_FALSE(writeFrameFile(home, {1, 2, 3, 4}, error));
    resetFileFaults();
    EXPECT_EQ(get(home + "WAKU.MEM"), " 170 " + pad(9) + " 602 " + pad(9) + " 15370 " + pad(7) + " 10602 \r\n");

    std::filesystem::remove(home + "WAKU.MEM");
    EXPECT_FALSE(readFrameFile(home, f, error));
    EXPECT_NE(error.find("waku.mem"), std::string::npos);
}

TEST_F(FrameFileOnDisk, FileSinkIsCreatedAndClosed) {
    std::string error;
    ASSERT_TRUE(openFileOutput(out, data + "A.hpl", error)) << error;
    writeRecord(out, "IN;");
    ASSERT_TRUE(closeSink(out, error)) << error;
    EXPECT_EQ(get(data + "A.hpl"), "IN;\r\n");
    EXPECT_EQ(out.sinkKind, SinkKind::None);
    EXPECT_FALSE(openFileOutput(out, root + "/missing/dir/A.hpl", error));
    EXPECT_NE(error.find("missing/dir/A.hpl"), std::string::npos);
}

// A plot file gets the records in the order written, whatever their sizes:
// many small ones filling block after block, one far larger than a block,
// labels, and whatever is still buffered at the close.
TEST_F(FrameFileOnDisk, PlotFileHoldsEveryRecordInOrder) {
    auto writeAll = [](PlotOutput& o, PlotTransform& t) {
        for (int i = 0; i < 5000; ++i) {
            writeAbsMove(o, t, static_cast<float>(i), static_cast<float>(-i));
            writeRecord(o, "SP 2;");
            if (i == 2500) writeRecords(o, std::string(100000, 'x') + "\r\n");
            if (i % 100 == 0) drawLabel(o, t, 1, 2, 0, "No.1 " + std::to_string(i));
            writeDraw(o, t, 3e7f, 1.5f);  // beyond the direct fields: through the pattern engine
        }
    };
    PlotOutput memory;
    PlotTransform t0;
    openMemoryOutput(memory);
    writeAll(memory, t0);
    EXPECT_GT(memory.records.size(), 400000u);  // several blocks
    // Over no file, a longer old plot file and a shorter one: only the new
    // records are left.
    for (std::size_t old : {std::size_t{0}, memory.records.size() * 2, std::size_t{1000}}) {
        std::filesystem::remove(data + "B.hpl");
        if (old > 0) {
            std::string error;
            ASSERT_TRUE(writeFileAtomically(data + "B.hpl", std::string(old, 'z'), error)) << error;
        }
        std::string error;
        PlotTransform t;
        ASSERT_TRUE(openFileOutput(out, data + "B.hpl", error)) << error;
        writeAll(out, t);
        ASSERT_TRUE(closeSink(out, error)) << error;
        EXPECT_TRUE(get(data + "B.hpl") == memory.records) << "old file of " << old << " bytes";
    }
}

// The first failed write is kept and reported at the close, with the file's
// name; nothing after it is written. The file-fault hook fails a write on
// any machine; a full device, where there is one, fails the real write.
TEST_F(FrameFileOnDisk, AFailedWriteIsReportedAtClose) {
    test::LocaleScope inLocale("ja_JP.UTF-8");  // the system's reason in Japanese too
    std::string error;
    ASSERT_TRUE(openFileOutput(out, data + "A.hpl", error)) << error;
    writeRecord(out, "IN;");
    flushRecords(out);
    fileFaults().failWriteAt = fileFaults().writes + 1;
    writeRecord(out, "SP 1;");
    flushRecords(out);
    writeRecord(out, "SP 0;");
    EXPECT_FALSE(closeSink(out, error));
    resetFileFaults();
    EXPECT_EQ(error, data + "A.hpl" + sjis(u8" に書き込めません: 入力/出力エラーです")) << toUtf8(error);
    EXPECT_FALSE(exists(data + "A.hpl"));
    // The next plot file is written whole again.
    ASSERT_TRUE(openFileOutput(out, data + "A.hpl", error)) << error;
    writeRecord(out, "IN;");
    EXPECT_TRUE(closeSink(out, error)) << error;
    EXPECT_EQ(get(data + "A.hpl"), "IN;\r\n");

    if (exists("/dev/full")) {
        ASSERT_TRUE(openFileOutput(out, "/dev/full", error)) << error;
        writeRecord(out, "IN;");
        EXPECT_FALSE(closeSink(out, error));
        EXPECT_NE(error.find("/dev/full"), std::string::npos);
    }
}

}  // namespace
}  // namespace tavik
