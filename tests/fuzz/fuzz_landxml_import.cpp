// The LandXML reader of tavxml import, and the import into a project. The
// first input byte chooses the project (one with stations, or a template
// without, given stations every 20 m); the rest is the document. A document
// that is taken must leave a project that saves, whose export reads back;
// a document that is refused must leave the project as it was, with a
// one-line message.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/landxml.h"
#include "platform/sjis.h"
#include "project/data_files.h"
#include "project/profile_project.h"

using namespace tavik;

namespace {

// Seven items (the name, a text, numbers), one plan line on items 6 and 7,
// item 5 in a band with a caption, `stations` stations 15 m apart, one
// ground line.
ProfileProject smallProject(int stations) {
    ProfileProject p;
    resetForStartup(p);
    p.bandCount() = 1;
    p.itemCount() = 7;
    p.planCount() = 1;
    p.groundLineCount() = 1;
    p.fileVersion = 2.1f;
    const float codes[] = {80, 40, 40, 72, 83, 83, 83};
    for (int i = 1; i <= 7; ++i) {
        p.itemKind(i) = static_cast<std::int16_t>(i <= 2 ? 0 : 1);
        p.itemFormatCode(i) = codes[i - 1];
    }
    p.planItems(1, 1) = 6;
    p.planItems(2, 1) = 7;
    p.itemPlacement(9) = 1;
    assignRowsByKind(p);
    computeItemLayout(p, 7);
    p.textValues(0, ProfileProject::bandCaptionIndex(1, 1)) = sjis(u8"地盤高");
    p.penCountPairs(2) = static_cast<std::int16_t>(stations);
    for (int s = 1; s <= stations; ++s) {
        p.textValues(p.itemRow(1), s) = "No." + std::to_string(s - 1);
        p.numericValues(p.itemRow(4), s) = 15.0f * static_cast<float>(s - 1);
        for (int i = 5; i <= 7; ++i) p.numericValues(p.itemRow(i), s) = 10.0f - static_cast<float>(s) / 4;
    }
    p.penCountPairs(4) = 2;
    p.groundDistance(1, 2) = 30;
    p.groundHeight(1, 1) = 5.5f;
    return p;
}

std::vector<ProjectFile> fileSet(const ProfileProject& p) {
    std::vector<ProjectFile> files;
    std::string message;
    if (!projectFileSet(p, files, message)) {
        std::fprintf(stderr, "the project does not save: %s\n", toUtf8(message).c_str());
        std::abort();
    }
    return files;
}

bool sameFiles(const std::vector<ProjectFile>& a, const std::vector<ProjectFile>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t k = 0; k < a.size(); ++k)
        if (a[k].extension != b[k].extension || a[k].contents != b[k].contents) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const bool fresh = data[0] & 1;
    const std::string_view xml(reinterpret_cast<const char*>(data) + 1, size - 1);
    static const ProfileProject withStations = smallProject(5), withoutStations = smallProject(0);
    static const std::vector<ProjectFile> before[2] = {fileSet(withStations), fileSet(withoutStations)};
    ProfileProject p = fresh ? withoutStations : withStations;

    LandXmlProfile profile;
    std::string message;
    LandXmlImportOptions options;
    options.interval = fresh ? 20 : 0;
    std::vector<LandXmlChange> changes;
    bool taken = readLandXmlMemory(xml, "fuzz.xml", {}, profile, message) &&
                 importLandXml(p, profile, options, changes, message);
    if (!taken) {
        if (message.empty() || message.find('\n') != std::string::npos) {
            std::fprintf(stderr, "a refusal that is not one line: [%s]\n", message.c_str());
            std::abort();
        }
        if (!sameFiles(fileSet(p), before[fresh])) {
            std::fprintf(stderr, "a refused document changed the project\n");
            std::abort();
        }
        return 0;
    }
    fileSet(p);
    LandXmlExportOptions out;
    out.date = "2027-01-02";
    out.time = "00:00:00";
    std::string written;
    std::vector<std::string> warnings;
    if (!exportLandXml(p, "FUZZ", out, written, warnings, message)) {
        std::fprintf(stderr, "the export failed: %s\n", message.c_str());
        std::abort();
    }
    LandXmlProfile again;
    if (!readLandXmlMemory(written, "export.xml", {}, again, message)) {
        std::fprintf(stderr, "the export does not read back: %s\n%s\n", message.c_str(), written.c_str());
        std::abort();
    }
    return 0;
}
