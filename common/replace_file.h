// Replacing a data file by a new copy of it.
//
// The copy is written under a scratch name in the same directory, flushed
// to disk in full and then renamed over the file. The file is therefore
// always either the old one or the new one, whole; when any step fails the
// old file stays as it was and the scratch file is removed.
#pragma once

#include <cstdio>

// Creates (or empties) the scratch file for writing ("wb"). nullptr when it
// cannot be created; nothing is removed then.
std::FILE* begin_replacement(const char* scratch_path);

// Flushes the scratch file's stream and the file itself to disk, closes it
// and renames it over target_path. True only when every write to the
// stream and every one of these steps succeeded; otherwise the scratch file
// is removed and target_path is untouched. The stream is closed either way.
bool finish_replacement(std::FILE* scratch, const char* scratch_path, const char* target_path);

// Closes the scratch file and removes it; target_path was never touched.
void abandon_replacement(std::FILE* scratch, const char* scratch_path);
