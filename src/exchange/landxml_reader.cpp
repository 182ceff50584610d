// Reading LandXML: a streaming pass over the document with libxml2's text
// reader that keeps the profile of one alignment and nothing else.
//
// The reader is set up for files from anywhere: no network, no DTD loaded,
// no entity substituted, no external entity ever opened (the loader refuses
// them all), a document type declaration refused before the parser sees it,
// elements nested at most 64 deep, and libxml2's own limits on the size of
// one text or name left in force. What is kept is bounded by the project's
// capacities, so memory stays bounded whatever the size of the file.
#include <fcntl.h>
#include <libxml/parser.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlreader.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <charconv>
#include <cstring>
#include <memory>

#include "console/format_patterns.h"
#include "exchange/landxml.h"
#include "exchange/landxml_source.h"
#include "platform/files.h"
#include "platform/sjis.h"

namespace tavik {

namespace {

constexpr int kMaxDepth = 64;
constexpr std::size_t kMaxElementText = 16u << 20;
constexpr std::size_t kMaxSurfaces = 14;
constexpr std::size_t kMaxAlignments = 64;
constexpr std::size_t kMaxPoints = 700;
constexpr std::size_t kMaxVerticalPoints = 10000;
constexpr std::size_t kMaxCrossSections = 332;

std::string whole(double v) {
    std::string s = generalNumber(v);
    return !s.empty() && s[0] == ' ' ? s.substr(1) : s;
}

std::string lineNumber(int n) { return std::to_string(n); }

// External entities and DTDs are never fetched or read.
xmlParserInputPtr refuseExternalEntity(const char*, const char*, xmlParserCtxtPtr) { return nullptr; }
void ignoreGenericError(void*, const char*, ...) {}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

// --- The byte source, with the look at the prolog -------------------------

int XmlSource::read(char* buffer, int size) {
    if (failed) return -1;
    int n = 0;
    if (fd >= 0) {
        ssize_t got;
        do {
            got = ::read(fd, buffer, static_cast<std::size_t>(size));
        } while (got < 0 && errno == EINTR);
        if (got < 0) {
            failed = true;
            reason = std::string("cannot be read: ") + std::strerror(errno);
            return -1;
        }
        n = static_cast<int>(got);
    } else {
        std::size_t left = memory.size() - offset;
        n = static_cast<int>(std::min<std::size_t>(left, static_cast<std::size_t>(size)));
        std::memcpy(buffer, memory.data() + offset, static_cast<std::size_t>(n));
        offset += static_cast<std::size_t>(n);
    }
    // Until the root element starts: a document type declaration (where
    // entities would be declared) ends the reading here.
    for (int i = 0; i < n && !prologDone; ++i) {
        char c = buffer[i];
        window = (window + c).substr(window.size() + 1 > 9 ? window.size() + 1 - 9 : 0);
        if (window.size() >= 2 && window[window.size() - 2] == '<' &&
            (std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == ':' || static_cast<unsigned char>(c) >= 0x80)) {
            prologDone = true;
            break;
        }
        if (window == "<!DOCTYPE" || window.ends_with("<!ENTITY")) {
            failed = true;
            refusedDoctype = true;
            reason = "a document type declaration (DTD) is refused: LandXML has none";
            errorLine = line;
            errorColumn = column - static_cast<int>(window.ends_with("<!ENTITY") ? 7 : 8);
            return -1;
        }
        if (c == '\n') {
            ++line;
            column = 1;
        } else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
            ++column;
        }
    }
    return n;
}

int xmlSourceRead(void* context, char* buffer, int size) { return static_cast<XmlSource*>(context)->read(buffer, size); }
int xmlSourceClose(void*) { return 0; }

bool openXmlSource(XmlSource& s, const std::string& path, const std::string& fileName, std::string& message) {
    s.fileName = fileName;
    s.path = path;
    s.fd = ::open(systemPath(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (s.fd < 0) {
        message = fileName + ": " + (errno == ENOENT ? std::string("no such file") : std::strerror(errno));
        return false;
    }
    return true;
}

XmlSource::~XmlSource() {
    if (fd >= 0) ::close(fd);
}

// The column of the element `localName` that starts on `line`: the place
// of its "<" counted in characters, found by reading the source again up to
// that line (done only for a refusal). 1 when it cannot be found.
int XmlSource::columnOf(int wantedLine, const std::string& localName, int occurrence) const {
    std::string text;
    std::size_t pos = 0;
    int at = 1;
    auto scanLine = [&](std::string_view lineText) {
        int seen = 0;
        for (std::size_t p = lineText.find('<'); p != std::string_view::npos; p = lineText.find('<', p + 1)) {
            std::size_t q = p + 1;
            std::size_t colon = lineText.find_first_of(": \t/>", q);
            if (colon != std::string_view::npos && lineText[colon] == ':') q = colon + 1;
            if (lineText.substr(q, localName.size()) == localName &&
                (q + localName.size() >= lineText.size() || !std::isalnum(static_cast<unsigned char>(lineText[q + localName.size()]))) &&
                ++seen == occurrence) {
                int col = 1;
                for (std::size_t k = 0; k < p; ++k)
                    if ((static_cast<unsigned char>(lineText[k]) & 0xC0) != 0x80) ++col;
                return col;
            }
        }
        return 1;
    };
    if (fd < 0) {
        std::string_view m = memory;
        while (at < wantedLine && pos < m.size()) {
            std::size_t nl = m.find('\n', pos);
            if (nl == std::string_view::npos) return 1;
            pos = nl + 1;
            ++at;
        }
        std::size_t end = m.find('\n', pos);
        return scanLine(m.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos));
    }
    int f = ::open(systemPath(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (f < 0) return 1;
    char buf[65536];
    std::string current;
    ssize_t got;
    int result = 1;
    bool done = false;
    while (!done && (got = ::read(f, buf, sizeof buf)) > 0) {
        for (ssize_t i = 0; i < got; ++i) {
            if (buf[i] == '\n') {
                if (at == wantedLine) {
                    result = scanLine(current);
                    done = true;
                    break;
                }
                ++at;
                continue;
            }
            if (at == wantedLine && current.size() < (1u << 20)) current += buf[i];
        }
    }
    if (!done && at == wantedLine) result = scanLine(current);
    ::close(f);
    return result;
}

// --- The reader --------------------------------------------------------

struct XmlReaderHandle {
    xmlTextReaderPtr r = nullptr;
    ~XmlReaderHandle() {
        if (r) xmlFreeTextReader(r);
    }
};

void captureXmlError(void* context, xmlErrorPtr e) {
    auto* s = static_cast<XmlSource*>(context);
    if (!e || e->level < XML_ERR_ERROR || !s->libraryError.empty()) return;
    std::string m = e->message ? e->message : "not well-formed XML";
    m = m.substr(0, m.find('\n'));  // its first line (a second one shows the bytes)
    while (!m.empty() && isSpace(m.back())) m.pop_back();
    s->libraryError = m;
    s->libraryLine = e->line > 0 ? e->line : 1;
    s->libraryColumn = e->int2 > 0 ? e->int2 : 1;
}

bool startXmlReader(XmlSource& s, XmlReaderHandle& h, std::string& message) {
    static bool once = [] {
        xmlInitParser();
        xmlSetExternalEntityLoader(refuseExternalEntity);
        xmlSetGenericErrorFunc(nullptr, ignoreGenericError);
        return true;
    }();
    (void)once;
    // No XML_PARSE_NOENT (entities stay unsubstituted), no DTDLOAD or
    // DTDATTR, no HUGE (libxml2's limits on one text or name stay).
    const int options = XML_PARSE_NONET | XML_PARSE_NOCDATA | XML_PARSE_BIG_LINES | XML_PARSE_NOWARNING;
    h.r = xmlReaderForIO(xmlSourceRead, xmlSourceClose, &s, nullptr, nullptr, options);
    if (!h.r) {
        message = s.fileName + ": the XML reader could not be started";
        return false;
    }
    xmlTextReaderSetStructuredErrorHandler(h.r, captureXmlError, &s);
    return true;
}

std::string oneLine(std::string text) {
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    return text;
}

std::string XmlSource::refusal(int l, int c, const std::string& reason) const {
    return oneLine(fileName + ":" + lineNumber(l) + ":" + lineNumber(c) + ": " + reason);
}

std::string XmlSource::failureMessage() const {
    if (failed && refusedDoctype) return refusal(errorLine, errorColumn, reason);
    if (failed) return oneLine(fileName + ": " + reason);
    if (!libraryError.empty()) return refusal(libraryLine, libraryColumn, "XML error: " + libraryError);
    return fileName + ": XML error";
}

// The numbers of a whitespace-separated list; false at a word that is not one.
bool parseNumberList(std::string_view text, std::vector<double>& out) {
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && isSpace(text[i])) ++i;
        if (i >= text.size()) break;
        std::size_t j = i;
        while (j < text.size() && !isSpace(text[j])) ++j;
        const char* first = text.data() + i;
        if (*first == '+') ++first;
        double v = 0;
        auto [end, ec] = std::from_chars(first, text.data() + j, v);
        if (ec != std::errc() || end != text.data() + j || !std::isfinite(v)) return false;
        out.push_back(v);
        i = j;
    }
    return true;
}

bool metricUnits(XmlElement& e, double& toMetres, std::string& angular, std::string& direction, std::string& why) {
    toMetres = 1;
    if (e.name == "Imperial") {
        why = e.source->refusal(e.line, e.column(), "Imperial units (feet): a tavik profile is in metres");
        return false;
    }
    std::string linear = attributeOf(e.reader, "linearUnit"), elevation = attributeOf(e.reader, "elevationUnit");
    angular = attributeOf(e.reader, "angularUnit");
    direction = attributeOf(e.reader, "directionUnit");
    if (angular.empty()) angular = "radians";
    if (direction.empty()) direction = "radians";
    const std::pair<const char*, double> units[] = {
        {"meter", 1}, {"millimeter", 0.001}, {"centimeter", 0.01}, {"kilometer", 1000}};
    bool known = false;
    for (auto& [n, f] : units)
        if (linear == n) {
            toMetres = f;
            known = true;
        }
    if (!known || !(elevation.empty() || elevation == linear)) {
        why = e.source->refusal(e.line, e.column(),
                                "lengths in " + oneLine(linear.empty() ? std::string("no unit") : linear) +
                                    (elevation.empty() || elevation == linear ? "" : ", elevations in " + oneLine(elevation)) +
                                    ": only metres (or mm, cm, km for both) are read");
        return false;
    }
    return true;
}

bool parseNumber(std::string_view text, double& v) {
    std::vector<double> list;
    if (!parseNumberList(text, list) || list.size() != 1) return false;
    v = list[0];
    return true;
}

std::string attributeOf(xmlTextReaderPtr r, const char* name, bool& present) {
    xmlChar* v = xmlTextReaderGetAttribute(r, reinterpret_cast<const xmlChar*>(name));
    present = v != nullptr;
    if (!v) return "";
    std::string s(reinterpret_cast<const char*>(v));
    xmlFree(v);
    return s;
}

std::string attributeOf(xmlTextReaderPtr r, const char* name) {
    bool present;
    return attributeOf(r, name, present);
}

std::vector<std::pair<std::string, std::string>> attributesOf(xmlTextReaderPtr r) {
    std::vector<std::pair<std::string, std::string>> out;
    if (xmlTextReaderMoveToFirstAttribute(r) != 1) return out;
    do {
        if (xmlTextReaderIsNamespaceDecl(r) == 1) continue;
        const char* n = reinterpret_cast<const char*>(xmlTextReaderConstName(r));
        const char* v = reinterpret_cast<const char*>(xmlTextReaderConstValue(r));
        out.emplace_back(n ? n : "", v ? v : "");
    } while (xmlTextReaderMoveToNextAttribute(r) == 1);
    xmlTextReaderMoveToElement(r);
    return out;
}

bool isLandXmlNamespace(const char* uri) {
    if (!uri || !*uri) return true;  // written without one: taken as LandXML
    return std::string_view(uri).starts_with("http://www.landxml.org/schema/LandXML-");
}

int nodeLine(xmlTextReaderPtr r) {
    xmlNodePtr n = xmlTextReaderCurrentNode(r);
    long l = n ? xmlGetLineNo(n) : -1;
    return l > 0 ? static_cast<int>(l) : xmlTextReaderGetParserLineNumber(r);
}

bool walkXml(XmlSource& s, XmlElementVisitor& visitor, std::string& message) {
    XmlReaderHandle h;
    if (!startXmlReader(s, h, message)) return false;
    xmlTextReaderPtr r = h.r;
    std::vector<std::string> path;
    bool rootSeen = false;
    int lastLine = 0;
    std::vector<std::pair<std::string, int>> onLine;  // elements started on lastLine, by name
    int ret;
    while ((ret = xmlTextReaderRead(r)) == 1) {
        int type = xmlTextReaderNodeType(r);
        if (type == XML_READER_TYPE_DOCUMENT_TYPE) {
            message = s.refusal(nodeLine(r), 1, "a document type declaration (DTD) is refused: LandXML has none");
            return false;
        }
        if (type == XML_READER_TYPE_ENTITY_REFERENCE) {
            message = s.refusal(nodeLine(r), xmlTextReaderGetParserColumnNumber(r), "an entity reference is refused");
            return false;
        }
        if (type == XML_READER_TYPE_ELEMENT) {
            const char* local = reinterpret_cast<const char*>(xmlTextReaderConstLocalName(r));
            const char* uri = reinterpret_cast<const char*>(xmlTextReaderConstNamespaceUri(r));
            XmlElement e;
            e.reader = r;
            e.name = local ? local : "";
            e.landXml = isLandXmlNamespace(uri);
            e.line = nodeLine(r);
            e.source = &s;
            if (e.line != lastLine) {
                lastLine = e.line;
                onLine.clear();
            }
            {
                auto it = std::find_if(onLine.begin(), onLine.end(), [&](auto& n) { return n.first == e.name; });
                if (it == onLine.end()) {
                    onLine.emplace_back(e.name, 1);
                } else {
                    e.occurrence = ++it->second;
                }
            }
            if (!rootSeen) {
                rootSeen = true;
                if (e.name != "LandXML" || !e.landXml) {
                    message = s.refusal(e.line, e.column(),
                                        "not LandXML (the document is " + std::string(utf8ToSjis(e.name).text) + ")");
                    return false;
                }
            }
            if (static_cast<int>(path.size()) >= kMaxDepth) {
                message = s.refusal(e.line, e.column(), "elements nested deeper than 64");
                return false;
            }
            bool empty = xmlTextReaderIsEmptyElement(r) == 1;
            path.push_back(e.landXml ? e.name : "");
            std::string why;
            if (!visitor.start(path, e, why)) {
                message = why;
                return false;
            }
            if (empty) {
                if (!visitor.end(path, e, why)) {
                    message = why;
                    return false;
                }
                path.pop_back();
            }
        } else if (type == XML_READER_TYPE_END_ELEMENT) {
            XmlElement e;
            e.reader = r;
            e.name = path.empty() ? "" : path.back();
            e.line = nodeLine(r);
            e.source = &s;
            std::string why;
            if (!visitor.end(path, e, why)) {
                message = why;
                return false;
            }
            if (!path.empty()) path.pop_back();
        } else if (type == XML_READER_TYPE_TEXT || type == XML_READER_TYPE_CDATA ||
                   type == XML_READER_TYPE_SIGNIFICANT_WHITESPACE) {
            const char* v = reinterpret_cast<const char*>(xmlTextReaderConstValue(r));
            std::string why;
            if (v && !visitor.text(path, v, why)) {
                message = s.refusal(nodeLine(r), 1, why);
                return false;
            }
        }
    }
    if (ret < 0 || s.failed || !s.libraryError.empty()) {
        message = s.failureMessage();
        return false;
    }
    if (!rootSeen) {
        message = s.refusal(1, 1, "not LandXML (no element)");
        return false;
    }
    return true;
}

// --- The profile of one alignment ----------------------------------------

namespace {

struct ProfileVisitor : XmlElementVisitor {
    const LandXmlReadOptions& options;
    LandXmlProfile& out;
    XmlSource& src;

    explicit ProfileVisitor(const LandXmlReadOptions& o, LandXmlProfile& p, XmlSource& s)
        : options(o), out(p), src(s) {}

    // Where the walk is.
    double toMetres = 1;
    bool alignmentChosen = false;
    std::string firstAlignmentName;
    std::size_t alignmentDepth = 0;  // path depth of the chosen Alignment while inside it
    std::size_t profileDepth = 0;
    bool profileChosen = false;
    std::string firstProfileName;
    ProfileSurface* surface = nullptr;
    ProfileAlignment* alignment = nullptr;
    bool inTavikFeature = false;
    bool capturing = false;
    std::string buffer;
    VerticalPoint point;
    int elementLine = 0, elementColumn = 0;

    std::string here(const XmlElement& e, const std::string& reason) {
        return src.refusal(e.line, e.column(), reason);
    }
    static std::string shown(const std::string& utf8) { return utf8ToSjis(utf8).text; }

    bool number(const XmlElement& e, const char* attr, double& v, bool required, std::string& why) {
        bool present;
        std::string t = attributeOf(e.reader, attr, present);
        if (!present) {
            if (!required) return true;
            why = here(e, e.name + " without " + attr);
            return false;
        }
        if (!parseNumber(t, v)) {
            why = here(e, e.name + " " + attr + "=\"" + shown(t.substr(0, 40)) + "\" is not a number");
            return false;
        }
        return true;
    }

    bool start(const std::vector<std::string>& path, XmlElement& e, std::string& why) override {
        const std::size_t d = path.size();
        const std::string& parent = d >= 2 ? path[d - 2] : std::string();
        if (!e.landXml) return true;
        if (d == 3 && path[1] == "Units" && (e.name == "Metric" || e.name == "Imperial")) {
            std::string angular, direction;
            return metricUnits(e, toMetres, angular, direction, why);
        }
        if (e.name == "Alignment" && parent == "Alignments" && alignmentDepth == 0) {
            std::string name = attributeOf(e.reader, "name");
            bool wanted = options.alignment.empty() ? true : name == options.alignment;
            if (options.alignment.empty() && alignmentChosen) {
                why = here(e, "more than one alignment (" + shown(firstAlignmentName) + ", " + shown(name) +
                                  "): choose one with --alignment");
                return false;
            }
            if (wanted && alignmentChosen) {
                why = here(e, "two alignments named " + shown(name));
                return false;
            }
            if (firstAlignmentName.empty()) firstAlignmentName = name;
            if (!wanted) return true;
            alignmentChosen = true;
            alignmentDepth = d;
            out.alignmentName = name;
            out.alignmentLine = e.line;
            out.alignmentColumn = e.column();
            if (!number(e, "staStart", out.staStart, false, why) || !number(e, "length", out.length, false, why))
                return false;
            return true;
        }
        if (alignmentDepth == 0) return true;
        if (e.name == "Profile" && d == alignmentDepth + 1) {
            std::string name = attributeOf(e.reader, "name");
            bool wanted = options.profile.empty() ? true : name == options.profile;
            if (options.profile.empty() && profileChosen) {
                why = here(e, "more than one profile in the alignment (" + shown(firstProfileName) + ", " +
                                  shown(name) + "): choose one with --profile");
                return false;
            }
            if (firstProfileName.empty()) firstProfileName = name;
            if (!wanted || profileChosen) return true;
            profileChosen = true;
            profileDepth = d;
            out.profileName = name;
            return true;
        }
        if (e.name == "CrossSect" && parent == "CrossSects" && d == alignmentDepth + 2) {
            CrossSection c;
            if (!number(e, "sta", c.station, true, why)) return false;
            c.name = attributeOf(e.reader, "name");
            c.line = e.line;
            c.column = e.column();
            if (out.crossSections.size() >= kMaxCrossSections) {
                out.tooManyCrossSections = true;
                return true;
            }
            out.crossSections.push_back(std::move(c));
            return true;
        }
        if (profileDepth == 0) return true;
        if (d == profileDepth + 1 && e.name == "ProfSurf") {
            if (out.surfaces.size() >= kMaxSurfaces) {
                why = here(e, "more ProfSurf elements than a project has ground lines (14)");
                return false;
            }
            out.surfaces.emplace_back();
            surface = &out.surfaces.back();
            surface->name = attributeOf(e.reader, "name");
            surface->line = e.line;
            surface->column = e.column();
            return true;
        }
        if (d == profileDepth + 1 && e.name == "ProfAlign") {
            if (out.alignments.size() >= kMaxAlignments) {
                why = here(e, "more than 64 ProfAlign elements");
                return false;
            }
            out.alignments.emplace_back();
            alignment = &out.alignments.back();
            alignment->name = attributeOf(e.reader, "name");
            alignment->line = e.line;
            alignment->column = e.column();
            return true;
        }
        if (d == profileDepth + 2 && surface && e.name == "PntList2D") {
            capturing = true;
            buffer.clear();
            elementLine = e.line;
            elementColumn = e.column();
            return true;
        }
        if (d == profileDepth + 2 && alignment &&
            (e.name == "PVI" || e.name == "ParaCurve" || e.name == "UnsymParaCurve" || e.name == "CircCurve")) {
            point = VerticalPoint();
            point.line = e.line;
            point.column = e.column();
            if (e.name == "ParaCurve") {
                point.curve = VerticalCurveKind::Parabola;
                if (!number(e, "length", point.length, true, why)) return false;
            } else if (e.name == "UnsymParaCurve") {
                point.curve = VerticalCurveKind::UnsymmetricParabola;
                if (!number(e, "lengthIn", point.lengthIn, true, why) ||
                    !number(e, "lengthOut", point.lengthOut, true, why))
                    return false;
            } else if (e.name == "CircCurve") {
                point.curve = VerticalCurveKind::Circle;
                if (!number(e, "radius", point.radius, true, why) || !number(e, "length", point.length, false, why))
                    return false;
            }
            capturing = true;
            buffer.clear();
            return true;
        }
        if (d == profileDepth + 2 && (surface || alignment) && e.name == "Feature") {
            inTavikFeature = attributeOf(e.reader, "name") == "tavik";
            return true;
        }
        if (d == profileDepth + 3 && inTavikFeature && e.name == "Property") {
            std::string label = attributeOf(e.reader, "label"), value = attributeOf(e.reader, "value");
            double v = 0;
            if (!parseNumber(value, v) || !(v >= 0 && v <= 100) || v != static_cast<int>(v)) return true;
            TavikMark& m = surface ? surface->mark : alignment->mark;
            int n = static_cast<int>(v);
            if (label == "groundLine" && surface && n >= 1 && n <= 14) m.groundLine = n;
            if (label == "item" && alignment && n == 5) m.item = n;
            if (label == "plan" && alignment && n >= 1 && n <= 6) m.plan = n;
            return true;
        }
        return true;
    }

    bool text(const std::vector<std::string>&, const char* t, std::string& why) override {
        if (!capturing) return true;
        std::size_t n = std::strlen(t);
        if (buffer.size() + n > kMaxElementText) {
            why = "an element's text longer than 16 MB";
            return false;
        }
        buffer.append(t, n);
        return true;
    }

    bool end(const std::vector<std::string>& path, XmlElement& e, std::string& why) override {
        const std::size_t d = path.size();
        auto at = [&](int l, int c, const std::string& reason) { return src.refusal(l, c, reason); };
        if (alignmentDepth != 0 && d == alignmentDepth) {
            alignmentDepth = 0;
            return true;
        }
        if (profileDepth != 0 && d == profileDepth) {
            profileDepth = 0;
            return true;
        }
        if (profileDepth == 0) return true;
        if (d == profileDepth + 1 && (e.name == "ProfSurf" || e.name == "ProfAlign")) {
            surface = nullptr;
            alignment = nullptr;
            return true;
        }
        if (d == profileDepth + 2 && e.name == "Feature") {
            inTavikFeature = false;
            return true;
        }
        if (!capturing || d != profileDepth + 2) return true;
        capturing = false;
        std::vector<double> numbers;
        if (surface) {
            if (!parseNumberList(buffer, numbers)) {
                why = at(elementLine, elementColumn, "a PntList2D with a word that is not a number");
                return false;
            }
            if (numbers.size() % 2 != 0) {
                why = at(elementLine, elementColumn, "a PntList2D with an odd count of numbers (station height pairs)");
                return false;
            }
            for (std::size_t k = 0; k < numbers.size(); k += 2) {
                if (surface->stations.size() >= kMaxPoints) {
                    why = at(elementLine, elementColumn, "more points than a ground line holds (700)");
                    return false;
                }
                if (!surface->stations.empty() && numbers[k] < surface->stations.back()) {
                    why = at(elementLine, elementColumn, "stations not increasing");
                    return false;
                }
                surface->stations.push_back(numbers[k]);
                surface->heights.push_back(numbers[k + 1]);
            }
            return true;
        }
        if (alignment) {
            if (!parseNumberList(buffer, numbers)) {
                why = at(point.line, point.column, "a " + e.name + " with a word that is not a number");
                return false;
            }
            if (numbers.size() != 2) {
                why = at(point.line, point.column,
                         "a " + e.name + " with " + whole(static_cast<double>(numbers.size())) +
                             (numbers.size() == 1 ? " number" : " numbers") + " (station and elevation wanted)");
                return false;
            }
            if (alignment->points.size() >= kMaxVerticalPoints) {
                why = at(point.line, point.column, "more than 10000 PVIs in one ProfAlign");
                return false;
            }
            point.station = numbers[0];
            point.elevation = numbers[1];
            alignment->points.push_back(point);
        }
        return true;
    }
};

bool readProfile(XmlSource& s, const LandXmlReadOptions& options, LandXmlProfile& out, std::string& message) {
    out = LandXmlProfile();
    out.fileName = s.fileName;
    ProfileVisitor v(options, out, s);
    if (!walkXml(s, v, message)) return false;
    if (!v.alignmentChosen) {
        message = s.refusal(1, 1,
                            options.alignment.empty() ? std::string("no Alignment in the file")
                                                      : "no such alignment: " + utf8ToSjis(options.alignment).text);
        return false;
    }
    if (!v.profileChosen && !options.profile.empty()) {
        message = s.refusal(out.alignmentLine, out.alignmentColumn,
                            "no such profile in the alignment: " + utf8ToSjis(options.profile).text);
        return false;
    }
    // Lengths into metres (a LandXML file gives them in its one linear unit).
    if (v.toMetres != 1) {
        const double f = v.toMetres;
        out.staStart *= f;
        out.length *= f;
        for (ProfileSurface& sf : out.surfaces) {
            for (double& x : sf.stations) x *= f;
            for (double& x : sf.heights) x *= f;
        }
        for (ProfileAlignment& a : out.alignments)
            for (VerticalPoint& p : a.points)
                for (double* x : {&p.station, &p.elevation, &p.length, &p.lengthIn, &p.lengthOut, &p.radius}) *x *= f;
        for (CrossSection& c : out.crossSections) c.station *= f;
    }
    for (const ProfileAlignment& a : out.alignments) {
        const VerticalPoint* at = nullptr;
        std::string why = checkVerticalAlignment(a, at);
        if (!why.empty()) {
            message = at ? s.refusal(at->line, at->column, why) : s.refusal(a.line, a.column, why);
            return false;
        }
    }
    return true;
}

}  // namespace

bool readLandXmlFile(const std::string& path, const std::string& fileName, const LandXmlReadOptions& options,
                     LandXmlProfile& out, std::string& message) {
    XmlSource s;
    if (!openXmlSource(s, path, fileName, message)) return false;
    return readProfile(s, options, out, message);
}

bool readLandXmlMemory(std::string_view bytes, const std::string& fileName, const LandXmlReadOptions& options,
                       LandXmlProfile& out, std::string& message) {
    XmlSource s;
    s.fileName = fileName;
    s.memory = bytes;
    return readProfile(s, options, out, message);
}

}  // namespace tavik
