// The tavxml command, run as a program: exports valid against the published
// LandXML 1.2 schema (xmllint) with names unique and references resolved
// (checked by Python's own XML reader), round trips of SAMPLE, OLDROAD and
// the maximum project, files of 100 MB in bounded memory, refusals that
// leave the files alone, and a profile drawn again after the trip.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "../../bench/gen_max_project.h"
#include "apps/e2e_support.h"
#include "console/console.h"
#include "console/format_patterns.h"
#include "platform/headless_console.h"
#include "platform/sjis.h"
#include "project/data_files.h"
#include "project/profile_project.h"

namespace {

namespace fs = std::filesystem;
using namespace tavik::e2e;
namespace test = tavik::test;

const std::string kTavxml = std::string(TAVIK_BINARY_DIR) + "/bin/tavxml";
const fs::path kExamples = fs::path(TAVIK_SOURCE_DIR) / "examples" / "data";
// The published schema beside the source tree (TAVIK_LANDXML_SCHEMA names
// another place).
fs::path schemaPath() {
    const char* other = std::getenv("TAVIK_LANDXML_SCHEMA");
    return other && *other ? fs::path(other)
                           : fs::path(TAVIK_SOURCE_DIR) / ".." / "shared" / "landxml" / "LandXML-1.2.xsd";
}

std::map<std::string, std::string> projectFiles(const fs::path& dir, const std::string& name) {
    std::map<std::string, std::string> m;
    for (const auto& e : fs::directory_iterator(dir)) {
        std::string f = e.path().filename().string();
        if (f.rfind(name + ".", 0) == 0 && e.path().extension() != ".xml" && e.path().extension() != ".hpl" &&
            e.path().extension() != ".png" && e.path().extension() != ".jwc")
            m[f] = readFile(e.path());
    }
    return m;
}

void copyExample(const std::string& name, const fs::path& dir) {
    for (const auto& e : fs::directory_iterator(kExamples))
        if (e.path().stem() == name) fs::copy_file(e.path(), dir / e.path().filename());
}

tavik::ProfileProject loaded(const fs::path& dir, const std::string& name) {
    tavik::ProfileProject p;
    tavik::resetForStartup(p);
    p.dataDirectory = dir.string() + "/";
    p.currentFileName = name;
    tavik::HeadlessConsole backend;
    tavik::Console console(backend);
    std::string message;
    EXPECT_TRUE(tavik::loadProject(p, console, message)) << tavik::toUtf8(message);
    tavik::normaliseAfterLoad(p);
    return p;
}

void save(tavik::ProfileProject& p, const fs::path& dir, const std::string& name) {
    p.dataDirectory = dir.string() + "/";
    p.currentFileName = name;
    tavik::computeItemLayout(p, tavik::itemCountOf(p));
    ASSERT_EQ(tavik::reassignItemRows(p), "");
    std::string message;
    ASSERT_TRUE(tavik::saveProject(p, message)) << tavik::toUtf8(message);
}

// A new project made from the same template: the project with its stations
// and the points of its ground lines taken out.
void saveAsTemplate(const fs::path& dir, const std::string& from, const std::string& to) {
    tavik::ProfileProject p = loaded(dir, from);
    p.penCountPairs(2) = 0;
    for (int g = 1; g <= tavik::groundLineCountOf(p); ++g) p.penCountPairs(2 * g + 2) = 0;
    save(p, dir, to);
}

bool structureRecord(const std::string& code) {
    for (const char* k : {"INR", "INL", "INO", "KAN", "BOX"})
        if (code.find(k) != std::string::npos) return true;
    return false;
}

std::string field(const tavik::ProfileProject& p, int item, int s) {
    return tavik::formatWithPattern(p.itemFormat(item), {p.numericValues(p.itemRow(item), s)});
}

std::string trimmed(const std::string& s) {
    std::size_t last = s.find_last_not_of(' ');
    return last == std::string::npos ? "" : s.substr(0, last + 1);
}

// The new project holds the original's stations of the line (not its
// structure records) with their names, chainages, heights and plan heights
// to the field's rounding, and every ground line point for point.
void expectSameProfile(const tavik::ProfileProject& original, const tavik::ProfileProject& made) {
    int k = 0;
    for (int s = 1; s <= tavik::stationCountOf(original); ++s) {
        const std::string code = original.textValues(original.itemRow(1), s);
        if (structureRecord(code)) continue;
        ++k;
        ASSERT_LE(k, tavik::stationCountOf(made));
        EXPECT_EQ(trimmed(made.textValues(made.itemRow(1), k)), trimmed(code));
        EXPECT_EQ(field(made, 4, k), field(original, 4, s)) << tavik::toUtf8(code);
        if (code.find_first_of("PpsS") == std::string::npos) {
            EXPECT_EQ(field(made, 5, k), field(original, 5, s)) << tavik::toUtf8(code);
        }
        for (int q = 1; q <= tavik::planCountOf(original); ++q)
            for (int m = 1; m <= 2; ++m)
                EXPECT_EQ(field(made, original.planItems(m, q), k), field(original, original.planItems(m, q), s))
                    << tavik::toUtf8(code) << " plan " << q << " FH" << m;
    }
    EXPECT_EQ(k, tavik::stationCountOf(made));
    ASSERT_EQ(tavik::groundLineCountOf(made), tavik::groundLineCountOf(original));
    for (int g = 1; g <= tavik::groundLineCountOf(original); ++g) {
        ASSERT_EQ(tavik::groundPointCountOf(made, g), tavik::groundPointCountOf(original, g)) << g;
        for (int j = 1; j <= tavik::groundPointCountOf(original, g); ++j) {
            EXPECT_EQ(tavik::formatWithPattern(" #####.### #####.###", {made.groundDistance(g, j), made.groundHeight(g, j)}),
                      tavik::formatWithPattern(" #####.### #####.###",
                                               {original.groundDistance(g, j), original.groundHeight(g, j)}))
                << "ground line " << g << " point " << j;
        }
    }
}

// Names unique where LandXML wants them (alignments of one Alignments, the
// surfaces and alignments of one Profile, CrossSect stations) and every
// attribute ending in "Ref" naming an element of the file: the schema's own
// identity rules do not fire in the LandXML namespace.
const char* kIdentityCheck = R"(import sys, xml.etree.ElementTree as ET
ns = '{http://www.landxml.org/schema/LandXML-1.2}'
root = ET.parse(sys.argv[1]).getroot()
assert root.tag == ns + 'LandXML', root.tag
def unique(values, what):
    assert len(values) == len(set(values)), what + ': ' + repr(values)
for a in root.iter(ns + 'Alignments'):
    unique([x.get('name') for x in a.findall(ns + 'Alignment')], 'Alignment names')
for p in root.iter(ns + 'Profile'):
    unique([x.get('name') for x in p if x.tag in (ns + 'ProfSurf', ns + 'ProfAlign')], 'profile names')
for c in root.iter(ns + 'CrossSects'):
    unique([float(x.get('sta')) for x in c.findall(ns + 'CrossSect')], 'CrossSect stations')
names = {e.get('name') for e in root.iter() if e.get('name') is not None}
refs = [(e.tag, k, v) for e in root.iter() for k, v in e.attrib.items() if k.endswith('Ref')]
for tag, k, v in refs:
    assert v in names, tag + ' ' + k + '=' + v + ' refers to nothing'
count = lambda t: len(list(root.iter(ns + t)))
print(count('ProfSurf'), count('ProfAlign'), count('PVI'), count('CrossSect'))
)";

// The straight strokes of a plot ("PU x,y;" then "PD x,y;") by pen, each
// with its two ends in a fixed order.
std::map<int, std::set<std::string>> strokesByPen(const std::string& hpgl) {
    std::map<int, std::set<std::string>> m;
    std::vector<std::string> records;
    std::size_t at = 0;
    while (at < hpgl.size()) {
        std::size_t end = hpgl.find('\n', at);
        if (end == std::string::npos) end = hpgl.size();
        std::string r = hpgl.substr(at, end - at);
        if (!r.empty() && r.back() == '\r') r.pop_back();
        records.push_back(r);
        at = end + 1;
    }
    int pen = 0;
    for (std::size_t k = 0; k < records.size(); ++k) {
        const std::string& r = records[k];
        if (r.rfind("SP", 0) == 0) pen = std::atoi(r.c_str() + 2);
        if (r.rfind("PD ", 0) == 0 && k > 0 && records[k - 1].rfind("PU ", 0) == 0) {
            std::string from = records[k - 1].substr(2), to = r.substr(2);
            m[pen].insert(from < to ? from + " " + to : to + " " + from);
        }
    }
    return m;
}

class Tavxml : public ::testing::Test {
protected:
    int tavxml(const std::string& args) {
        const std::string errFile = (scratch.root / "stderr.txt").string();
        int status = run("cd " + shellQuoted(dir) + " && " + shellQuoted(kTavxml) + " " + args + " 2>" +
                             shellQuoted(errFile),
                         out);
        err = readFile(errFile);
        fs::remove(errFile);
        return status;
    }
    // xmllint against the schema; the identity check's counts.
    void expectValid(const std::string& file, const std::string& counts) {
        std::string log;
        const fs::path kSchema = schemaPath();
        if (!fs::exists(kSchema)) {
            std::printf("the LandXML 1.2 schema is not at %s: %s not validated\n", kSchema.c_str(), file.c_str());
            skippedValidation = true;
        } else {
        EXPECT_EQ(run("xmllint --noout --schema " + shellQuoted(kSchema) + " " + shellQuoted(dir / file) + " 2>&1",
                      log),
                  0)
            << log;
        EXPECT_EQ(log, (dir / file).string() + " validates\n");
        }
        writeFile(scratch.root / "identity.py", kIdentityCheck);
        EXPECT_EQ(run("python3 " + shellQuoted(scratch.root / "identity.py") + " " + shellQuoted(dir / file) + " 2>&1",
                      log),
                  0)
            << log;
        EXPECT_EQ(log, counts + "\n");
    }
    void SetUp() override { fs::create_directories(dir); }
    void TearDown() override {
        if (skippedValidation) GTEST_SKIP() << "the schema was not found: the exports were not validated";
    }
    bool skippedValidation = false;
    Scratch scratch{"tavxml"};
    const fs::path dir = scratch.root / "data";
    std::string out, err;
};

TEST_F(Tavxml, TheSampleGoesOutValidAndComesBackByteForByte) {
    copyExample("SAMPLE", dir);
    const auto before = projectFiles(dir, "SAMPLE");
    ASSERT_EQ(tavxml("export SAMPLE"), 0) << err;
    EXPECT_EQ(out, "wrote " + (dir / "SAMPLE.xml").string() + "\n");  // as tavcsv export names its files
    EXPECT_EQ(err, "");
    // 3 ground lines, the profile heights and plan 1, the 13 stations of the
    // line (10 PVIs where the ground's grade changes; the pipe's 20: two at
    // every manhole with a drop).
    expectValid("SAMPLE.xml", "3 2 30 13");
    ASSERT_EQ(tavxml("import SAMPLE SAMPLE.xml"), 0) << err;
    EXPECT_EQ(tavik::toUtf8(tavik::sjis(out)),
              test::u8s(u8"SAMPLE.xml: 地盤1 -> ground line 1, 7 points (7 before): 0 added, 0 changed, 0 removed\n"
                  u8"SAMPLE.xml: 地盤2 -> ground line 2, 6 points (6 before): 0 added, 0 changed, 0 removed\n"
                  u8"SAMPLE.xml: 地盤3 -> ground line 3, 5 points (5 before): 0 added, 0 changed, 0 removed\n"
                  u8"SAMPLE.xml: 地盤高 -> profile heights (item 5), 13 stations: 0 changed\n"
                  u8"SAMPLE.xml: 管底高 -> plan line 1 (items 11, 12), 13 stations: 0 changed\n"));
    EXPECT_EQ(projectFiles(dir, "SAMPLE"), before);
}

TEST_F(Tavxml, RoundTripsIntoANewProjectOfTheSameTemplate) {
    copyExample("SAMPLE", dir);
    copyExample("OLDROAD", dir);
    std::string message;
    ASSERT_TRUE(tavik::writeMaxProject(dir.string() + "/", "MAXPROJ", message)) << tavik::toUtf8(message);
    struct Case {
        std::string name, counts;
    } cases[] = {{"SAMPLE", "3 2 30 13"}, {"OLDROAD", "1 1 8 8"}, {"MAXPROJ", "14 7 3249 250"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(tavxml("export " + c.name), 0) << err;
        expectValid(c.name + ".xml", c.counts);
        saveAsTemplate(dir, c.name, "NEW" + c.name);
        ASSERT_EQ(tavxml("import NEW" + c.name + " " + c.name + ".xml"), 0) << err;
        EXPECT_NE(out.find("made from the CrossSect names"), std::string::npos) << out;
        expectSameProfile(loaded(dir, c.name), loaded(dir, "NEW" + c.name));

        // And into the project itself: the files as the program's own load
        // and save leave them (the older layout of OLDROAD saved anew).
        const fs::path saved = scratch.root / ("saved" + c.name);
        fs::create_directories(saved);
        tavik::ProfileProject p = loaded(dir, c.name);
        save(p, saved, c.name);
        ASSERT_EQ(tavxml("import " + c.name + " " + c.name + ".xml"), 0) << err;
        EXPECT_EQ(out.find(" 1 changed"), std::string::npos) << out;
        EXPECT_EQ(projectFiles(dir, c.name), projectFiles(saved, c.name));
    }
}

// Refused files: one line with file, line and column, status 1, and the
// project's files exactly as they were (bytes and times).
TEST_F(Tavxml, RefusalsLeaveTheProjectAlone) {
    copyExample("SAMPLE", dir);
    struct Case {
        std::string file, xml, args, message;
    } cases[] = {
        {"plot.xml", "<?xml version=\"1.0\"?>\n<svg/>\n", "", "tavxml: plot.xml:2:1: not LandXML (the document is svg)\n"},
        {"one.xml",
         "<LandXML xmlns=\"http://www.landxml.org/schema/LandXML-1.2\"><Alignments><Alignment name=\"A\" staStart=\"0\" "
         "length=\"1\">\n<Profile><ProfAlign name=\"x\"><PVI>0 1</PVI>\n  <PVI>30</PVI></ProfAlign></Profile>"
         "</Alignment></Alignments></LandXML>\n",
         "", "tavxml: one.xml:3:3: a PVI with 1 number (station and elevation wanted)\n"},
        {"one.xml", "", "--alignment B", "tavxml: one.xml:1:1: no such alignment: B\n"},
        {"missing.xml", "", "", "tavxml: missing.xml: no such file\n"},
    };
    for (const Case& c : cases) {
        if (!c.xml.empty()) writeFile(dir / c.file, c.xml);
        const auto before = test::snapshot(dir);
        const auto times = fs::last_write_time(dir / "SAMPLE.td");
        EXPECT_EQ(tavxml("import SAMPLE " + c.file + " " + c.args), 1) << c.file;
        EXPECT_EQ(err, c.message);
        EXPECT_EQ(out, "");
        EXPECT_EQ(test::snapshot(dir), before);
        EXPECT_EQ(fs::last_write_time(dir / "SAMPLE.td"), times);
    }
    // A dry run tells and writes nothing; bad arguments are status 2.
    ASSERT_EQ(tavxml("export SAMPLE -o other.xml"), 0) << err;
    const auto before = test::snapshot(dir);
    ASSERT_EQ(tavxml("import SAMPLE other.xml --dry-run"), 0) << err;
    EXPECT_NE(out.find("dry run: nothing written\n"), std::string::npos);
    EXPECT_EQ(test::snapshot(dir), before);
    EXPECT_EQ(tavxml("import SAMPLE other.xml --interval 20"), 1);
    EXPECT_EQ(err, "tavxml: other.xml:7:5: --interval makes the stations of a project that has none (this one has 26)\n");
    EXPECT_EQ(tavxml("import SAMPLE"), 2);
    EXPECT_EQ(tavxml("export SAMPLE --dry-run"), 2);
    EXPECT_EQ(tavxml("import SAMPLE other.xml --interval x"), 2);
    EXPECT_EQ(tavxml("frobnicate"), 2);
}

// 100 MB: foreign content before the alignment is streamed past in
// bounded memory, and a point list of 100 MB is refused early; the peak
// memory of each run measured by GNU time.
TEST_F(Tavxml, AHundredMegabyteFileIsReadInBoundedMemory) {
    ASSERT_TRUE(fs::exists("/usr/bin/time")) << "GNU time is needed";
    copyExample("SAMPLE", dir);
    ASSERT_EQ(tavxml("export SAMPLE -o sample.xml"), 0) << err;
    const std::string sample = readFile(dir / "sample.xml");
    const std::size_t at = sample.find("  <Alignments>");
    ASSERT_NE(at, std::string::npos);
    {
        std::ofstream o(dir / "big.xml", std::ios::binary);
        o << sample.substr(0, at) << "  <CgPoints>\n";
        std::string block;
        for (int k = 0; k < 1000; ++k) block += "    <CgPoint name=\"p\">1000.000 2000.000 30.000</CgPoint>\n";
        for (std::size_t written = 0; written < (100u << 20); written += block.size()) o << block;
        o << "  </CgPoints>\n" << sample.substr(at);
    }
    {
        std::ofstream o(dir / "long.xml", std::ios::binary);
        o << sample.substr(0, sample.find("<PntList2D>") + 11);
        std::string block;
        for (int k = 0; k < 1000; ++k) block += "1.000 2.000 ";
        for (std::size_t written = 0; written < (100u << 20); written += block.size()) o << block;
        o << "</PntList2D></ProfSurf></Profile></Alignment></Alignments></LandXML>\n";
    }
    ASSERT_GT(fs::file_size(dir / "big.xml"), 100u << 20);
    auto peakKilobytes = [&](const std::string& args, int& status) {
        status = tavxml("import SAMPLE " + args + " --dry-run");
        std::string log;
        // (In a sanitizer build freed memory is held back for a while unless
        // told not to: without that the peak counts every allocation made.)
        run("cd " + shellQuoted(dir) + " && ASAN_OPTIONS=quarantine_size_mb=0 /usr/bin/time -f %M " + shellQuoted(kTavxml) + " import SAMPLE " + args +
                " --dry-run 2>&1 >/dev/null | tail -1",
            log);
        return std::stol(log);
    };
    int status = 0;
    long kb = peakKilobytes("big.xml", status);
    EXPECT_EQ(status, 0) << err;
    EXPECT_NE(out.find("dry run: nothing written"), std::string::npos);
    EXPECT_LT(kb, 48 * 1024) << "kilobytes at the peak";
    kb = peakKilobytes("long.xml", status);
    EXPECT_EQ(status, 1);
    // libxml2's own limit on one text (10 MB) stops it, where it is reached.
    EXPECT_EQ(err.rfind("tavxml: long.xml:10:", 0), 0u) << err;
    EXPECT_NE(err.find("huge text node"), std::string::npos) << err;
    EXPECT_LT(kb, 64 * 1024) << "kilobytes at the peak";
}

// Plan geometry from an existing alignment: CoordGeom and the coordinate
// system (every attribute, its datums too) copied, still valid; geometry
// that refers to points elsewhere is refused.
TEST_F(Tavxml, TheGeometryOfAnotherAlignmentIsCarriedOver) {
    copyExample("SAMPLE", dir);
    writeFile(dir / "plan.xml",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<LandXML xmlns=\"http://www.landxml.org/schema/LandXML-1.2\" date=\"2026-01-01\" time=\"00:00:00\" "
              "version=\"1.2\">\n"
              "<Units><Metric areaUnit=\"squareMeter\" linearUnit=\"meter\" volumeUnit=\"cubicMeter\" "
              "temperatureUnit=\"celsius\" pressureUnit=\"HPA\"/></Units>\n"
              "<CoordinateSystem name=\"JGD2011 / Japan Plane Rectangular CS IX\" epsgCode=\"6677\" "
              "horizontalDatum=\"JGD2011\" verticalDatum=\"TP\" horizontalCoordinateSystemName=\"IX\"/>\n"
              "<Alignments><Alignment name=\"other\" staStart=\"0\" length=\"1\"/>"
              "<Alignment name=\"main &amp; more\" staStart=\"0\" length=\"300\">\n"
              "<CoordGeom><Line><Start>-36000.0 -8000.0</Start><End>-36000.0 -7800.0</End></Line>"
              "<Curve rot=\"cw\" radius=\"500\"><Start>-36000.0 -7800.0</Start><Center>-35500.0 -7800.0</Center>"
              "<End>-35503.6 -7740.1</End></Curve></CoordGeom>\n"
              "</Alignment></Alignments></LandXML>\n");
    ASSERT_EQ(tavxml("export SAMPLE --alignment plan.xml --from 'main & more'"), 0) << err;
    expectValid("SAMPLE.xml", "3 2 30 13");
    const std::string xml = readFile(dir / "SAMPLE.xml");
    EXPECT_NE(xml.find("<CoordinateSystem name=\"JGD2011 / Japan Plane Rectangular CS IX\" epsgCode=\"6677\" "
                       "horizontalDatum=\"JGD2011\" verticalDatum=\"TP\" horizontalCoordinateSystemName=\"IX\"/>"),
              std::string::npos);
    EXPECT_NE(xml.find("<CoordGeom><Line><Start>-36000.0 -8000.0</Start><End>-36000.0 -7800.0</End></Line><Curve"),
              std::string::npos);
    writeFile(dir / "refs.xml",
              "<LandXML xmlns=\"http://www.landxml.org/schema/LandXML-1.2\"><Alignments><Alignment name=\"A\" "
              "staStart=\"0\" length=\"1\">\n<CoordGeom><Line>\n <Start pntRef=\"P1\"/><End pntRef=\"P2\"/></Line>"
              "</CoordGeom></Alignment></Alignments></LandXML>\n");
    EXPECT_EQ(tavxml("export SAMPLE --alignment refs.xml -o refs-out.xml"), 1);
    EXPECT_EQ(err, "tavxml: refs.xml:3:2: the alignment's geometry refers to points (pntRef) that are not carried "
                   "over: give it with coordinates\n");
    EXPECT_FALSE(fs::exists(dir / "refs-out.xml"));
}

// A new project from a template, its stations every 20 m: made and saved
// once, refused the second time (the project exists).
TEST_F(Tavxml, ANewProjectFromATemplateTakesTheDesign) {
    copyExample("SAMPLE", dir);
    writeFile(dir / "design.xml",
              "<LandXML xmlns=\"http://www.landxml.org/schema/LandXML-1.2\"><Alignments>"
              "<Alignment name=\"Route\" staStart=\"0\" length=\"100\"><Profile><ProfAlign name=\"FH\">"
              "<PVI>0 10</PVI><ParaCurve length=\"40\">50 11</ParaCurve><PVI>100 10.5</PVI></ProfAlign></Profile>"
              "</Alignment></Alignments></LandXML>\n");
    ASSERT_EQ(tavxml("import --new ROAD ./SAMPLE design.xml --interval 20"), 0) << err;
    EXPECT_EQ(out, "design.xml: stations: 7 made every 20 m\n"
                   "design.xml: FH -> plan line 1 (items 11, 12), 7 stations: 7 changed\n");
    tavik::ProfileProject road = loaded(dir, "ROAD");
    ASSERT_EQ(road.stationCount(), 7);  // No.0 .. No.5 and No.2+10 at the PVI
    // At 40, 10 m into the parabola from 30 (10.6): 10.6 + 0.02 x 10 - (0.03 / 80) x 100 = 10.7625, written 10.763.
    EXPECT_EQ(field(road, 11, 3), "  10.763");
    const auto before = test::snapshot(dir);
    EXPECT_EQ(tavxml("import --new ROAD ./SAMPLE design.xml --interval 20"), 1);
    EXPECT_EQ(err, "tavxml: ROAD.td: the project exists already (--new makes a new one)\n");
    EXPECT_EQ(test::snapshot(dir), before);
}

// As an engineer would: export SAMPLE, validate it, import it into a new
// project of the same template and into a copy of SAMPLE, plot all three
// with the real tavik, and compare the drawings: the copy draws exactly as
// SAMPLE does; the new project draws its lines with the same records.
TEST_F(Tavxml, ThePlotOfTheProfileAfterTheTripIsTheSame) {
    std::string log;
    ASSERT_EQ(plotSampleInto(dir, log), 0) << log;
    const std::string original = readFile(dir / "SAMPLE.hpl");
    ASSERT_FALSE(original.empty());
    ASSERT_EQ(tavxml("export SAMPLE"), 0) << err;
    expectValid("SAMPLE.xml", "3 2 30 13");
    for (const char* f : {"SAMPLE.td", "SAMPLE.JG1", "SAMPLE.JG2", "SAMPLE.JG3", "SAMPLE.JK"})
        fs::copy_file(dir / f, dir / (std::string("COPY") + (f + 6)));
    saveAsTemplate(dir, "SAMPLE", "FRESH");
    ASSERT_EQ(tavxml("import COPY SAMPLE.xml"), 0) << err;
    ASSERT_EQ(tavxml("import FRESH SAMPLE.xml"), 0) << err;
    const fs::path home = fs::path(TAVIK_SOURCE_DIR) / "examples" / "home";
    const fs::path tavik = fs::path(TAVIK_BINARY_DIR) / "bin" / "tavik";
    for (const char* name : {"COPY", "FRESH"})
        ASSERT_EQ(run("cd " + shellQuoted(dir) + " && TAVIK=" + shellQuoted(home) + " " + shellQuoted(tavik) + " " +
                          name + " F </dev/null 2>&1",
                      log),
                  0)
            << log;
    EXPECT_EQ(readFile(dir / "COPY.hpl"), original);
    // The fresh project has no structure records (they are no part of a
    // LandXML profile) and its other items are empty, so its drawing
    // differs there; its ground lines are the same strokes, and every
    // stroke of its plan line is one of SAMPLE's.
    const std::string fresh = readFile(dir / "FRESH.hpl");
    ASSERT_FALSE(fresh.empty());
    const auto a = strokesByPen(original), b = strokesByPen(fresh);
    for (int pen : {4, 5, 6}) {  // ground lines 1..3 (pen codes 14, -25, 36)
        ASSERT_TRUE(a.count(pen) && b.count(pen)) << pen;
        EXPECT_EQ(a.at(pen), b.at(pen)) << "pen " << pen;
    }
    ASSERT_TRUE(b.count(3));  // plan 1, pen code 3
    EXPECT_GE(b.at(3).size(), 10u);
    for (const auto& stroke : b.at(3)) EXPECT_TRUE(a.at(3).count(stroke)) << stroke;
}

}  // namespace
