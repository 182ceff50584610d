// The rules of the set commit. A project is one set of files (NAME.td,
// NAME.JG1 ... NAME.JG9, NAME.JK) that a save replaces all or nothing and a
// load reads whole; every rule below keeps that true when the save fails,
// is killed, is hung up or loses the power at any of its file calls. The
// tests name the rule they check.
//
// C1  Every member is first written in full to a temporary file of its own
//     beside it (".NAME.tmpNNN", created O_EXCL). A write that fails removes
//     the temporaries written so far and replaces nothing.
// C2  Each new file reaches the disk (an fsync of that file, never a flush
//     of the whole file system) before the journal that names it is
//     written; so does a copy kept under C3.
// C3  Every member that exists is kept before anything is replaced (in a set
//     of more than one file, or with a journal): a hard
//     link ".NAME.tmpNNN.old", or where the file system has none a copy of
//     its bytes. The journal notes each member as N (did not exist), B (kept
//     under the name given) or K (there but not a file: its rename fails).
// C4  The journal (".MAIN.td.journal") is written under a temporary name,
//     flushed, renamed into place and the directory flushed, all before the
//     first rename: a journal on the disk is whole or absent.
// C5  The members are renamed over their targets in the journal's order; the
//     signals that end the program (SIGHUP, SIGTERM, SIGINT, SIGQUIT) are
//     held off from the journal's writing to its removal.
// C6  After the last rename the directory is flushed (fsync), and only then
//     are the kept old files and the journal removed: no journal means every
//     rename is on the disk. A single file without a journal is flushed the
//     same way: its own fsync before the rename, the directory's after it.
// C7  A rename that fails part way turns the commit into an undo: the journal
//     is first rewritten to say so (a stop during the undo finishes it as an
//     undo), then the kept old files are put back and the new members that
//     had no old file removed; the failure is reported.
// C8  Finishing a stopped save: a journal found later is carried out. A
//     commit renames every temporary still there over its target; an undo
//     puts the kept old files back and removes new members already renamed.
//     Every step can be repeated, so finishing that is itself stopped is
//     simply run again.
// C9  Commits, and the finishing of stopped ones, in one directory take
//     turns (an exclusive flock on the directory); a load reads the members
//     under a shared one (SetReadTurn), so it never reads a set half renamed.
// C10 Before a set is read or written its stopped save is finished and the
//     set's stale temporaries removed: only the program's own names for the
//     set's members (isTemporaryOf), never another set's or a stranger's.
//     Where there is neither journal nor temporary nothing is opened, locked
//     or changed (a read-only folder loads as before).
// C11 A file the program rebuilds from others (flushFirst false: a preview,
//     an export, a plot or a conversion) is not flushed at all and is put in
//     place by exchanging it with the old one (see exchangeInto); only a
//     regular file is exchanged, anything else at its name is refused and
//     left where it is.
// C12 A journal is carried out only when it is whole: it ends in "end" and
//     the CRC-32 of every byte before that line, its first line is one this
//     program writes, and every member line names plain files of its
//     directory. A journal that is not (cut, its line ends changed, garbage,
//     empty, of an unknown kind) is damage from outside, since by C4 the
//     program never leaves a torn one at its name: the load and the save
//     stop with one line naming it and what to do, and nothing is renamed
//     or removed, the temporaries and kept old files least of all.
// C13 A commit's own check (beforeWriting) runs while it holds the turn of
//     C9, after C10 and before the first new file is written: whatever it
//     looks at cannot change through another commit until this one is
//     done, and when it refuses nothing has been written.

#include "platform/file_set_commit.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <memory>

#include "platform/file_hooks.h"
#include "platform/file_layer.h"
#include "platform/file_names.h"
#include "platform/sjis.h"
#include "platform/whole_file.h"

namespace tavik {

using namespace file_layer;

void AtomicFileSet::add(std::string path, std::string contents) {
    files_.emplace_back(std::move(path), std::move(contents));
}

namespace {

// ---------------------------------------------------------------------------
// The journal of a set: its first line says what is being done, then one line
// per member (kind, temporary name, target name, kept old file), then "end"
// and the CRC-32 of every byte before that line, in eight hex digits. Kinds:
// N the target did not exist, B its old file is kept under the last name, K
// it existed but nothing could be kept (it is not a file). Names are those
// in the journal's own directory.

const char kJournalCommit[] = "tavik file set: commit";
const char kJournalUndo[] = "tavik file set: undo";

struct JournalEntry {
    char kind = 'N';
    std::string temp, target, kept;  // names, without the directory
};

struct Journal {
    bool undo = false;
    std::vector<JournalEntry> entries;
};

std::uint32_t crc32Of(std::string_view bytes) {
    std::uint32_t c = 0xFFFFFFFFu;
    for (unsigned char b : bytes) {
        c ^= b;
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return ~c;
}

std::string hex8(std::uint32_t v) {
    static const char digits[] = "0123456789abcdef";
    std::string h(8, '0');
    for (int k = 7; k >= 0; --k, v >>= 4) h[static_cast<std::size_t>(k)] = digits[v & 0xF];
    return h;
}

std::string journalText(const Journal& j) {
    std::string t = j.undo ? kJournalUndo : kJournalCommit;
    t += '\n';
    for (const JournalEntry& e : j.entries) {
        t += e.kind;
        t += '\t' + e.temp + '\t' + e.target + '\t' + (e.kept.empty() ? "-" : e.kept) + '\n';
    }
    t += "end " + hex8(crc32Of(t)) + "\n";
    return t;
}

enum class JournalRead { Good, Damaged, Unknown };

// A journal is carried out only when it is whole, exactly as written: its
// checksum holds, its first line is one this program writes, and every line
// between names plain files of its directory. Anything else is damage from
// outside (the program never leaves a journal cut short at its own name:
// it writes it under a temporary name and renames it when flushed).
JournalRead parseJournal(const std::string& text, Journal& j) {
    j = Journal{};
    if (text.size() < 2 || text.back() != '\n') return JournalRead::Damaged;
    std::size_t lastNl = text.rfind('\n', text.size() - 2);
    const std::size_t lastStart = lastNl == std::string::npos ? 0 : lastNl + 1;
    const std::string body = text.substr(0, lastStart);
    const std::string last = text.substr(lastStart, text.size() - 1 - lastStart);
    if (body.empty() || last != "end " + hex8(crc32Of(body))) return JournalRead::Damaged;
    std::size_t at = 0;
    bool first = true;
    while (at < body.size()) {
        std::size_t nl = body.find('\n', at);
        std::string line = body.substr(at, nl - at);
        at = nl + 1;
        if (first) {
            if (line != kJournalCommit && line != kJournalUndo) return JournalRead::Unknown;
            j.undo = line == kJournalUndo;
            first = false;
            continue;
        }
        JournalEntry e;
        std::size_t t1 = line.find('\t'), t2 = line.find('\t', t1 + 1), t3 = line.find('\t', t2 + 1);
        if (line.size() < 2 || t1 != 1 || t2 == std::string::npos || t3 == std::string::npos ||
            line.find('\t', t3 + 1) != std::string::npos)
            return JournalRead::Damaged;
        e.kind = line[0];
        e.temp = line.substr(t1 + 1, t2 - t1 - 1);
        e.target = line.substr(t2 + 1, t3 - t2 - 1);
        e.kept = line.substr(t3 + 1);
        if (e.kept == "-") e.kept.clear();
        // Only plain names of this directory are acted on.
        auto plain = [](const std::string& n) { return n.find('/') == std::string::npos && n != "." && n != ".."; };
        if ((e.kind != 'N' && e.kind != 'B' && e.kind != 'K') || e.temp.empty() || e.target.empty() ||
            !plain(e.temp) || !plain(e.target) || !plain(e.kept))
            return JournalRead::Damaged;
        j.entries.push_back(std::move(e));
    }
    return JournalRead::Good;
}

// The refusal of a journal that is not carried out: what it is and what the
// user can do, on one line. The set's temporaries are named by the pattern
// of the main file's (".NAME.*.tmp*": the new files and the kept old ones).
std::string journalRefusal(const std::string& path, JournalRead why) {
    std::string set = namePart(path).substr(1);  // ".NAME.td.journal"
    set.resize(set.size() - 8);
    set = withoutSuffixNoCase(set, ".td");
    const std::string temporaries = "." + set + ".*.tmp*";
    const std::string whatToDo = sjis(u8"何も変えていません。同じフォルダの ") + temporaries +
                                 sjis(u8" (保存途中の新しいファイルと古いファイル) で組を確かめ、この記録を別の場所へ移してから開き直してください");
    if (why == JournalRead::Unknown)
        return path + sjis(u8": 知らない形の保存の記録です (新しい版の tavik のものかもしれません)。") + whatToDo;
    return path + sjis(u8": 保存の記録が壊れています。") + whatToDo;
}

void removeQuietly(const std::string& path) {
    step();
    ::unlink(osPath(path).c_str());
}

// Writes the journal to a temporary name, flushes it and renames it into
// place (so a journal on disk is never a torn one of an earlier state),
// then flushes the directory.
bool writeJournal(const std::string& path, const Journal& j, std::string& error) {
    std::string temp = tempNameFor(path);
    std::string text = journalText(j);
    step();
    int fd = ::open(osPath(temp).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        error = reason(u8" を作成できません", path, errno);
        return false;
    }
    fileCreated(temp);
    step();
    const char* p = text.data();
    std::size_t left = text.size();
    bool ok = true;
    while (left > 0 && ok) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) ok = false;
        else {
            p += n;
            left -= static_cast<std::size_t>(n);
        }
    }
    int e = errno;
    step();
    if (ok && !flushFile(fd, temp)) {
        ok = false;
        e = errno;
    }
    ::close(fd);
    step();
    if (ok && ::rename(osPath(temp).c_str(), osPath(path).c_str()) != 0) {
        ok = false;
        e = errno;
    }
    if (!ok) {
        ::unlink(osPath(temp).c_str());
        error = reason(u8" に書き込めません", path, e);
        return false;
    }
    if (!flushDirectory(directoryPart(path))) {
        error = reason(u8" に書き込めません", path, errno);
        return false;
    }
    return true;
}

// Carries a journal out: every temporary still there is renamed over its
// target (commit), or every target is put back as it was (undo); then the
// kept old files, the temporaries left and the journal are removed. Each
// step can be repeated, so finishing stopped part way is simply run again.
bool carryOut(const std::string& journalPath, const Journal& j, std::string& error) {
    const std::string dir = directoryPart(journalPath);
    bool ok = true;
    if (!j.undo) {
        for (const JournalEntry& e : j.entries) {
            if (!existsExact(dir + e.temp)) continue;  // renamed already
            step();
            if (::rename(osPath(dir + e.temp).c_str(), osPath(dir + e.target).c_str()) != 0) {
                error = reason(u8" を置き換えられません", dir + e.target, errno);
                ok = false;
            }
        }
        if (!ok) return false;  // the journal stays for the next attempt
    } else {
        for (const JournalEntry& e : j.entries) {
            if (e.kind == 'B' && !e.kept.empty() && existsExact(dir + e.kept)) {
                // (Where the target is still the old file itself, the kept
                // link names the same file and the rename does nothing.)
                step();
                if (::rename(osPath(dir + e.kept).c_str(), osPath(dir + e.target).c_str()) != 0) {
                    error = reason(u8" を置き換えられません", dir + e.target, errno);
                    ok = false;
                }
            } else if (e.kind == 'N' && !existsExact(dir + e.temp)) {
                removeQuietly(dir + e.target);  // it was renamed into place, and is new
            }
        }
        if (!ok) return false;
    }
    flushDirectory(dir);
    for (const JournalEntry& e : j.entries) {
        if (existsExact(dir + e.temp)) removeQuietly(dir + e.temp);
        if (!e.kept.empty() && existsExact(dir + e.kept)) removeQuietly(dir + e.kept);
    }
    removeQuietly(journalPath);
    return true;
}

// The directory lock that makes commits and the finishing of stopped ones
// take turns. Where the file system has no such locks the work goes on
// without it.
struct DirectoryTurn {
    int fd = -1;
    explicit DirectoryTurn(const std::string& dir) {
        fd = ::open(dir.empty() ? "." : osPath(dir).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0)
            while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
            }
    }
    ~DirectoryTurn() {
        if (fd >= 0) ::close(fd);
    }
    DirectoryTurn(const DirectoryTurn&) = delete;
    DirectoryTurn& operator=(const DirectoryTurn&) = delete;
};

// The ending signals held off for as long as it lives; any that arrived meanwhile
// take effect when it ends.
struct SignalsHeld {
    sigset_t previous;
    SignalsHeld() {
        sigset_t set;
        sigemptyset(&set);
        for (int s : {SIGHUP, SIGTERM, SIGINT, SIGQUIT}) sigaddset(&set, s);
        ::sigprocmask(SIG_BLOCK, &set, &previous);
    }
    ~SignalsHeld() { ::sigprocmask(SIG_SETMASK, &previous, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;
};

// finishStoppedSave's work, with the directory's turn already taken.
bool finishLocked(const std::string& journal, const std::vector<std::string>& members, std::string& error) {
    std::string found = findPathNoCase(journal);
    if (!found.empty()) {
        std::string text, readError;
        if (!readWholeFile(found, text, readError)) {
            error = readError;
            return false;
        }
        Journal record;
        if (JournalRead r = parseJournal(text, record); r != JournalRead::Good) {
            error = journalRefusal(found, r);
            return false;  // and nothing removed: the temporaries may be all there is to repair it from
        }
        SignalsHeld held;
        if (!carryOut(found, record, error)) return false;
    }
    std::vector<std::string> names;
    for (const std::string& m : members) names.push_back(namePart(m));
    names.push_back(namePart(journal));
    const std::string dir = directoryPart(journal);
    for (const std::string& entry : listDirectory(dir.empty() ? "" : dir))
        for (const std::string& n : names)
            if (isTemporaryOf(entry, n)) {
                removeQuietly(dir + entry);
                break;
            }
    return true;
}

// True when a journal or a stale temporary of the set is there.
bool needsFinishing(const std::string& journal, const std::vector<std::string>& members) {
    const std::string dir = directoryPart(journal);
    const std::string jn = namePart(journal);
    for (const std::string& entry : listDirectory(dir)) {
        if (entry.empty() || entry[0] != '.') continue;
        if (sameNameNoCase(entry, jn) || isTemporaryOf(entry, jn)) return true;
        for (const std::string& m : members)
            if (isTemporaryOf(entry, namePart(m))) return true;
    }
    return false;
}

}  // namespace

SetReadTurn::SetReadTurn(std::string_view directory) {
    if (memoryInUse()) return;
    std::string dir = nativePath(directory);
    fd_ = ::open(dir.empty() ? "." : osPath(dir).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ >= 0)
        while (::flock(fd_, LOCK_SH) != 0 && errno == EINTR) {
        }
}

SetReadTurn::~SetReadTurn() {
    if (fd_ >= 0) ::close(fd_);
}

std::string journalPathFor(std::string_view mainFile) {
    return directoryPart(mainFile) + "." + namePart(mainFile) + ".journal";
}

bool finishStoppedSave(std::string_view journal, const std::vector<std::string>& members, std::string& error) {
    const std::string j = nativePath(journal);
    if (!needsFinishing(j, members)) return true;
    DirectoryTurn turn(directoryPart(j));
    return finishLocked(j, members, error);
}

void finishStoppedSavesIn(std::string_view directory) {
    std::string dir = nativePath(directory);
    if (!dir.empty() && dir.back() != '/') dir += '/';
    std::vector<std::string> journals;
    for (const std::string& entry : listDirectory(dir))
        if (entry.size() > 9 && entry[0] == '.' && sameNameNoCase(std::string_view(entry).substr(entry.size() - 8), ".journal"))
            journals.push_back(dir + entry);
    if (journals.empty()) return;
    DirectoryTurn turn(dir);
    for (const std::string& j : journals) {
        std::string error;
        finishLocked(j, {}, error);
    }
}

bool AtomicFileSet::commit(std::string& error) {
    std::vector<std::pair<std::string, std::string>> staged;  // temp, target
    std::vector<std::string> targets;
    for (const auto& f : files_) targets.push_back(pathForWriting(f.first));
    // A journal first: this set's turn in its directory, an earlier commit
    // that was stopped carried out, stale temporaries removed.
    std::unique_ptr<DirectoryTurn> turn;
    std::string journalPath;
    if (!journal.empty()) {
        journalPath = pathForWriting(journal);
        turn = std::make_unique<DirectoryTurn>(directoryPart(journalPath));
        std::vector<std::string> members = targets;
        for (const std::string& s : siblings) members.push_back(pathForWriting(s));
        if (!finishLocked(journalPath, members, error)) return false;
    }
    if (beforeWriting && !beforeWriting(error)) return false;
    for (std::size_t f = 0; f < files_.size(); ++f) {
        const std::string& target = targets[f];
        std::string temp = tempNameFor(target);
        // Each new file reaches the disk (its own fsync) before anything is
        // replaced; a file rebuilt from others need not.
        if (!writeNewFile(temp, files_[f].second, flushFirst, error, target)) {
            for (const auto& s : staged) ::unlink(osPath(s.first).c_str());
            return false;
        }
        staged.emplace_back(temp, target);
    }
    // Keep a hard link to every file about to be replaced, so that a rename
    // failing part way can put the earlier ones back; where the file system
    // has no hard links (FAT), a copy of its bytes. Without that copy nothing
    // is replaced. (A single file without a journal needs none: its one
    // rename replaces it or leaves it.)
    const bool keepOld = staged.size() > 1 || !journalPath.empty();
    std::vector<std::string> backups(staged.size());
    std::vector<char> kinds(staged.size(), 'N');
    auto dropBackups = [&] {
        for (const std::string& b : backups)
            if (!b.empty()) ::unlink(osPath(b).c_str());
    };
    for (std::size_t i = 0; i < staged.size() && keepOld; ++i) {
        if (existsExact(staged[i].second)) {
            kinds[i] = 'K';
            std::string b = tempNameFor(staged[i].second) + ".old";
            step();
            bool kept = !faultHit(fileFaults().links, fileFaults().failLinkAt) &&
                        ::link(osPath(staged[i].second).c_str(), osPath(b).c_str()) == 0;
            struct stat st;
            if (!kept && ::stat(osPath(staged[i].second).c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
                std::string old;
                if (!readWholeFile(staged[i].second, old, error) || !writeNewFile(b, old, flushFirst, error, staged[i].second)) {
                    for (const auto& s : staged) ::unlink(osPath(s.first).c_str());
                    dropBackups();
                    return false;
                }
                kept = true;
            }
            // (Anything else in the way, such as a directory, makes its rename fail.)
            if (kept) {
                backups[i] = b;
                kinds[i] = 'B';
            }
        }
    }
    // From the journal to its removal the renames are not interrupted by a
    // signal that ends the program.
    SignalsHeld held;
    Journal record;
    if (!journalPath.empty()) {
        for (std::size_t i = 0; i < staged.size(); ++i)
            record.entries.push_back({kinds[i], namePart(staged[i].first), namePart(staged[i].second), namePart(backups[i])});
        if (!writeJournal(journalPath, record, error)) {
            for (const auto& s : staged) ::unlink(osPath(s.first).c_str());
            dropBackups();
            if (existsExact(journalPath)) ::unlink(osPath(journalPath).c_str());
            return false;
        }
    }
    for (std::size_t i = 0; i < staged.size(); ++i) {
        const bool moved = flushFirst ? renameInto(staged[i].first, staged[i].second, error)
                                      : exchangeInto(staged[i].first, staged[i].second, error);
        if (!moved) {
            if (!journalPath.empty()) {
                // Undone from the journal, which first says so: a stop during
                // the undo is then finished as an undo.
                record.undo = true;
                std::string ignored;
                if (writeJournal(journalPath, record, ignored)) {
                    carryOut(journalPath, record, ignored);
                    return false;
                }
                ::unlink(osPath(journalPath).c_str());
            }
            for (std::size_t k = i; k < staged.size(); ++k) ::unlink(osPath(staged[k].first).c_str());
            for (std::size_t k = 0; k < i; ++k) {
                if (!backups[k].empty()) {
                    ::rename(osPath(backups[k]).c_str(), osPath(staged[k].second).c_str());
                    backups[k].clear();
                } else {
                    ::unlink(osPath(staged[k].second).c_str());  // it did not exist before
                }
            }
            dropBackups();
            return false;
        }
    }
    // The renames reach the disk before the journal and the old files go.
    if ((flushFirst || !journalPath.empty()) && !staged.empty()) flushDirectory(directoryPart(staged.front().second));
    for (const std::string& b : backups)
        if (!b.empty()) removeQuietly(b);
    if (!journalPath.empty()) removeQuietly(journalPath);
    return true;
}

}  // namespace tavik
