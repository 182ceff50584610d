// Inside the LandXML reader: the bytes fed to libxml2 (a file read as it
// goes, or bytes in memory), the walk over the elements, and the pieces
// the reader and the geometry copy of the writer share.
#pragma once

#include <string>
#include <string_view>
#include <vector>

typedef struct _xmlTextReader* xmlTextReaderPtr;

namespace tavik {

struct XmlSource {
    std::string fileName;  // for messages (Shift-JIS)
    std::string path;      // the file, when read from one
    int fd = -1;
    std::string_view memory;
    std::size_t offset = 0;

    // The look at the prolog for a document type declaration.
    bool prologDone = false;
    std::string window;
    int line = 1, column = 1;

    bool failed = false;
    bool refusedDoctype = false;
    std::string reason;
    int errorLine = 0, errorColumn = 0;
    std::string libraryError;
    int libraryLine = 0, libraryColumn = 0;

    XmlSource() = default;
    XmlSource(const XmlSource&) = delete;
    XmlSource& operator=(const XmlSource&) = delete;
    ~XmlSource();

    int read(char* buffer, int size);
    // The column of the occurrence-th element `localName` starting on `line`.
    int columnOf(int line, const std::string& localName, int occurrence = 1) const;
    std::string refusal(int line, int column, const std::string& reason) const;
    std::string failureMessage() const;
};

// A message as one line for the terminal: every control character (a line
// end or an escape sequence in a name taken from the file) becomes "?".
std::string oneLine(std::string text);

bool openXmlSource(XmlSource& s, const std::string& path, const std::string& fileName, std::string& message);

struct XmlElement {
    xmlTextReaderPtr reader = nullptr;
    std::string name;      // local name
    bool landXml = false;  // in a LandXML namespace (or none)
    int line = 0;
    int occurrence = 1;  // the how-manieth element of this name starting on its line
    const XmlSource* source = nullptr;
    int column() const { return source ? source->columnOf(line, name, occurrence) : 1; }
};

// Called for every element start and end (an empty element gets both) and
// every text, with the path of local names from the root (an element outside
// the LandXML namespace stands as ""). False with a message ends the walk.
struct XmlElementVisitor {
    virtual ~XmlElementVisitor() = default;
    virtual bool start(const std::vector<std::string>& path, XmlElement& e, std::string& why) = 0;
    virtual bool end(const std::vector<std::string>& path, XmlElement& e, std::string& why) = 0;
    virtual bool text(const std::vector<std::string>& path, const char* text, std::string& why) = 0;
};

// The walk over a LandXML document (the root must be LandXML).
bool walkXml(XmlSource& s, XmlElementVisitor& visitor, std::string& message);

// The document's Units element (LandXML/Units/Metric or Imperial): the
// factor from its linear unit to metres, or false with the reason when its
// lengths or elevations are not metric. `angular` and `direction` get the
// Metric element's angular units (the schema's default: radians).
bool metricUnits(XmlElement& e, double& toMetres, std::string& angular, std::string& direction, std::string& why);

bool parseNumberList(std::string_view text, std::vector<double>& out);
bool parseNumber(std::string_view text, double& v);
std::string attributeOf(xmlTextReaderPtr r, const char* name);

// The attributes of the element the reader is on, in document order (no
// namespace declarations), as (qualified name, value) pairs.
std::vector<std::pair<std::string, std::string>> attributesOf(xmlTextReaderPtr r);

}  // namespace tavik
