// The directory's own files: the data file, its lock file, the settings,
// the file torn records cut off the data file are kept in, and the names their replacements are written under, which no
// output may take the place of and no import may read as its input.
#pragma once

#include <sys/stat.h>

#include <string>

// Whether the file lstat or stat described is one of the directory's own
// (the data file, reached by its name or through the link it may be, its
// lock file, the settings, the cut file of torn records).
bool is_directory_own_entry(const struct stat& entry);

// Whether the path is a name the functions write their replacement under
// beside a data file (the data file's final target, where it is a link),
// or the name of the cut file of torn records beside it.
bool is_directory_scratch_name(const std::string& path);

// Whether the path names one of the directory's own files, itself or
// through the links it leads through, or is one of the scratch names.
bool is_directory_file(const std::string& path);
