// A new project made from a template: a project file set whose settings,
// bands, items, plan lines and decorations a new project starts from, with
// no stations and its ground lines empty. Templates are found by name in the
// home directory's templates/, the installed share/tavik/templates/ and, in
// a build tree, examples/templates/; any project may serve by its path.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tavik {

struct ProfileProject;

// The template a new project takes when none is named.
inline constexpr std::string_view kDefaultTemplate = "SEWER";

struct ProjectTemplate {
    std::string name;      // base name, as spelled on disk (Shift-JIS)
    std::string mainFile;  // path of its .td file (Shift-JIS)
};

// The directories templates are looked for in, in this order (each ending
// in "/", only those that exist): homeDirectory + "templates/" (when
// homeDirectory is not empty), the installed share/tavik/templates/ beside
// the executable's bin/, the build tree's examples/templates/.
std::vector<std::string> templateDirectories(std::string_view homeDirectory);

// Every template of those directories, one per name (the first directory
// that has a name wins), sorted by name within each directory.
std::vector<ProjectTemplate> listTemplates(std::string_view homeDirectory);

// The .td file of a template given by name or path: "" or a name without a
// directory is looked up (in any case, ".td" may be given) among the
// templates, then as a project of `dataDirectory`; a name with a directory
// part is that project. False when there is no such file.
bool findTemplate(std::string_view nameOrPath, std::string_view homeDirectory, std::string_view dataDirectory,
                  std::string& mainFile);

// Replaces the project by the template's settings, bands, items, plan lines
// and decorations: every station and every ground-line point is removed (the
// ground lines keep their pens), and the project belongs to no file
// (currentFileName empty, nothing loaded). The template is its .td file (the
// ".td" may be left out). False with a one-line message
// (Shift-JIS) when the template cannot be read; the project is then as it was.
bool makeProjectFromTemplate(ProfileProject& project, std::string_view templateMainFile, std::string& error);

// Why `name` cannot name a new project (Shift-JIS, one line), or "" when it
// can: empty, a directory separator, a double quote, a control character,
// or more than 24 bytes.
std::string newProjectNameProblem(std::string_view name);

// The files of the set `name` in `dataDirectory` that are there already, in
// any case (a new project must not write over any of them).
std::vector<std::string> existingProjectFiles(std::string_view dataDirectory, std::string_view name);

// Makes the project `name` in `dataDirectory` from the template and saves it.
// Refuses (false, one-line message, nothing written) a name that is not
// usable or whose files exist already. `written` lists the files saved.
bool createProjectFromTemplate(std::string_view dataDirectory, std::string_view name, std::string_view templateMainFile,
                               std::string& error, std::vector<std::string>* written = nullptr);

}  // namespace tavik
