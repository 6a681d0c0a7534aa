// Where an export may go: decided before anything is written, from the
// --output name, the streams the program was given and the directory's own
// files; and the writer that takes the export there.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "common/replace_file.h"

// Standard output (no --output, "-", or a link to standard output's file,
// which stays), or the named file, replaced; refusal says why the export
// may go nowhere:
// - the directory's own files (the data file, reached by its name or
//   through the link it may be, its lock file, the settings) and the names
//   their replacements are written under, and a standard output that is
//   one of them (`>> emplist.dat`);
// - a link to the file of standard error or input;
// - a link to a device, FIFO or directory, refused as what it leads to is.
struct export_destination {
    bool to_standard_output = false;
    std::string refusal;  // as said after "ringwell: "
};

export_destination choose_export_destination(const std::optional<std::string>& output, std::FILE* out, std::FILE* err);

// Where an export goes: standard output, or a new file written beside the
// named one and renamed over it once it is complete (common/replace_file).
// The export is written from scratch, so a symbolic link in the file's
// place is replaced, never written through; a new file is private, since
// an export can hold personal data, and one replaced keeps its mode.
class export_target {
public:
    explicit export_target(std::FILE* out) : stream_(out) {}

    // Starts the file that replaces target; without it, the export goes to
    // the stream. The failure (create, on target) when it cannot.
    failure begin_file(const std::string& target);
    bool write(std::string_view text);
    // Ends the export: flushed (and, for a file, renamed into place) when
    // complete, else the scratch file removed. write, on the file or
    // "standard output", when the output failed; write with no file when
    // the export was not complete and the output has nothing to say.
    failure end(bool complete);

private:
    std::FILE* stream_;
    std::string target_;
    file_replacement file_;
};
