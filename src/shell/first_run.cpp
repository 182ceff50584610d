#include "shell/first_run.h"

#include <cstdio>
#include <filesystem>
#include <string_view>

#include "platform/files.h"
#include "platform/plain_console.h"
#include "platform/sjis.h"
#include "platform/user_dirs.h"
#include "plot/paper_frames.h"
#include "plot/plot_channels.h"

namespace tavik {
namespace {

// A Shift-JIS text as the terminal shows it.
std::string shown(std::string_view sjisText) {
    return localeUsesShiftJis() ? std::string(sjisText) : toUtf8(sjisText);
}

std::string withoutTrailingSeparators(std::string s) {
    while (s.size() > 1 && (s.back() == '/' || s.back() == '\\')) s.pop_back();
    return s;
}

}  // namespace

HomeCreation createHomeDirectory(std::string_view defaults, std::string_view directory) {
    HomeCreation r;
    const std::string dir = withoutTrailingSeparators(std::string(directory));
    if (!createDirectories(dir, r.error)) return r;
    for (const char* f : kHomeFiles) {
        std::string contents;
        if (!readWholeFile(std::string(defaults) + "/" + f, contents, r.error)) return r;
        const std::string target = dir + "/" + f;
        bool existed = false;
        if (!createFileIfMissing(target, contents, existed, r.error)) return r;
        (existed ? r.kept : r.created).push_back(existed ? findPathNoCase(target) : target);
    }
    r.ok = true;
    return r;
}

std::string initHintLine(std::string_view perUserHome) {
    if (perUserHome.empty())
        return sjis(u8"  ホームディレクトリは tavik --init DIR で作り、TAVIK=DIR tavik で使えます");
    return sjis(u8"  tavik --init で ") + std::string(perUserHome) + sjis(u8"/ に既定値のホームディレクトリを作れます");
}

std::string createdHomeNotice() { return sjis(u8"初めての起動: ホームディレクトリを既定値から作りました"); }

int initCommand(std::string_view directory, std::string_view paper) {
    PlotFrame paperSheet;
    if (!paper.empty() && !paperFrameNamed(paper, paperSheet)) {
        std::fprintf(stderr, "tavik: --init: unknown paper %.*s (A0, A1, A2, A3 or A4)\n", static_cast<int>(paper.size()),
                     paper.data());
        return 2;
    }
    const std::string defaults = installedDefaultsDirectory();
    if (defaults.empty()) {
        const std::string exe = executableDirectory();
        std::fprintf(stderr, "tavik: --init: the installed defaults are missing (%s/../share/tavik/home); run the installed tavik\n",
                     exe.empty() ? "?" : exe.c_str());
        return 1;
    }
    const std::string perUser = perUserHomeDirectory();
    std::string dir;
    if (!directory.empty()) {
        dir = withoutTrailingSeparators(std::string(directory));
    } else if (perUser.empty()) {
        std::fprintf(stderr, "tavik: --init: no home (HOME is not set): name the directory, tavik --init DIR\n");
        return 1;
    } else {
        dir = perUser;
    }
    HomeCreation r = createHomeDirectory(defaults, dir);
    for (const std::string& f : r.created) std::printf("tavik: created %s\n", shown(f).c_str());
    for (const std::string& f : r.kept) std::printf("tavik: kept %s (it was there already)\n", shown(f).c_str());
    if (!r.ok) {
        std::fflush(stdout);
        std::fprintf(stderr, "tavik: --init: %s\n", shown(r.error).c_str());
        return 1;
    }
    if (!paper.empty()) {
        // Asked for by name, the paper's frame replaces the one there.
        std::string error;
        if (!writeFrameFile(dir + "/", paperSheet, error)) {
            std::fflush(stdout);
            std::fprintf(stderr, "tavik: --init: %s\n", shown(error).c_str());
            return 1;
        }
        std::printf("tavik: waku.mem: the frame of %c%c landscape, P1 = (0, 0), P2 = (%d, %d)\n",
                    paper[0] == 'a' ? 'A' : paper[0], paper[1], static_cast<int>(paperSheet.p2x),
                    static_cast<int>(paperSheet.p2y));
    }
    std::string absolute = std::filesystem::absolute(systemPath(dir)).lexically_normal().string();
    if (dir == perUser)
        std::printf("tavik: home directory %s/ (used when no WAKU.MEM is in the current directory, TAVIK or PATH)\n",
                    absolute.c_str());
    else
        std::printf("tavik: home directory %s/ (use it with TAVIK=%s)\n", absolute.c_str(), absolute.c_str());
    return 0;
}

}  // namespace tavik
