// End to end on the real binary in tmux: SAMPLE (a copy in a data directory
// of its own) is opened through the load dialog, one setting is changed on
// the settings screen, and the project is saved over itself. The saved file
// set differs from the original in that one value only.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>

namespace fs = std::filesystem;

namespace {

std::string run(const std::string& command) {
    std::string out;
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) return out;
    std::array<char, 4096> buf{};
    std::size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
    ::pclose(p);
    return out;
}

std::string quoted(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::map<std::string, std::string> filesOf(const fs::path& dir) {
    std::map<std::string, std::string> m;
    for (const auto& e : fs::directory_iterator(dir)) m[e.path().filename().string()] = readFile(e.path());
    return m;
}

struct Tmux {
    std::string socket = "tavik-editors1-" + std::to_string(::getpid());
    std::string tmux() const { return "LANG=C.UTF-8 tmux -u -L " + socket + " -f /dev/null "; }
    void start(const std::string& shellCommand) {
        run(tmux() + "new-session -d -s e2e -x 80 -y 25 " + quoted(shellCommand));
    }
    ~Tmux() { run(tmux() + "kill-server 2>/dev/null"); }
    std::string screen() const { return run(tmux() + "capture-pane -p -t e2e 2>/dev/null"); }
    void keys(const std::string& tmuxKeys) { run(tmux() + "send-keys -t e2e " + tmuxKeys); }
    void type(const std::string& text) { run(tmux() + "send-keys -t e2e -l " + quoted(text)); }
    // Waits until the screen shows `text`; it only synchronises with the
    // program, it measures nothing.
    bool waitFor(std::u8string_view utf8, int tries = 400) const {
        std::string text(utf8.begin(), utf8.end());
        for (int k = 0; k < tries; ++k) {
            if (screen().find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        return false;
    }
};

bool waitForFile(const fs::path& path, int tries = 400) {
    for (int k = 0; k < tries; ++k) {
        if (fs::exists(path)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return false;
}

}  // namespace

TEST(EditorsEndToEnd, OpenSampleChangeOneSettingAndSave) {
    if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_FAIL() << "tmux is not installed";
    const fs::path binary = fs::path(TAVIK_BINARY_DIR) / "bin" / "tavik";
    ASSERT_TRUE(fs::exists(binary));
    const fs::path root = fs::path(TAVIK_BINARY_DIR) / "e2e-editors1";
    fs::remove_all(root);
    const fs::path home = root / "home", data = root / "data";
    fs::create_directories(home);
    fs::create_directories(data);
    for (const char* f : {"SAMPLE.td", "SAMPLE.JG1", "SAMPLE.JG2", "SAMPLE.JG3", "SAMPLE.JK"})
        fs::copy_file(fs::path(TAVIK_SOURCE_DIR) / "examples" / "data" / f, data / f);
    const auto before = filesOf(data);
    {
        std::ofstream waku(home / "waku.mem", std::ios::binary);
        waku << " 0            0             16000         10000\r\n";
        std::ofstream work(home / "work.mem", std::ios::binary);
        work << data.string() << "/\r\ntemp_fil.tmp\r\nnul\r\n";
        for (int pen = 1; pen <= 9; ++pen) work << "pen " << pen << " " << pen << "\r\n";
    }

    Tmux t;
    const fs::path rc = root / "rc";
    t.start("cd " + quoted(root.string()) + " && TAVIK=" + quoted(home.string()) + " " + quoted(binary.string()) +
            "; echo $? > " + quoted(rc.string()) + "; sleep 60");

    ASSERT_TRUE(t.waitFor(u8"FULL PASS")) << t.screen();
    t.keys("Enter");
    ASSERT_TRUE(t.waitFor(u8"作業選択")) << t.screen();
    t.keys("Enter");
    // The load dialog lists SAMPLE; Return and y load it.
    ASSERT_TRUE(t.waitFor(u8"データの読み込み")) << t.screen();
    ASSERT_TRUE(t.waitFor(u8"SAMPLE")) << t.screen();
    t.keys("Enter");
    ASSERT_TRUE(t.waitFor(u8"読み込むデータ名はこれでいいですか･･･ SAMPLE ?")) << t.screen();
    t.keys("y");
    ASSERT_TRUE(t.waitFor(u8"縦断図の設定")) << t.screen();
    ASSERT_TRUE(t.waitFor(u8"縦断図作成data  :SAMPLE")) << t.screen();
    ASSERT_TRUE(t.waitFor(u8"   100.000")) << t.screen();

    // The vertical scale (first cell of the third line): 100 -> 250.
    t.keys("Down Down");
    t.type("250");
    t.keys("Enter");
    ASSERT_TRUE(t.waitFor(u8"   250.000")) << t.screen();
    t.keys("Escape");
    ASSERT_TRUE(t.waitFor(u8"EEEEEEEE")) << t.screen();
    t.keys("y");
    // The save dialog starts on the loaded file: Return, y, and no overwrite
    // question follows.
    ASSERT_TRUE(t.waitFor(u8"データの記憶")) << t.screen();
    t.keys("Enter");
    ASSERT_TRUE(t.waitFor(u8"書き込むデータ名はこれでいいですか･･･  SAMPLE ?")) << t.screen();
    t.keys("y");
    ASSERT_TRUE(t.waitFor(u8"作業選択")) << t.screen();
    t.keys("Escape");
    ASSERT_TRUE(waitForFile(rc)) << t.screen();
    EXPECT_EQ(readFile(rc), "0\n");

    auto after = filesOf(data);
    ASSERT_EQ(after.size(), before.size());
    std::string expectedTd = before.at("SAMPLE.td");
    const std::string oldLine = "\r\n    100.000    500.000      7.000\r\n";
    const std::size_t at = expectedTd.find(oldLine);
    ASSERT_NE(at, std::string::npos);
    expectedTd.replace(at, oldLine.size(), "\r\n    250.000    500.000      7.000\r\n");
    for (const auto& [name, bytes] : before) {
        ASSERT_TRUE(after.count(name)) << name;
        EXPECT_EQ(after.at(name), name == "SAMPLE.td" ? expectedTd : bytes) << name;
    }
}
