// A file written in pieces that replaces its old version only when it is
// complete: the pieces go to a temporary file beside it, which is put in
// place as replaceRebuiltFile does (not flushed: a conversion can be made
// again; only a regular file is replaced). For outputs too large to be held
// whole in memory first (replaceRebuiltFile takes the whole contents).
#pragma once

#include <string>
#include <string_view>

namespace tavik {

struct OutputFile {
    std::string path;  // the file to replace
    std::string temporary;
    int fd = -1;
    bool failed = false;
    std::string error;  // the first failure, one line
};

// Creates the temporary file for `path`. False with a one-line reason.
bool openOutputFile(const std::string& path, OutputFile& file, std::string& error);
// False once a write has failed (the reason stays in `file.error`).
bool writeOutputFile(OutputFile& file, std::string_view bytes);
// Closes the temporary and puts it in place; on any failure the
// temporary is removed, the old file left as it was, and false returned
// with the reason.
bool commitOutputFile(OutputFile& file, std::string& error);
// Removes the temporary (nothing is replaced).
void abandonOutputFile(OutputFile& file);

}  // namespace tavik
