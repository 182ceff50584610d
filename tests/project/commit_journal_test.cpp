// A save stopped at any of its file-system calls (the process killed there,
// or hung up there) leaves a set that the next load reads as the whole old
// set or the whole new one, never a mixture; the load leaves no temporary
// or journal behind, and the next save goes through cleanly. The rules of
// the set commit (file_set_commit.cpp) each test checks are named above it.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "console/console.h"
#include "platform/files.h"
#include "platform/headless_console.h"
#include "platform/sjis.h"
#include "project/data_files.h"
#include "project/file_dialog.h"
#include "project/profile_project.h"
#include "project_test_files.h"

namespace tavik {
namespace {

namespace fs = std::filesystem;
using test::fixture;
using test::FileMap;
using test::hasJournal;
using test::snapshot;

using Scratch = test::ScratchDir;

// Runs the save in a child that raises `sig` at its n-th file call.
// Returns true when the child got there (false: the save had fewer calls).
bool saveStoppedAt(const ProfileProject& project, int n, int sig) {
    pid_t pid = ::fork();
    if (pid == 0) {
        ::signal(sig, SIG_DFL);
        resetFileFaults();
        fileFaults().stopAt = n;
        fileFaults().stopSignal = sig;
        std::string message;
        bool ok = saveProject(project, message);
        ::_exit(ok ? 0 : 3);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFEXITED(status)) {
        EXPECT_EQ(WEXITSTATUS(status), 0) << "the save failed without being stopped";
        return false;
    }
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), sig);
    return true;
}

struct Start {
    const char* name;
    FileMap files;
};

void walk(int sig) {
    Scratch dir;
    const ProfileProject project = test::editedRoundProject(dir.prefix());
    // The whole new set, as a save that is not stopped writes it.
    dir.reset({});
    std::string message;
    ASSERT_TRUE(saveProject(project, message)) << toUtf8(message);
    const FileMap newSet = snapshot(dir.root);
    ASSERT_EQ(newSet.size(), 4u);

    FileMap withStranger = test::roundSet();
    withStranger["notes.txt"] = "not ours\r\n";
    const std::vector<Start> starts = {{"no set yet", {{"notes.txt", "not ours\r\n"}}}, {"the old set", withStranger}};
    for (const Start& start : starts) {
        FileMap whole = newSet;
        whole["notes.txt"] = "not ours\r\n";
        int stoppedInTheMiddle = 0, seenNew = 0, seenOld = 0;
        int n = 1;
        for (;; ++n) {
            SCOPED_TRACE(std::string(start.name) + ", stopped at file call " + std::to_string(n));
            dir.reset(start.files);
            if (!saveStoppedAt(project, n, sig)) break;
            const FileMap left = snapshot(dir.root);
            if (hasJournal(left)) ++stoppedInTheMiddle;
            // A hang-up waits until the renames are done: never a journal.
            if (sig == SIGHUP) {
                EXPECT_FALSE(hasJournal(left));
            }

            ProfileProject p;
            resetForStartup(p);
            p.dataDirectory = dir.prefix();
            p.currentFileName = "round";
            HeadlessConsole backend;
            Console console(backend);
            std::string m;
            const FileMap after = [&] {
                bool loaded = loadProject(p, console, m);
                FileMap a = snapshot(dir.root);
                if (start.files.count("round.td") == 0 && a.count("round.td") == 0) {
                    EXPECT_FALSE(loaded);  // nothing there yet: still nothing
                }
                return a;
            }();
            // Whole old or whole new, and nothing else beside it.
            if (after == whole) {
                ++seenNew;
            } else {
                EXPECT_EQ(after, start.files);
                ++seenOld;
            }
            // The next save goes through and leaves only the set.
            ASSERT_TRUE(saveProject(project, m)) << toUtf8(m);
            EXPECT_EQ(snapshot(dir.root), whole);
        }
        EXPECT_GT(n, 20) << "a save makes more file calls than that";
        EXPECT_GT(seenOld, 0);
        EXPECT_GT(seenNew, 0);
        if (sig == SIGKILL) {
            EXPECT_GT(stoppedInTheMiddle, 0) << "the walk never stopped a save in its renames";
        }
    }
}

// Rules C1-C8, C10 (and C5: a hang-up waits for the renames).
TEST(CommitJournal, AKillAtEveryFileCallOfASaveLeavesTheWholeOldOrTheWholeNewSet) { walk(SIGKILL); }

TEST(CommitJournal, AHangUpAtEveryFileCallOfASaveLeavesTheWholeOldOrTheWholeNewSet) { walk(SIGHUP); }

// Rules C8, C10 and C12: a journal stopped while it was being undone is
// finished as an undo; one cut short (never left so by the program itself)
// is refused and changes nothing; stale temporaries of the set go, those of
// other names and strangers stay.
TEST(CommitJournal, FinishingAStoppedSaveFollowsTheJournalAndRemovesOnlyTheSetsTemporaries) {
    Scratch dir;
    const std::string d = dir.prefix();
    const FileMap strangers = {{"notes.txt", "x"}, {".other.td.tmp123", "other set"}, {".round.td.tmpabc", "not ours"}};
    struct Case {
        const char* name;
        FileMap files;
        FileMap expected;
        bool refused = false;
    };
    FileMap undoStarted = strangers;
    undoStarted["round.td"] = "new td";        // already renamed
    undoStarted[".round.td.tmp1.old"] = "old td";  // kept old file
    undoStarted[".round.JG1.tmp2"] = "new jg1";    // not renamed yet
    undoStarted["round.JG1"] = "old jg1";
    undoStarted["round.JK"] = "new jk";  // a new member, renamed
    undoStarted[".round.td.journal"] = test::journal(
        "tavik file set: undo\nB\t.round.td.tmp9\tround.td\t.round.td.tmp1.old\nK\t.round.JG1.tmp2\tround.JG1\t-\n"
        "N\t.round.JK.tmp3\tround.JK\t-\n");
    FileMap undone = strangers;
    undone["round.td"] = "old td";
    undone["round.JG1"] = "old jg1";

    FileMap torn = strangers;
    torn["round.td"] = "old td";
    torn[".round.td.tmp4"] = "new td";
    torn[".round.JK.tmp5"] = "new jk";
    torn[".round.td.journal"] = "tavik file set: commit\nN\t.round.JK.tmp5\tround.JK\t-\nB\t.round.td.tmp4\tround";

    FileMap commit = strangers;
    commit["round.td"] = "new td";  // renamed already
    commit[".round.td.tmp7.old"] = "old td";
    commit[".round.JG1.tmp8"] = "new jg1";
    commit["round.JG1"] = "old jg1";
    commit[".round.JG2.tmp44"] = "stale, from an earlier stop";
    commit[".ROUND.JG3.tmp5.old"] = "stale, spelled otherwise";
    commit[".round.td.journal"] = test::journal(
        "tavik file set: commit\nB\t.round.td.tmp6\tround.td\t.round.td.tmp7.old\nB\t.round.JG1.tmp8\tround.JG1\t-\n");
    FileMap committed = strangers;
    committed["round.td"] = "new td";
    committed["round.JG1"] = "new jg1";

    for (const Case& c : {Case{"an undo stopped part way", undoStarted, undone},
                          Case{"a journal cut short", torn, torn, true},
                          Case{"a commit stopped part way", commit, committed}}) {
        SCOPED_TRACE(c.name);
        dir.reset(c.files);
        std::string message;
        EXPECT_EQ(finishStoppedProjectSave(d, "ROUND", message), !c.refused) << toUtf8(message);
        EXPECT_EQ(snapshot(dir.root), c.expected);
        // Carried out once: finishing again changes nothing.
        EXPECT_EQ(finishStoppedProjectSave(d, "round", message), !c.refused);
        EXPECT_EQ(snapshot(dir.root), c.expected);
    }

    // The file dialog finishes a stopped commit that was creating a set, so
    // the set is listed.
    FileMap creating = {{".new.td.tmp1", "new td"},
                        {".new.td.journal", test::journal("tavik file set: commit\nN\t.new.td.tmp1\tnew.td\t-\n")}};
    dir.reset(creating);
    HeadlessConsole backend;
    backend.pushKeys({keys::kReturn, "y"});
    Console console(backend);
    std::string name;
    int cursor = 0;
    fileSelectionDialog(console, kDialogLoad, name, cursor, d);
    EXPECT_EQ(name, "new");
    EXPECT_EQ(snapshot(dir.root), (FileMap{{"new.td", "new td"}}));

    // A set with nothing to finish is not touched at all, not even opened
    // for a lock: a read-only directory loads as before.
    dir.reset(strangers);
    fs::permissions(dir.root, fs::perms::owner_read | fs::perms::owner_exec);
    std::string message;
    EXPECT_TRUE(finishStoppedProjectSave(d, "round", message));
    fs::permissions(dir.root, fs::perms::owner_all);
    EXPECT_EQ(snapshot(dir.root), strangers);
}

// Rule C12: a save killed after k of its renames leaves its journal; that
// journal damaged from outside (cut, its line ends made CR LF, garbage,
// emptied, of a kind this program does not write, naming a file outside the
// folder) is not carried out. The load stops with one line naming the
// journal and what to do, and removes nothing (the temporaries and the kept
// old files are what the set can be repaired from); so does a save.
TEST(CommitJournal, ADamagedJournalIsNamedAndNothingIsRemoved) {
    Scratch dir;
    const ProfileProject project = test::editedRoundProject(dir.prefix());
    dir.reset({});
    std::string message;
    ASSERT_TRUE(saveProject(project, message));
    const FileMap newSet = snapshot(dir.root);
    auto body = [](const std::string& j) { return j.substr(0, j.rfind("end ")); };
    struct Damage {
        const char* name;
        std::string (*apply)(const std::string&);
        bool unknownKind;
    };
    const std::vector<Damage> damages = {
        {"cut in half", [](const std::string& j) { return j.substr(0, j.size() / 2); }, false},
        {"its last byte cut", [](const std::string& j) { return j.substr(0, j.size() - 1); }, false},
        {"CR LF line ends",
         [](const std::string& j) {
             std::string t;
             for (char c : j) t += c == '\n' ? std::string("\r\n") : std::string(1, c);
             return t;
         },
         false},
        {"garbage",
         [](const std::string& j) {
             std::string t = j.substr(0, j.find('\n') + 1);
             for (std::size_t i = 0; i < 80; ++i) t += static_cast<char>((i * 97 + 13) % 256);
             return t + "\n";
         },
         false},
        {"a byte changed", [](const std::string& j) { std::string t = j; t[t.find('\t') + 3] ^= 1; return t; }, false},
        {"empty", [](const std::string&) { return std::string(); }, false},
        {"an unknown kind",
         [](const std::string& j) {
             std::string b = j.substr(0, j.rfind("end "));
             return test::journal("tavik file set: merge" + b.substr(b.find('\n')));
         },
         true},
        {"a newer header",
         [](const std::string& j) {
             std::string b = j.substr(0, j.rfind("end "));
             return test::journal("tavik file set 2: commit" + b.substr(b.find('\n')));
         },
         true},
        {"a member outside the folder",
         [](const std::string& j) {
             std::string b = j.substr(0, j.rfind("end "));
             std::size_t tab = b.find('\t', b.find('\t', b.find('\n')) + 1);
             return test::journal(b.substr(0, tab + 1) + "../" + b.substr(tab + 1));
         },
         false},
    };
    std::set<int> renamesSeen;
    for (int n = 1;; ++n) {
        dir.reset(test::roundSet());
        if (!saveStoppedAt(project, n, SIGKILL)) break;
        const FileMap stopped = snapshot(dir.root);
        if (!hasJournal(stopped)) continue;
        int k = 0;  // members renamed already
        for (const auto& [name, bytes] : newSet) k += stopped.count(name) && stopped.at(name) == bytes;
        renamesSeen.insert(k);
        const std::string journal = stopped.at(".round.td.journal");
        ASSERT_EQ(test::journal(body(journal)), journal) << "the program's own journal: the body and its CRC-32";
        for (const Damage& d : damages) {
            SCOPED_TRACE(std::string(d.name) + ", after " + std::to_string(k) + " renames (file call " + std::to_string(n) + ")");
            dir.write(".round.td.journal", d.apply(journal));
            const FileMap before = snapshot(dir.root);
            ProfileProject p;
            std::string m;
            EXPECT_FALSE(test::loadNamed(dir.prefix(), "round", p, m));
            EXPECT_EQ(m.find('\n'), std::string::npos) << "one line";
            EXPECT_NE(m.find(sjis(dir.prefix()) + ".round.td.journal: "), std::string::npos) << toUtf8(m);
            EXPECT_NE(m.find(sjis(d.unknownKind ? u8"知らない形の保存の記録です" : u8"保存の記録が壊れています")),
                      std::string::npos)
                << toUtf8(m);
            EXPECT_NE(m.find(sjis(u8"同じフォルダの .round.*.tmp* (保存途中の新しいファイルと古いファイル) で組を確かめ、"
                                  u8"この記録を別の場所へ移してから開き直してください")),
                      std::string::npos)
                << toUtf8(m);
            EXPECT_EQ(snapshot(dir.root), before);
            EXPECT_FALSE(saveProject(project, m));
            EXPECT_NE(m.find(".round.td.journal: "), std::string::npos) << toUtf8(m);
            EXPECT_EQ(snapshot(dir.root), before);
        }
    }
    EXPECT_GE(renamesSeen.size(), 4u) << "stopped after 0, 1, 2, 3 and 4 renames";
}

// Rule C9: a save while another process is in the middle of reading the set (stopped
// with SIGSTOP before each of its member reads in turn, then let go) waits
// for the read to end: the load reads the whole old set, never the members
// it had not read yet from the new one.
TEST(CommitJournal, ASaveDuringAnotherProcesssLoadWaitsForIt) {
    Scratch dir;
    const ProfileProject project = test::editedRoundProject(dir.prefix());
    auto loadedForm = [&]() {
        ProfileProject p;
        resetForStartup(p);
        p.dataDirectory = dir.prefix();
        p.currentFileName = "round";
        HeadlessConsole backend;
        Console console(backend);
        std::string m;
        if (!loadProject(p, console, m)) return std::string("refused: ") + m;
        std::vector<ProjectFile> files;
        projectFileSet(p, files, m);
        std::string all;
        for (const ProjectFile& f : files) all += f.extension + "\n" + f.contents;
        return all;
    };
    dir.reset(test::roundSet());
    const std::string oldForm = loadedForm();
    std::string message;
    ASSERT_TRUE(saveProject(project, message));
    const FileMap newSet = snapshot(dir.root);
    const std::string newForm = loadedForm();
    ASSERT_NE(oldForm, newForm);

    for (int n = 2; n <= 4; ++n) {  // before the read of the 2nd, 3rd and 4th member
        SCOPED_TRACE("the load stopped before its read " + std::to_string(n));
        dir.reset(test::roundSet());
        int pipeFds[2];
        ASSERT_EQ(::pipe(pipeFds), 0);
        pid_t loader = ::fork();
        if (loader == 0) {
            ::close(pipeFds[0]);
            resetFileFaults();
            fileFaults().stopAt = n;
            fileFaults().stopSignal = SIGSTOP;
            const std::string form = loadedForm();
            const char verdict = form == oldForm ? 'o' : form == newForm ? 'n' : 'x';
            [[maybe_unused]] ssize_t w = ::write(pipeFds[1], &verdict, 1);
            ::_exit(0);
        }
        ::close(pipeFds[1]);
        int status = 0;
        ::waitpid(loader, &status, WUNTRACED);
        ASSERT_TRUE(WIFSTOPPED(status));
        pid_t saver = ::fork();
        if (saver == 0) {
            std::string m;
            ::_exit(saveProject(project, m) ? 0 : 3);
        }
        ::usleep(50000);  // the save gets going (and waits) while the load is stopped
        ::kill(loader, SIGCONT);
        char verdict = '?';
        EXPECT_EQ(::read(pipeFds[0], &verdict, 1), 1);
        ::close(pipeFds[0]);
        ::waitpid(loader, &status, 0);
        ::waitpid(saver, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        EXPECT_EQ(verdict, 'o') << "the load read a mixture (x) or the new set (n)";
        EXPECT_EQ(snapshot(dir.root), newSet);  // and the save went through after it
    }
}

// The program's own files beside a set (journal, lock, recovery set, kept
// plot file, temporaries) are never listed by the file dialog as projects.
TEST(CommitJournal, TheDialogListsNoneOfTheProgramsOwnFiles) {
    Scratch dir;
    dir.reset({{"SAMPLE.td", "main"},
               {".SAMPLE.td.lock", "root\thost\t1\t2026-12-21 09:00\n"},
               {".SAMPLE.td.recover", "tavik recovery set 1\n"},
               {".SAMPLE.hpl.spare", "IN;"},
               {".SAMPLE.td.tmp123456", "x"},
               {".SAMPLE.td.tmp1.old", "x"},
               {".SAMPLE.hpl.tmp77", "x"}});
    HeadlessConsole backend;
    backend.pushKeys({keys::kRight, keys::kRight, keys::kReturn, "y"});
    Console console(backend);
    std::string name;
    int cursor = 0;
    fileSelectionDialog(console, kDialogLoad, name, cursor, dir.prefix());
    EXPECT_EQ(name, "SAMPLE");  // the only entry: the cursor cannot move off it
    EXPECT_EQ(cursor, 1);
}

}  // namespace
}  // namespace tavik
