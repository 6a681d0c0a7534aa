// Names of files beside a data file.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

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
// not a link, which may not exist yet. Only a link that may be followed
// (link_may_be_followed below) is: one of another user is refused (EPERM),
// so that no colleague with write access to a shared directory can plant a
// link at a data file's name and turn the programs on another user's
// files. False, with errno, when a link is refused or cannot be read, or
// links run in a circle.
bool final_target(const std::string& path, std::string& target);

// Whether following path's links meets a link that may not be followed.
bool leads_through_foreign_link(const std::string& path);
// What a program says of such a link.
constexpr const char* foreign_link_reason = "a link that belongs to another user, not followed";

// The name beside a data file's final target (where the path is a link,
// the file it leads to) made of the target's name without its extension
// and the extension given: "emplist.dat" with ".lck" is "emplist.lck".
std::string beside_data_file(const std::string& data_path, const std::string& extension);

// The mode to create a new file of the given private mode with in path's
// directory: in a directory set up for a group (set-group-ID, so that new
// files take its group, and group-writable) the group gets what the owner
// has, 0600 becoming 0660; elsewhere the mode itself. The umask applies on
// top either way.
mode_t new_file_mode_beside(const std::string& path, mode_t private_mode);

// Whether a link at path, which lstat described as link, may be followed:
// only one that belongs to the process's user or to the owner of the
// directory it stands in, the rule the kernel applies in sticky
// directories, so that no colleague with write access to a shared
// directory can turn the programs on another user's files. EPERM in errno
// when not.
bool link_may_be_followed(const std::string& path, const struct stat& link);
