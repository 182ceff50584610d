#include "platform/plain_console.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/sjis.h"

namespace tavik {
namespace {

// What the console wrote into a pipe.
struct Captured {
    int fds[2];
    Captured() { EXPECT_EQ(pipe(fds), 0); }
    ~Captured() { close(fds[0]); }
    std::string take() {
        close(fds[1]);
        std::string out;
        char buf[4096];
        ssize_t n;
        while ((n = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
        return out;
    }
};

// The console operations reach the backend as text with or without a line
// end, a cleared screen and a cursor moved elsewhere.
TEST(PlainConsole, WritesPlainUtf8Lines) {
    Captured cap;
    {
        PlainConsole plain(cap.fds[1], false);
        plain.textPrinted(sjis(u8"ＴＡＶＩＫ Ver　") + "2.36", false);
        plain.textPrinted(" x", false);
        plain.screenCleared();          // ends the line
        plain.cursorMoved();            // nothing pending: no empty line
        plain.textPrinted("at 3,10", false);
        plain.cursorMoved();            // a move starts a new line
        plain.textPrinted("      ", false);  // a run of blanks alone is dropped
        plain.cursorMoved();
        plain.textPrinted("", true);    // an empty line the program asked for stays
        plain.textPrinted("a\r\nb\nc", false);  // line ends inside the text
        plain.textPrinted(std::string("e\x1b[31m") + sjis(u8"漢"), true);
        plain.textPrinted("pending", false);  // written when the console goes away
    }
    EXPECT_EQ(cap.take(), "ＴＡＶＩＫ Ver　2.36 x\nat 3,10\n\na\nb\nce [31m漢\npending\n");
}

// Blanks printed as blanks (a label's indent, a cleared field) land where
// blank text would: before the text of their line, after it, or not at all
// when the line holds nothing else and was never ended.
TEST(PlainConsole, BlanksAreTextLikeAnyOther) {
    Captured cap;
    {
        PlainConsole plain(cap.fds[1], false);
        plain.blanksPrinted("   ");
        plain.textPrinted("A", true);   // indented label
        plain.blanksPrinted("    ");
        plain.cursorMoved();            // blanks alone: dropped
        plain.textPrinted("B", false);
        plain.blanksPrinted("  ");
        plain.textPrinted("C", true);   // blanks between texts
        plain.blanksPrinted("  ");
        plain.textPrinted("", true);    // blanks the program ended: kept
        plain.blanksPrinted("     ");   // a trailing run of blanks never ended: dropped
    }
    EXPECT_EQ(cap.take(), "   A\nB  C\n  \n");
}

TEST(PlainConsole, ShiftJisLocaleGetsTheBytesUnchanged) {
    Captured cap;
    {
        PlainConsole plain(cap.fds[1], true);
        plain.textPrinted(sjis(u8"作業選択") + "\x07", true);
    }
    EXPECT_EQ(cap.take(), sjis(u8"作業選択") + " \n");
}

TEST(PlainConsole, NoKeyIsEverPendingAndWaitsNeverBlock) {
    PlainConsole plain(STDOUT_FILENO, false);
    EXPECT_EQ(plain.readKey(false), "");
    EXPECT_EQ(plain.readKey(true), "\x1b");
    EXPECT_THROW(
        for (int i = 0; i < 2000; ++i) plain.readKey(true), ConsoleInputEnded);
    EXPECT_FALSE(plain.interactive());
}

TEST(PlainConsole, TheEndOfInputIsToldInTheScreensLanguage) {
    PlainConsole plain(STDOUT_FILENO, false);
    try {
        for (int i = 0; i < 2000; ++i) plain.readKey(true);
        FAIL() << "no end of input";
    } catch (const ConsoleInputEnded& e) {
        EXPECT_EQ(std::string(e.what()), sjis(u8"tavik: キーボードからの入力がありません (標準入力が端末ではありません)"));
    }
}

// Quiet: the screen's echo is left out, notices are written as lines of
// their own, also after text that was left out mid-line.
TEST(PlainConsole, QuietWritesOnlyNotices) {
    Captured cap;
    {
        PlainConsole plain(cap.fds[1], true, true);
        EXPECT_TRUE(plain.discardsText());
        plain.textPrinted("No.0   12.350", false);
        plain.blanksPrinted("   ");
        plain.noticePrinted(sjis(u8"プレビュー: /d/SAMPLE.png"));
        plain.textPrinted("label", true);
        plain.noticePrinted("HP-GL: /d/SAMPLE.hpl");
    }
    EXPECT_EQ(cap.take(), sjis(u8"プレビュー: /d/SAMPLE.png\n") + "HP-GL: /d/SAMPLE.hpl\n");

    Captured loud;
    {
        PlainConsole plain(loud.fds[1], true);
        EXPECT_FALSE(plain.discardsText());
        plain.textPrinted("No.0", false);
        plain.noticePrinted("HP-GL: /d/SAMPLE.hpl");
    }
    EXPECT_EQ(loud.take(), "No.0\nHP-GL: /d/SAMPLE.hpl\n");
}

TEST(PlainConsole, LocaleEncoding) {
    const char* saved = getenv("LC_ALL");
    std::string keep = saved ? saved : "";
    struct Case {
        const char* locale;
        bool sjis;
    };
    const Case cases[] = {{"ja_JP.SJIS", true}, {"ja_JP.Shift_JIS", true}, {"ja_JP.CP932", true},
                          {"C.UTF-8", false},   {"ja_JP.UTF-8", false},   {"C", false}};
    for (const Case& cs : cases) {
        setenv("LC_ALL", cs.locale, 1);
        EXPECT_EQ(localeUsesShiftJis(), cs.sjis) << cs.locale;
    }
    if (saved) setenv("LC_ALL", keep.c_str(), 1); else unsetenv("LC_ALL");
}

// The system's error text in the locale's language, as Shift-JIS whatever
// the locale's character set (the ja_JP locales come from make deps, the
// Japanese texts from libc-l10n).
TEST(SystemErrorText, FollowsTheLocale) {
    const char* saved = getenv("LC_ALL");
    std::string keep = saved ? saved : "";
    const char* language = getenv("LANGUAGE");
    std::string keepLanguage = language ? language : "";
    unsetenv("LANGUAGE");
    const std::string japanese = sjis(u8"そのようなファイルやディレクトリはありません");
    struct Case {
        const char* locale;
        std::string text;
    } cases[] = {{"ja_JP.UTF-8", japanese}, {"ja_JP.SJIS", japanese}, {"C", "No such file or directory"},
                 {"C.UTF-8", "No such file or directory"}};
    for (const Case& c : cases) {
        setenv("LC_ALL", c.locale, 1);
        EXPECT_EQ(toUtf8(systemErrorText(ENOENT)), toUtf8(c.text)) << c.locale;
    }
    if (saved) setenv("LC_ALL", keep.c_str(), 1); else unsetenv("LC_ALL");
    if (language) setenv("LANGUAGE", keepLanguage.c_str(), 1);
}

}  // namespace
}  // namespace tavik
