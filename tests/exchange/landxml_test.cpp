// LandXML in and out of a project: vertical curves worked out by hand, the
// stations every N metres, the grade-change reduction, and documents from
// anywhere refused in bounded time and memory.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "console/format_patterns.h"
#include "exchange/landxml.h"
#include "platform/sjis.h"
#include "project/profile_project.h"
#include "support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using tavik::ProfileProject;

const std::string kHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<LandXML xmlns=\"http://www.landxml.org/schema/LandXML-1.2\" date=\"2027-01-02\" time=\"00:00:00\" "
    "version=\"1.2\">\n"
    "<Units><Metric areaUnit=\"squareMeter\" linearUnit=\"meter\" volumeUnit=\"cubicMeter\" "
    "temperatureUnit=\"celsius\" pressureUnit=\"HPA\"/></Units>\n";

// A project of seven items and one plan line, as a template holds it: item 1
// the station name, 4 the chainage, 5 the profile height, 6 and 7 FH1 and
// FH2; no stations.
ProfileProject templateProject() {
    ProfileProject p;
    tavik::resetForStartup(p);
    p.itemCount() = 7;
    p.planCount() = 1;
    const float codes[] = {0, 80, 80, 40, 82, 83, 83, 83};
    for (int i = 1; i <= 7; ++i) {
        p.itemKind(i) = static_cast<std::int16_t>(i <= 2 ? 0 : 1);
        p.itemFormatCode(i) = codes[i];
    }
    p.itemKind(6) = 3;  // the plan's pen code
    p.planItems(1, 1) = 6;
    p.planItems(2, 1) = 7;
    tavik::assignRowsByKind(p);
    tavik::computeItemLayout(p, 7);
    return p;
}

float value(const ProfileProject& p, int item, int station) { return p.numericValues(p.itemRow(item), station); }
std::string name(const ProfileProject& p, int station) { return p.textValues(p.itemRow(1), station); }

// A value as its field writes it.
std::string field(const ProfileProject& p, int item, int station) {
    std::string s = tavik::formatWithPattern(p.itemFormat(item), {value(p, item, station)});
    return s.substr(s.find_first_not_of(' '));
}

bool readAndImport(ProfileProject& p, const std::string& xml, std::string& message, double interval = 0,
                   std::vector<tavik::LandXmlChange>* changes = nullptr) {
    tavik::LandXmlProfile profile;
    if (!tavik::readLandXmlMemory(xml, "test.xml", {}, profile, message)) return false;
    tavik::LandXmlImportOptions o;
    o.interval = interval;
    std::vector<tavik::LandXmlChange> c;
    return tavik::importLandXml(p, profile, o, changes ? *changes : c, message);
}

// A designed line with a parabolic and a circular vertical curve, read
// into a new project with stations every 20 m. The heights at the stations,
// worked out by hand:
//
// Grades: g1 = (12 - 10) / 100 = +0.02, g2 = (11 - 12) / 100 = -0.01,
// g3 = (11.5 - 11) / 100 = +0.005.
//
// Parabola at 100, length 80: it begins at 100 - 40 = 60 on the first grade
// (10 + 0.02 x 60 = 11.2) and ends at 140. With d = x - 60:
//   y = 11.2 + 0.02 d - (0.03 / (2 x 80)) d^2 = 11.2 + 0.02 d - 0.0001875 d^2
//   x =  80, d = 20: 11.2 + 0.4 - 0.075 = 11.525
//   x = 100, d = 40: 11.2 + 0.8 - 0.3   = 11.700 (12 less A L / 8 = 0.03 x 80 / 8)
//   x = 120, d = 60: 11.2 + 1.2 - 0.675 = 11.725
//   x = 140, d = 80: 11.2 + 1.6 - 1.2   = 11.600 (on the second grade: 12 - 0.01 x 40)
// Before it the first grade: 0 -> 10, 20 -> 10.4, 40 -> 10.8, 60 -> 11.2;
// after it the second: 160 -> 12 - 0.01 x 60 = 11.4.
//
// Circle at 200, radius 3000 (a sag): the grade angles are atan(-0.01) =
// -0.0099997 and atan(0.005) = 0.0050000, their difference 0.0149996 rad;
// the tangent length T = 3000 tan(0.0149996 / 2) = 22.49986, so the arc runs
// from 200 - T cos(0.0099997) = 177.5013 (height 11 + 0.01 x 22.4987 =
// 11.224987) to 200 + T cos(0.005) = 222.4996. Within it, with d the
// distance from its start, y = 11.224987 - 0.01 d + d^2 / (2 x 3000) to
// better than 1e-6 at these grades:
//   x = 180, d =  2.4987: 11.224987 - 0.024987 + 0.001041 = 11.201041 -> 11.201
//   x = 200, d = 22.4987: 11.224987 - 0.224987 + 0.084365 = 11.084365 -> 11.084
//   x = 220, d = 42.4987: 11.224987 - 0.424987 + 0.301040 = 11.101040 -> 11.101
// After it the third grade: 240 -> 11.2, 260 -> 11.3, 280 -> 11.4, 300 -> 11.5.
TEST(LandXmlImport, AParabolicAndACircularCurveGiveTheHeightsWorkedOutByHand) {
    const std::string xml = kHead +
                            "<Alignments><Alignment name=\"Route 1\" staStart=\"0\" length=\"300\">\n"
                            "<Profile name=\"design\"><ProfAlign name=\"FH\">\n"
                            "<PVI>0 10.000</PVI>\n"
                            "<ParaCurve length=\"80\">100 12.000</ParaCurve>\n"
                            "<CircCurve length=\"45\" radius=\"3000\">200 11.000</CircCurve>\n"
                            "<PVI>300 11.500</PVI>\n"
                            "</ProfAlign></Profile></Alignment></Alignments></LandXML>\n";
    ProfileProject p = templateProject();
    std::string message;
    std::vector<tavik::LandXmlChange> changes;
    ASSERT_TRUE(readAndImport(p, xml, message, 20, &changes)) << tavik::toUtf8(message);
    ASSERT_EQ(p.stationCount(), 16);
    const char* expected[] = {"-99.000", "10.400", "10.800", "11.200", "11.525", "11.700", "11.725", "11.600",
                              "11.400",  "11.201", "11.084", "11.101", "11.200", "11.300", "11.400", "11.500"};
    for (int s = 1; s <= 16; ++s) {
        EXPECT_EQ(name(p, s), "No." + std::to_string(s - 1)) << s;
        EXPECT_EQ(value(p, 4, s), 20.0f * static_cast<float>(s - 1)) << s;
        EXPECT_EQ(field(p, 6, s), expected[s - 1]) << "FH1 at " << 20 * (s - 1);
        EXPECT_EQ(field(p, 7, s), s == 16 ? "-99.000" : s == 1 ? "10.000" : expected[s - 1]) << "FH2 at " << 20 * (s - 1);
        EXPECT_EQ(value(p, 5, s), 0.0f) << "no profile line in the file";
    }
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].line, "stations: 16 made every 20 m");
    EXPECT_EQ(tavik::toUtf8(changes[1].line), "FH -> plan line 1 (items 6, 7), 16 stations: 16 changed");
}

// The unsymmetrical parabola, and a step between two PVIs at one station.
TEST(VerticalAlignment, AnUnsymmetricalParabolaAndAStep) {
    tavik::ProfileAlignment a;
    auto pvi = [](double s, double e) {
        tavik::VerticalPoint v;
        v.station = s;
        v.elevation = e;
        return v;
    };
    a.points = {pvi(0, 10), pvi(100, 12), pvi(200, 11), pvi(200, 10.5), pvi(300, 11.5)};
    a.points[1].curve = tavik::VerticalCurveKind::UnsymmetricParabola;
    a.points[1].lengthIn = 20;
    a.points[1].lengthOut = 60;
    const tavik::VerticalPoint* at = nullptr;
    ASSERT_EQ(tavik::checkVerticalAlignment(a, at), "");
    // g1 = 0.02, g2 = -0.01; e = (g2 - g1) L1 L2 / (2 (L1 + L2)) = -0.03 x 20 x 60 / 160 = -0.225.
    // At 100 (the PVI): 12 - 0.225 = 11.775. At 90 (half of lengthIn): tangent
    // 11.8, plus e (10 / 20)^2 = -0.05625: 11.74375. At 130 (half of
    // lengthOut): tangent 11.7, plus e (30 / 60)^2: 11.64375. At 80 and 160
    // the grades themselves: 11.6 and 11.4.
    double b, f;
    const double cases[][2] = {{100, 11.775}, {90, 11.74375}, {130, 11.64375}, {80, 11.6}, {160, 11.4}, {50, 11}};
    for (const auto& c : cases) {
        ASSERT_TRUE(tavik::heightsAt(a, c[0], b, f));
        EXPECT_NEAR(b, c[1], 1e-9) << c[0];
        EXPECT_EQ(b, f);
    }
    ASSERT_TRUE(tavik::heightsAt(a, 200, b, f));
    EXPECT_EQ(b, 11);
    EXPECT_EQ(f, 10.5);
    ASSERT_TRUE(tavik::heightsAt(a, 250, b, f));
    EXPECT_DOUBLE_EQ(b, 11);
    EXPECT_FALSE(tavik::heightsAt(a, -0.5, b, f));
    EXPECT_FALSE(tavik::heightsAt(a, 300.5, b, f));

    // A curve that runs past the grade after it, a curve at a step, and
    // stations that go back are refused with the point they are at.
    tavik::ProfileAlignment longCurve = a;
    longCurve.points[1].lengthOut = 120;
    EXPECT_EQ(tavik::checkVerticalAlignment(longCurve, at), "a vertical curve longer than its grades");
    EXPECT_EQ(at, &longCurve.points[1]);
    tavik::ProfileAlignment curveAtStep = a;
    curveAtStep.points[2].curve = tavik::VerticalCurveKind::Parabola;
    curveAtStep.points[2].length = 10;
    EXPECT_EQ(tavik::checkVerticalAlignment(curveAtStep, at), "a vertical curve at a step of the line");
    tavik::ProfileAlignment back = a;
    back.points[4].station = 150;
    EXPECT_EQ(tavik::checkVerticalAlignment(back, at), "stations not increasing");
    EXPECT_EQ(at, &back.points[4]);
}

TEST(VerticalAlignment, APolylineKeepsOnlyItsGradeChangesAndSteps) {
    std::vector<double> s = {0, 10, 20, 30, 30, 40, 50, 60}, h = {1, 1.1, 1.2, 1.3, 1.25, 1.25, 1.2503, 1.0};
    std::vector<double> ks, kh;
    tavik::reduceToGradeChanges(s, h, 0.00025 * 2, ks, kh);
    EXPECT_EQ(ks, (std::vector<double>{0, 30, 30, 50, 60}));
    EXPECT_EQ(kh, (std::vector<double>{1, 1.3, 1.25, 1.2503, 1.0}));
    // Within the tolerance the point at 50 goes too.
    tavik::reduceToGradeChanges({0, 10, 20}, {1, 1.0004, 1}, 0.0005, ks, kh);
    EXPECT_EQ(ks, (std::vector<double>{0, 20}));
}

TEST(IntervalStations, EveryIntervalWithPlusStationsAtThePvis) {
    ProfileProject p = templateProject();
    std::string message;
    ASSERT_TRUE(tavik::generateIntervalStations(p, 100, 187.5, 20, {100, 135, 147.5, 160, 200}, message)) << message;
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"No.0", "100.00"}, {"No.1", "120.00"},      {"No.1+15", "135.00"}, {"No.2", "140.00"},
        {"No.2+7.5", "147.50"}, {"No.3", "160.00"}, {"No.4", "180.00"},    {"No.4+7.5", "187.50"}};
    ASSERT_EQ(p.stationCount(), static_cast<int>(expected.size()));
    for (int s = 1; s <= p.stationCount(); ++s) {
        EXPECT_EQ(name(p, s), expected[s - 1].first);
        EXPECT_EQ(field(p, 4, s), expected[s - 1].second);
        EXPECT_EQ(value(p, 5, s), 0.0f);
    }
    ProfileProject q = templateProject();
    EXPECT_FALSE(tavik::generateIntervalStations(q, 0, 10000, 20, {}, message));
    EXPECT_EQ(message, "stations every 20 m over 10000 m are more than a project holds (332)");
    EXPECT_FALSE(tavik::generateIntervalStations(q, 0, 100, 0, {}, message));
    EXPECT_FALSE(tavik::generateIntervalStations(q, 100, 0, 20, {}, message));
    EXPECT_EQ(q.stationCount(), 0);
}

// What the file says wrong, and where.
TEST(LandXmlRead, RefusalsNameTheFileLineAndColumn) {
    auto align = [](const std::string& body) {
        return kHead + "<Alignments><Alignment name=\"A\" staStart=\"0\" length=\"100\">\n<Profile>\n" + body +
               "\n</Profile></Alignment></Alignments></LandXML>\n";
    };
    struct Case {
        std::string xml;
        tavik::LandXmlReadOptions options;
        std::string message;
    };
    const Case cases[] = {
        {"<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\"/>\n", {},
         "test.xml:2:1: not LandXML (the document is svg)"},
        {"not xml at all", {}, "test.xml:1:1: XML error: Document is empty"},  // libxml2's words
        {align("<ProfAlign name=\"x\"><PVI>0 1</PVI>\n  <PVI>100</PVI></ProfAlign>"), {},
         "test.xml:7:3: a PVI with 1 number (station and elevation wanted)"},
        {align("<ProfAlign name=\"x\"><PVI>0 1</PVI><PVI>50 2</PVI>\n <PVI>40 3</PVI></ProfAlign>"), {},
         "test.xml:7:2: stations not increasing"},
        {align("<ProfSurf name=\"g\"><PntList2D>0 1 50 2 40 3</PntList2D></ProfSurf>"), {},
         "test.xml:6:20: stations not increasing"},
        {align("<ProfAlign name=\"x\"><PVI>0 1</PVI><ParaCurve>50 2</ParaCurve><PVI>100 1</PVI></ProfAlign>"), {},
         "test.xml:6:35: ParaCurve without length"},
        {align("<ProfAlign name=\"x\"><PVI>0 1</PVI><PVI>1e400 2</PVI></ProfAlign>"), {},
         "test.xml:6:35: a PVI with a word that is not a number"},
        {align(""), {"B", ""}, "test.xml:1:1: no such alignment: B"},
        {align(""), {"", "P"}, "test.xml:4:13: no such profile in the alignment: P"},
        {kHead + "<Alignments><Alignment name=\"A\" staStart=\"0\" length=\"1\"/>\n  <Alignment name=\"B\" "
                 "staStart=\"0\" length=\"1\"/></Alignments></LandXML>",
         {}, "test.xml:5:3: more than one alignment (A, B): choose one with --alignment"},
    };
    for (const Case& c : cases) {
        tavik::LandXmlProfile profile;
        std::string message;
        EXPECT_FALSE(tavik::readLandXmlMemory(c.xml, "test.xml", c.options, profile, message)) << c.message;
        EXPECT_EQ(message, c.message);
    }
}

// What the project's files cannot hold is refused, and the project stays
// exactly as it was.
TEST(LandXmlImport, ValuesTheFilesCannotHoldAreRefused) {
    auto doc = [](const std::string& profile, const std::string& sections) {
        return kHead + "<Alignments><Alignment name=\"A\" staStart=\"0\" length=\"40\">\n<Profile>\n" + profile +
               "\n</Profile>" + sections + "</Alignment></Alignments></LandXML>\n";
    };
    const std::string line = "<ProfAlign name=\"FH\"><PVI>0 1</PVI><PVI>40 2</PVI></ProfAlign>";
    const std::string stations = "<CrossSects><CrossSect sta=\"0\" name=\"No.0\"/><CrossSect sta=\"40\" name=\"No.1\"/></CrossSects>";
    struct Case {
        std::string xml, message;
    } cases[] = {
        {doc("<ProfAlign name=\"FH\"><PVI>0 1</PVI><PVI>40 123456</PVI></ProfAlign>", stations),
         "test.xml:6:1: a height 123456 that does not fit item 6's field"},
        {doc("<ProfSurf name=\"g\"><PntList2D>0 1 40 1e9</PntList2D></ProfSurf>", stations),
         "test.xml:6:1: a point (40 1E+09) that does not fit a ground line's fields (-9999.999 to 99999.999)"},
        {doc(line, "<CrossSects><CrossSect sta=\"0\" name=\"No.&quot;0\"/></CrossSects>"),
         "test.xml:7:23: a station name the data files cannot hold (a double quote, a control character or a "
         "character without Shift-JIS)"},
        {doc(line, "<CrossSects><CrossSect sta=\"10\"/><CrossSect sta=\"5\"/></CrossSects>"),
         "test.xml:7:44: stations not increasing"},
        {doc("", ""), "test.xml:4:13: nothing to import: the alignment's profile has no ProfSurf or ProfAlign"},
        {doc(line, ""), "test.xml:4:13: the project has no stations and the file names none (CrossSect): make them "
                        "with --interval"},
    };
    for (const Case& c : cases) {
        ProfileProject p = templateProject();
        std::string message;
        EXPECT_FALSE(readAndImport(p, c.xml, message)) << c.message;
        EXPECT_EQ(message, c.message);
        EXPECT_EQ(p.stationCount(), 0);
        EXPECT_EQ(tavik::groundLineCountOf(p), 0);
    }
}

// Lengths in another metric unit are taken into metres; feet are refused.
TEST(LandXmlRead, UnitsOtherThanMetres) {
    auto doc = [](const std::string& units) {
        return "<LandXML xmlns=\"http://www.landxml.org/schema/LandXML-1.2\">\n<Units>" + units +
               "</Units>\n<Alignments><Alignment name=\"A\" staStart=\"1000\" length=\"40000\"><Profile>"
               "<ProfAlign name=\"FH\"><PVI>1000 10500</PVI><ParaCurve length=\"2000\">21000 11500</ParaCurve>"
               "<PVI>41000 10500</PVI></ProfAlign></Profile></Alignment></Alignments></LandXML>\n";
    };
    tavik::LandXmlProfile profile;
    std::string message;
    ASSERT_TRUE(tavik::readLandXmlMemory(doc("<Metric linearUnit=\"millimeter\" areaUnit=\"squareMeter\" "
                                             "volumeUnit=\"cubicMeter\" temperatureUnit=\"celsius\" pressureUnit=\"HPA\"/>"),
                                         "mm.xml", {}, profile, message))
        << message;
    EXPECT_DOUBLE_EQ(profile.staStart, 1);
    EXPECT_DOUBLE_EQ(profile.length, 40);
    ASSERT_EQ(profile.alignments.at(0).points.size(), 3u);
    EXPECT_DOUBLE_EQ(profile.alignments[0].points[1].station, 21);
    EXPECT_DOUBLE_EQ(profile.alignments[0].points[1].elevation, 11.5);
    EXPECT_DOUBLE_EQ(profile.alignments[0].points[1].length, 2);
    EXPECT_FALSE(tavik::readLandXmlMemory(doc("<Imperial linearUnit=\"USSurveyFoot\"/>"), "ft.xml", {}, profile, message));
    EXPECT_EQ(message, "ft.xml:2:8: Imperial units (feet): a tavik profile is in metres");
    EXPECT_FALSE(tavik::readLandXmlMemory(doc("<Metric linearUnit=\"meter\" elevationUnit=\"kilometer\"/>"), "km.xml", {},
                                          profile, message));
    EXPECT_EQ(message, "km.xml:2:8: lengths in meter, elevations in kilometer: only metres (or mm, cm, km for both) are read");
}

// A document as design software writes it for delivery carries more than the
// profile: a project Feature naming the standard it follows, a coordinate
// system with its datums, plan geometry, Features of its own beside the
// profile lines (some with labels tavik also uses), cross sections with their
// shapes. The profile read from it, and the project made from it, are those
// of the same document without them.
TEST(LandXmlRead, WhatOtherSoftwareAddsAroundTheProfileChangesNothing) {
    auto doc = [](bool more) {
        auto extra = [more](const char* s) { return more ? std::string(s) : std::string(); };
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<LandXML xmlns=\"http://www.landxml.org/schema/LandXML-1.2\" date=\"2027-01-02\" time=\"00:00:00\" "
               "version=\"1.2\">\n" +
               extra("<Project name=\"delivery\"><Feature><Property label=\"applicationCriterion\" value=\"any\"/>"
                     "</Feature></Project>\n") +
               "<Units><Metric areaUnit=\"squareMeter\" linearUnit=\"meter\" volumeUnit=\"cubicMeter\" "
               "temperatureUnit=\"celsius\" pressureUnit=\"HPA\"/></Units>\n" +
               extra("<CoordinateSystem name=\"zone\" horizontalDatum=\"JGD2011\" verticalDatum=\"TP\" "
                     "horizontalCoordinateSystemName=\"IX\"/>\n") +
               "<Alignments><Alignment name=\"A\" staStart=\"0\" length=\"40\">\n" +
               extra("<CoordGeom><Line><Start>0 0</Start><End>0 40</End></Line></CoordGeom>\n"
                     "<Feature name=\"design\"><Property label=\"plan\" value=\"1\"/></Feature>\n") +
               "<Profile name=\"P\">\n<ProfSurf name=\"GL\">" +
               extra("<Feature name=\"design\"><Property label=\"groundLine\" value=\"9\"/></Feature>") +
               "<PntList2D>0 9.5 40 9.9</PntList2D></ProfSurf>\n<ProfAlign name=\"FH\">" +
               extra("<Feature name=\"design\"><Property label=\"plan\" value=\"4\"/>"
                     "<Property label=\"item\" value=\"5\"/></Feature>") +
               "<PVI>0 10</PVI><PVI>40 10.4</PVI></ProfAlign>\n</Profile>\n<CrossSects>" +
               (more ? "<CrossSect sta=\"0\" name=\"No.0\"><Feature name=\"design\"><Property label=\"item\" "
                       "value=\"5\"/></Feature></CrossSect><CrossSect sta=\"20\" name=\"No.1\"/>"
                       "<CrossSect sta=\"40\" name=\"No.2\"><Feature/></CrossSect>"
                     : "<CrossSect sta=\"0\" name=\"No.0\"/><CrossSect sta=\"20\" name=\"No.1\"/>"
                       "<CrossSect sta=\"40\" name=\"No.2\"/>") +
               "</CrossSects>\n</Alignment></Alignments></LandXML>\n";
    };
    tavik::LandXmlProfile plain, delivered;
    std::string message;
    ASSERT_TRUE(tavik::readLandXmlMemory(doc(false), "plain.xml", {}, plain, message)) << message;
    ASSERT_TRUE(tavik::readLandXmlMemory(doc(true), "delivered.xml", {}, delivered, message)) << message;
    ASSERT_EQ(delivered.surfaces.size(), 1u);
    EXPECT_EQ(delivered.surfaces[0].stations, plain.surfaces.at(0).stations);
    EXPECT_EQ(delivered.surfaces[0].heights, plain.surfaces[0].heights);
    EXPECT_EQ(delivered.surfaces[0].mark.groundLine, 0) << "another program's Feature is not tavik's mark";
    ASSERT_EQ(delivered.alignments.size(), 1u);
    EXPECT_EQ(delivered.alignments[0].points.size(), plain.alignments.at(0).points.size());
    EXPECT_EQ(delivered.alignments[0].mark.plan, 0);
    EXPECT_EQ(delivered.alignments[0].mark.item, 0);
    ASSERT_EQ(delivered.crossSections.size(), 3u);
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(delivered.crossSections[k].name, plain.crossSections.at(k).name);
        EXPECT_EQ(delivered.crossSections[k].station, plain.crossSections[k].station);
    }

    ProfileProject a = templateProject(), b = templateProject();
    ASSERT_TRUE(readAndImport(a, doc(false), message)) << tavik::toUtf8(message);
    ASSERT_TRUE(readAndImport(b, doc(true), message)) << tavik::toUtf8(message);
    ASSERT_EQ(b.stationCount(), 3);
    for (int s = 1; s <= 3; ++s) {
        EXPECT_EQ(name(b, s), name(a, s));
        for (int item = 4; item <= 7; ++item) EXPECT_EQ(value(b, item, s), value(a, item, s)) << item << " " << s;
    }
    EXPECT_EQ(field(b, 6, 2), "10.200") << "the design line went to plan line 1";
}

// --- Documents from anywhere ---------------------------------------------

using Clock = std::chrono::steady_clock;

std::string refusalOf(const std::string& xml, double& seconds) {
    tavik::LandXmlProfile profile;
    std::string message;
    auto t0 = Clock::now();
    bool ok = tavik::readLandXmlMemory(xml, "hostile.xml", {}, profile, message);
    seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    return ok ? "(read)" : message;
}

TEST(LandXmlHostile, EntityExpansionDeepNestingAndBrokenUtf8AreRefusedAtOnce) {
    std::string laughs = "<?xml version=\"1.0\"?>\n<!DOCTYPE LandXML [\n <!ENTITY lol \"lol\">\n";
    for (int k = 1; k <= 9; ++k) {
        laughs += " <!ENTITY lol" + std::to_string(k) + " \"";
        for (int j = 0; j < 10; ++j) laughs += "&lol" + (k == 1 ? std::string() : std::to_string(k - 1)) + ";";
        laughs += "\">\n";
    }
    laughs += "]>\n<LandXML xmlns=\"http://www.landxml.org/schema/LandXML-1.2\">&lol9;</LandXML>\n";
    std::string deep = kHead;
    for (int k = 0; k < 100000; ++k) deep += "<Feature>";
    std::string utf8 = kHead + "<Alignments><Alignment name=\"\xE6\xB8\xAC\xFF\xFE\" staStart=\"0\" length=\"1\"/>"
                               "</Alignments></LandXML>\n";
    std::string internalEntity = kHead + "<Project name=\"&#x1;\"/></LandXML>";
    struct Case {
        const std::string& xml;
        std::string message;
    } cases[] = {
        {laughs, "hostile.xml:2:1: a document type declaration (DTD) is refused: LandXML has none"},
        {deep, "hostile.xml:4:568: elements nested deeper than 64"},
        // (What follows "XML error: " is libxml2's own text.)
        {utf8, "hostile.xml:4:31: XML error: "},
        {internalEntity, "hostile.xml:4:21: XML error: "},
    };
    for (const Case& c : cases) {
        double seconds = 0;
        EXPECT_EQ(refusalOf(c.xml, seconds).substr(0, c.message.size()), c.message);
        EXPECT_LT(seconds, 2.0);
    }
    // The same entities in UTF-16, which the look at the prolog does not
    // read: libxml2's own check stops the expansion.
    std::string wide = "\xFF\xFE";
    for (char c : std::string("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n") + laughs.substr(laughs.find('\n') + 1)) {
        wide += c;
        wide += '\0';
    }
    double seconds = 0;
    EXPECT_EQ(refusalOf(wide, seconds).rfind("hostile.xml:1:", 0), 0u);
    EXPECT_NE(refusalOf(wide, seconds).find(": XML error: "), std::string::npos);
    EXPECT_LT(seconds, 2.0);
}

// External entities are never opened: one names a FIFO (whose opening a
// writer here would notice) and one a port listening here (which would see
// the connection); the document is refused at its DTD either way.
TEST(LandXmlHostile, ExternalEntitiesAreNeverFetchedOrRead) {
    tavik::test::ScratchDir scratch("landxml");
    const fs::path fifo = scratch.root / "secret";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    int server = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    ASSERT_GE(server, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(server, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(server, 4), 0);
    socklen_t len = sizeof addr;
    ::getsockname(server, reinterpret_cast<sockaddr*>(&addr), &len);
    const std::string url = "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/x.dtd";

    std::atomic<bool> done{false}, opened{false};
    std::thread watcher([&] {
        while (!done) {
            int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
                opened = true;
                ::close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    const std::string documents[] = {
        "<?xml version=\"1.0\"?>\n<!DOCTYPE LandXML [<!ENTITY x SYSTEM \"file://" + fifo.string() +
            "\">]>\n<LandXML xmlns=\"http://www.landxml.org/schema/LandXML-1.2\">&x;</LandXML>",
        "<?xml version=\"1.0\"?>\n<!DOCTYPE LandXML SYSTEM \"" + url +
            "\">\n<LandXML xmlns=\"http://www.landxml.org/schema/LandXML-1.2\"/>",
        // Past the prolog look: a DTD after a comment that holds a tag.
        "<?xml version=\"1.0\"?>\n<!-- <a> -->\n<!DOCTYPE LandXML [<!ENTITY x SYSTEM \"" + url +
            "\">]>\n<LandXML xmlns=\"http://www.landxml.org/schema/LandXML-1.2\">&x;</LandXML>",
    };
    for (const std::string& d : documents) {
        double seconds = 0;
        std::string m = refusalOf(d, seconds);
        EXPECT_NE(m.find("a document type declaration (DTD) is refused"), std::string::npos) << m;
    }
    done = true;
    watcher.join();
    EXPECT_FALSE(opened) << "the external entity's file was opened";
    EXPECT_LT(::accept(server, nullptr, nullptr), 0) << "the external entity's address was fetched";
    ::close(server);
}

}  // namespace
