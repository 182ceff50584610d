#include "project/file_set_state.h"

#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string_view>

#include "platform/files.h"
#include "platform/sjis.h"
#include "project/data_files.h"
#include "project/profile_project.h"

namespace tavik {
namespace {

}  // namespace

const std::vector<std::string>& memberExtensions() {
    static const std::vector<std::string> e = [] {
        std::vector<std::string> v = {".td"};
        for (int g = 1; g <= kMaxGroundLines; ++g) v.push_back(groundLineExtension(g));
        v.push_back(".JK");
        return v;
    }();
    return e;
}

MemberState memberStateOf(const std::string& path, const std::string& extension) {
    MemberState m;
    m.extension = extension;
    std::string found = findPathNoCase(path);
    struct stat st {};
    // A path that is not found, or that stat refuses, comes back as absent with size and time left
    // at 0; the caller gets no separate error.
    if (found.empty() || ::stat(systemPath(found).c_str(), &st) != 0) return m;
    m.present = true;
    m.size = static_cast<std::int64_t>(st.st_size);
    // Seconds and nanoseconds are joined into one 64-bit number, so two times can be compared with
    // a single !=.
    m.modified = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return m;
}

namespace {

// The same name, whatever the case of its letters and its separators.
bool samePrefix(const std::string& a, const std::string& b) { return sameNameNoCase(nativePath(a), nativePath(b)); }

// The bytes of a member for its digest, read past the file layer's test
// hook (these reads are not part of a load or a save).
bool digestOf(const std::string& path, std::uint64_t& digest) {
    std::string found = findPathNoCase(path);
    if (found.empty()) return false;
    std::ifstream in(systemPath(found), std::ios::binary);
    if (!in) return false;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A read that broke off must not yield a digest of part of the bytes, which would later look
    // like a change.
    if (in.bad()) return false;
    digest = memberDigest(bytes);
    return true;
}

}  // namespace

// FNV-1a (64 bits): the same value from one build to the next, since a
// recovery set keeps the digests of the files its edits were made on.
std::uint64_t memberDigest(std::string_view bytes) {
    std::uint64_t h = 14695981039346656037ull;
    for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
    return h;
}

FileSetState fileSetStateOf(const std::string& prefix) {
    FileSetState s;
    s.prefix = prefix;
    for (const std::string& e : memberExtensions()) {
        MemberState m = memberStateOf(prefix + e, e);
        // When the bytes cannot be read, digestKnown stays false and membersChangedSinceLoad falls
        // back on the modification time for this member.
        if (m.present) m.digestKnown = digestOf(prefix + e, m.digest);
        s.members.push_back(m);
    }
    return s;
}

std::vector<std::string> membersChangedSinceLoad(const ProfileProject& project) {
    std::vector<std::string> changed;
    const FileSetState& loaded = project.loadedFiles;
    const std::string prefix = project.dataDirectory + project.currentFileName;
    // Without a load, without a name, or when saving under a different name than the one loaded,
    // there is no earlier state to compare with, and the list stays empty.
    if (loaded.prefix.empty() || project.currentFileName.empty() || !samePrefix(loaded.prefix, prefix)) return changed;
    std::vector<ProjectFile> files;
    std::string message;
    if (!projectFileSet(project, files, message)) return changed;  // the save refuses it anyway
    for (const ProjectFile& f : files) {
        const MemberState* was = nullptr;
        for (const MemberState& m : loaded.members)
            if (m.extension == f.extension) was = &m;
        if (!was) continue;
        // Presence is compared both ways: a member that has vanished and one that has newly
        // appeared both count as changed. Size matters only while the file exists.
        MemberState now = memberStateOf(prefix + f.extension, f.extension);
        // The bytes decide where they were read: a member another copy wrote
        // again unchanged loses nothing when it is overwritten (and a coarse
        // or skewed clock on a shared folder cannot hide a change).
        bool differs = now.present != was->present || (now.present && now.size != was->size);
        if (!differs && now.present) {
            std::uint64_t digest = 0;
            // A member whose digest was known but which cannot be read now counts as changed. For
            // example, a file still 120 bytes long with one byte altered passes the size test and
            // is caught here.
            differs = was->digestKnown ? !digestOf(prefix + f.extension, digest) || digest != was->digest
                                       : now.modified != was->modified;
        }
        if (differs) {
            // The message shows the name as found on disk, or the name the save would use when the
            // member has been removed.
            std::string found = findPathNoCase(prefix + f.extension);
            changed.push_back(namePart(found.empty() ? prefix + f.extension : found));
        }
    }
    return changed;
}

void rememberSavedFiles(ProfileProject& project) {
    if (project.currentFileName.empty()) return;
    // The state is read back from disk, so this has to run after the files are written and while
    // currentFileName still names that set.
    project.loadedFiles = fileSetStateOf(project.dataDirectory + project.currentFileName);
}

std::string projectLockPath(const std::string& dataDirectory, const std::string& name) {
    std::string main = pathForWriting(dataDirectory + name + ".td");
    return directoryPart(main) + "." + namePart(main) + ".lock";
}

LockResult lockProject(FileLock& lock, const std::string& dataDirectory, const std::string& name, LockHolder& other,
                       std::string& error) {
    return takeFileLock(lock, projectLockPath(dataDirectory, name), other, error);
}

std::string projectInUseMessage(const std::string& name, const LockHolder& h) {
    // Fields the lock holder left empty are shown as "?", so the sentence keeps its form.
    std::string who = h.user.empty() ? std::string("?") : h.user;
    std::string where = " (" + (h.host.empty() ? std::string("?") : h.host) + ", pid " + std::to_string(h.pid) + ")";
    return name + sjis(u8" は ") + who + where + sjis(u8" が ") + (h.since.empty() ? std::string("?") : h.since) +
           sjis(u8" から編集中です。");
}

}  // namespace tavik
