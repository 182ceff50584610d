// The profile as LandXML 1.2: written out of the project for civil design
// software, and read back into it.
//
// One Alignment stands for the project: its stations become CrossSect
// elements (name and chainage), every ground line a ProfSurf (the points as
// stored), the profile height (item 5) and every plan line a ProfAlign of
// PVIs where the grade changes. No plan geometry is made up; CoordGeom and
// the coordinate system are only copied from an alignment given for them.
//
// Reading streams the file (libxml2's text reader) and keeps only what the
// project can take: a file of any size is read in bounded memory. It never
// loads a DTD or an external entity and refuses a document type declaration
// outright; every refusal is one line "FILE:LINE:COLUMN: reason".
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tavik {

struct ProfileProject;

// --- What a LandXML profile holds, as read (texts in UTF-8) -------------

// The vertical curve at a PVI (none for the start and end points and a
// plain PVI).
enum class VerticalCurveKind { None, Parabola, UnsymmetricParabola, Circle };

struct VerticalPoint {
    double station = 0;
    double elevation = 0;
    VerticalCurveKind curve = VerticalCurveKind::None;
    double length = 0;     // Parabola: whole length; Circle: as given (the radius fixes the arc)
    double lengthIn = 0;   // UnsymmetricParabola
    double lengthOut = 0;
    double radius = 0;     // Circle
    int line = 0, column = 0;
};

// Which table of the project a profile came from, when tavik wrote it
// (Feature "tavik" with one Property): 0 when the file does not say.
struct TavikMark {
    int item = 0;        // "item": the profile height item
    int plan = 0;        // "plan": plan line 1..6
    int groundLine = 0;  // "groundLine": ground line 1..14
};

struct ProfileSurface {
    std::string name;
    std::vector<double> stations, heights;
    TavikMark mark;
    int line = 0, column = 0;
};

struct ProfileAlignment {
    std::string name;
    std::vector<VerticalPoint> points;
    TavikMark mark;
    int line = 0, column = 0;
};

struct CrossSection {
    double station = 0;
    std::string name;
    int line = 0, column = 0;
};

struct LandXmlProfile {
    std::string fileName;        // as messages name the file (Shift-JIS)
    std::string alignmentName;
    double staStart = 0;
    double length = 0;
    std::string profileName;
    std::vector<ProfileSurface> surfaces;
    std::vector<ProfileAlignment> alignments;
    std::vector<CrossSection> crossSections;
    bool tooManyCrossSections = false;
    int alignmentLine = 0, alignmentColumn = 0;
};

struct LandXmlReadOptions {
    std::string alignment;  // UTF-8; empty: the only one
    std::string profile;    // UTF-8; empty: the only one
};

// The profile of one alignment from a LandXML document: from the file at
// `path`, or from bytes in memory. `fileName` names the source in messages.
// False with a one-line message "FILE:LINE:COLUMN: reason" when the
// document is refused; `out` is then not to be used.
bool readLandXmlFile(const std::string& path, const std::string& fileName, const LandXmlReadOptions& options,
                     LandXmlProfile& out, std::string& message);
bool readLandXmlMemory(std::string_view bytes, const std::string& fileName, const LandXmlReadOptions& options,
                       LandXmlProfile& out, std::string& message);

// --- Vertical alignments ---------------------------------------------

// Checks a ProfAlign: at least two PVIs, stations never decreasing (a
// repeated station is a step, allowed between plain PVIs only), every
// curve within its two grades and clear of its neighbours. Empty when
// sound, else the reason (the point's line and column in `at`).
std::string checkVerticalAlignment(const ProfileAlignment& a, const VerticalPoint*& at);

// The heights of a sound ProfAlign at `station`: `behind` as the line
// arrives there, `ahead` as it leaves (different only at a step). False when
// the station lies outside the line; at the first station only `ahead` is
// meant, at the last only `behind`.
bool heightsAt(const ProfileAlignment& a, double station, double& behind, double& ahead);

// The polyline (station, height) reduced to the points where its grade
// changes: a point is left out only when the straight grade between the
// points kept on either side passes within `tolerance` of it (and of every
// point left out between them). Points at one station (a step) are kept.
void reduceToGradeChanges(const std::vector<double>& stations, const std::vector<double>& heights, double tolerance,
                          std::vector<double>& keptStations, std::vector<double>& keptHeights);

// --- Export ------------------------------------------------------------

struct LandXmlExportOptions {
    // A LandXML file whose alignment lends its CoordGeom and the file's
    // CoordinateSystem: read from `geometryPath`, or else from the bytes
    // `geometrySource` (both empty: none); its name for messages, and the
    // alignment to take (empty: the first).
    std::string geometryPath;
    std::string geometrySource;
    std::string geometrySourceName;
    std::string geometryAlignment;
    // "YYYY-MM-DD" and "HH:MM:SS" of the LandXML element, and the
    // program's version for its Application element.
    std::string date, time;
    std::string applicationVersion;
};

// The project as a LandXML 1.2 document (UTF-8). `name` names the
// alignment (Shift-JIS). `warnings` gets a line for what was left out.
bool exportLandXml(const ProfileProject& project, const std::string& name, const LandXmlExportOptions& options,
                   std::string& xml, std::vector<std::string>& warnings, std::string& message);

// The names the export gives: ProfSurf of ground line g, ProfAlign of the
// profile height and of plan line p (Shift-JIS, before being made unique).
std::string groundLineProfileName(const ProfileProject& project, int groundLine);
std::string heightProfileName(const ProfileProject& project);
std::string planProfileName(const ProfileProject& project, int plan);

// --- Import ------------------------------------------------------------

struct LandXmlImportOptions {
    // Make the stations every `interval` metres (named No.n, with a plus
    // station at each PVI) when the project has none; 0: from the
    // CrossSect elements.
    double interval = 0;
};

// What the import changed, one line per table (Shift-JIS, without the
// file name).
struct LandXmlChange {
    std::string line;
};

// Puts the profile into the project: ProfSurf elements become ground lines
// (by the mark tavik wrote, else in the order of the file into the lowest
// free numbers), ProfAlign elements give the planned heights (FH1 as the line
// arrives, FH2 as it leaves) or the profile heights at the project's
// stations. A project without stations gets them from the CrossSect
// elements or from `options.interval`. Everything is checked first: on a
// refusal the project is exactly as it was and `message` is one line.
bool importLandXml(ProfileProject& project, const LandXmlProfile& profile, const LandXmlImportOptions& options,
                   std::vector<LandXmlChange>& changes, std::string& message);

// Replaces the (empty) station table by stations from `start` to `end`
// every `interval` metres, named "No.0", "No.1", ... by their count of
// intervals, with a plus station ("No.3+7.5") at every station of `pluses`
// that does not fall on one, and the last station at `end`. Item 1 takes the
// name, item 4 the chainage; every other item is empty (0), as a row the
// data grid adds.
// False with a message when more than the project's 332 stations would be
// made or the numbers make no sense.
bool generateIntervalStations(ProfileProject& project, double start, double end, double interval,
                              const std::vector<double>& pluses, std::string& message);

}  // namespace tavik
