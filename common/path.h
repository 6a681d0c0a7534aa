// Names of files beside a data file.
#pragma once

#include <string>

// The directory part of a path, "." for a bare name and "/" for the root.
std::string directory_of(const std::string& path);
// The last part of a path.
std::string base_name(const std::string& path);
// A name in the directory of path: sibling_path("a/b.dat", "b.tmp") is
// "a/b.tmp", sibling_path("b.dat", "b.tmp") is "b.tmp".
std::string sibling_path(const std::string& path, const std::string& name);

// The file a path finally names: symbolic links are followed one by one
// (a relative link from the link's own directory) until a name that is
// not a link, which may not exist yet. False, with errno, when a link
// cannot be read or links run in a circle.
bool final_target(const std::string& path, std::string& target);

// The name beside a data file's final target (where the path is a link,
// the file it leads to) made of the target's name without its extension
// and the extension given: "emplist.dat" with ".lck" is "emplist.lck".
std::string beside_data_file(const std::string& data_path, const std::string& extension);
