/*
 * Reads environment variables, splits separator lists and uses both to look for a file.
 * findOnSearchPath() tries the name as given, then takes its directory list from
 * environmentValue() and walks it with countListFields() and listField(). These two must agree on
 * what a field is, because the count bounds the loop over the fields.
 */
#include "platform/search_path.h"

#include <cstring>

#include "platform/files.h"

extern char** environ;

namespace tavik {
namespace {

std::string trimBlanks(std::string_view s) {
    std::size_t a = s.find_first_not_of(' ');
    if (a == std::string_view::npos) return "";
    std::size_t b = s.find_last_not_of(' ');
    return std::string(s.substr(a, b - a + 1));
}

}  // namespace

std::string environmentValue(std::string_view name) {
    std::string key(name);
    for (char& c : key)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    // The first matching entry wins, even with an empty value. Only the searched name is
    // upper-cased, so a variable whose own name has lower-case letters is not matched.
    for (char** e = environ; e && *e; ++e) {
        std::string_view entry(*e);
        // The first "=" ends the key; later ones belong to the value.
        std::size_t eq = entry.find('=');
        if (eq == std::string_view::npos) continue;
        if (trimBlanks(entry.substr(0, eq)) == key) return trimBlanks(entry.substr(eq + 1));
    }
    return "";
}

int countListFields(std::string_view list, std::string_view separators) {
    int k = 0;
    std::string_view rest = list;
    while (!rest.empty()) {
        ++k;
        std::size_t p = rest.find_first_of(separators);
        if (p == std::string_view::npos) break;
        // After a trailing separator rest is empty and the loop ends, so "a;b;" has two fields,
        // whereas the empty middle field of "a;;b" counts.
        rest = rest.substr(p + 1);
    }
    return k;
}

std::string listField(std::string_view list, int n, std::string_view separators) {
    if (n <= 0) return "";
    std::string_view rest = list;
    std::string field;
    for (int i = 1; i <= n; ++i) {
        std::size_t p = rest.find_first_of(separators);
        if (p == std::string_view::npos) {
            field = std::string(rest);
            break;
        }
        field = std::string(rest.substr(0, p));
        rest = rest.substr(p + 1);
        // Stopping here keeps the field just read: field 3 of "a;b;" is "b", not an empty text.
        if (rest.empty()) break;
    }
    return field;
}

std::string findOnSearchPath(std::string_view fileName) {
    std::string here = findPathNoCase(fileName);
    if (!here.empty() && fileExistsNoCase(here)) return here;
    // TAVIK may be written the DOS way (";") or the Unix way (":"); PATH is
    // always ":"-separated here.
    std::string list = environmentValue("TAVIK");
    std::string separators = ";:";
    // A TAVIK of nothing but blanks counts as empty, since its value is trimmed. When TAVIK does
    // name directories, PATH is not tried, even if the file is in none of them.
    if (list.empty()) {
        list = environmentValue("PATH");
        separators = ":";
    }
    // The loop must stop at the count, as listField() repeats the last field for larger numbers.
    int n = countListFields(list, separators);
    for (int i = 1; i <= n; ++i) {
        std::string dir = nativePath(listField(list, i, separators));
        if (dir.empty()) continue;  // an empty entry is the current directory, already looked at
        std::string candidate = dir + "/" + std::string(fileName);
        std::string found = findPathNoCase(candidate);
        if (!found.empty() && fileExistsNoCase(found)) return found;
    }
    return "";
}

}  // namespace tavik
