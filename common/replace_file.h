// Replacing a file whole by a new copy of it: the one mechanism for
// "emplist.dat" (Delete Marked), "printer.cfg" (System Setup) and the
// printer's report "directry.prn".
//
// The copy is written under a scratch name in the same directory as the
// file it replaces, made durable (fdatasync) and renamed over the file, and
// the directory is synced after the rename (the durable option). The file is therefore always either
// the old one or the new one, whole; when any step fails, the old file
// stays as it was and the scratch file is removed.
//
// - The scratch file is the program's own: created new (O_CREAT | O_EXCL |
//   O_NOFOLLOW, mode 0600 unless told otherwise, umask on top), never
//   opened through a link someone else planted.
// - The new file is the same file to its users: before the rename it gets
//   the old file's mode and, where the process may, its group.
// - A target that is a symbolic link: with link_rule::replace_target (the
//   data files) the copy is made beside the link's final target and renamed
//   over that target, so the link stays a link; with link_rule::replace_link
//   (a report the program writes from scratch) the link's own name is
//   replaced by a regular file and the link's target is never touched.
// - A directory, FIFO or device in the target's place is refused (EISDIR or
//   EINVAL), so nothing is ever written into one.
// - A file the process may not write is refused (EACCES), though the
//   directory would let the rename through: the copy would be the
//   process's own, in the owner's place.
// - A data file (link_rule::replace_target) with more than one hard link
//   is refused (EMLINK): the rename would give only this name the new
//   bytes and leave the others on the old file, splitting it in two.
// - In a sticky directory a file that belongs neither to the process's
//   user nor to the directory's owner is refused (EPERM) before anything
//   is written: the kernel would refuse the rename over it.
// - A new file is made 0600 unless told otherwise, and, for the
//   directory's own data files (shared_with_group), in a directory set up
//   for a group (set-group-ID and group-writable) with the group given
//   what the owner has: 0660 (common/path.h); the umask applies on top.
//
// Scratch names. A fixed name ("emplist.tmp", "printer.cfg.new") must be
// used only while holding the directory lock (common/lock.h) exclusively
// from begin() to commit(): begin() removes a scratch file a killed run
// left behind, which would otherwise be another live writer's. Without a
// fixed name, begin() makes a new unique one ("<name>.<pid>-<n>").
//
// How the printer replaces its report:
//
//     file_replacement report;
//     replacement_options o;
//     o.links = link_rule::replace_link;   // never through a planted link
//     o.new_file_mode = 0644;              // a printout, not personal data
//     o.shared_with_group = false;         // the mode above in any directory
//     o.durable = false;                   // made again at any time
//     if (!report.begin("directry.prn", o)) ...   // report.last_failure() says why
//     report.write(bytes, n) ...                  // buffered, large pieces
//     if (!report.commit()) ...                   // the old report stands
//
// No lock is needed for that: each run writes its own scratch file and
// the last rename wins, whole.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

#include "common/failure.h"

enum class link_rule { replace_target, replace_link };

// What a program says of a file the sticky-directory rule keeps it from
// replacing (the EPERM of a refused replacement).
constexpr const char* sticky_directory_reason =
    "another user's file in a sticky directory, which this user may not replace; nothing changed";

// Writes are gathered into pieces of this size: a few system calls for
// even the largest file instead of one per record.
constexpr std::size_t replacement_buffer_size = std::size_t{1} << 20;

constexpr mode_t private_file_mode = 0600;

struct replacement_options {
    // The scratch file's name in the target's directory; nullptr for a new
    // unique name (see above).
    const char* scratch_name = nullptr;
    link_rule links = link_rule::replace_target;
    // The mode of a file that did not exist before (umask on top). A file
    // that existed keeps its own mode.
    mode_t new_file_mode = private_file_mode;
    // Whether a new file in a directory set up for a group is given the
    // group's access: true for the directory's own data files, which its
    // users share; false for a file a user writes for themselves (an
    // export, a report), which keeps new_file_mode whatever the directory.
    bool shared_with_group = true;
    // Whether the copy is flushed to disk before the rename and the
    // directory synced after it, so that the replacement survives a power
    // cut. A file the program can make again at any time (a printed report)
    // may go without: a failed run still leaves the old file whole.
    bool durable = true;
};

class file_replacement {
public:
    file_replacement() = default;
    file_replacement(const file_replacement&) = delete;
    file_replacement& operator=(const file_replacement&) = delete;
    ~file_replacement() { abandon(); }

    // Creates the scratch file for target_path. False, with last_failure(),
    // when the target cannot be replaced or the scratch file cannot be
    // created; nothing is changed then.
    bool begin(const std::string& target_path, const replacement_options& options = {});
    // Adds bytes to the new file. False once any write has failed (the
    // replacement can then only be abandoned: commit() fails).
    bool write(const void* data, std::size_t n);
    // Writes what is buffered, gives the copy the old file's mode and group,
    // makes it durable, renames it over the target and syncs the directory.
    // True only when every write and every step succeeded; otherwise the
    // scratch file is removed and the target is untouched.
    bool commit();
    // Removes the scratch file; the target was never touched.
    void abandon();

    bool active() const { return fd_ >= 0; }
    // The first step that failed, so that a message can say what went
    // wrong: the file in place may not be replaced (replace, on the
    // target), the scratch file cannot be made (create, on the scratch
    // file), the new bytes cannot be written out (write: a full disk, a
    // file-size limit, a failing disk) or the rename was refused (rename),
    // with its errno; nothing failed while none has.
    const failure& last_failure() const { return failure_; }
    // The file renamed over (the final target of a followed link).
    const std::string& target_path() const { return target_; }
    const std::string& scratch_path() const { return scratch_; }

private:
    bool fail(failed step);
    bool flush();

    int fd_ = -1;
    failure failure_;
    bool write_failed_ = false;
    bool durable_ = true;
    std::string target_;
    std::string scratch_;
    std::vector<char> buffer_;
};

// Why a replacement of target_path could not be made now, if it could
// not (replace, on the target, with the errno): the directory it would be
// made in is missing or the process may not create files there, or the
// file that is there is not the process's to replace. Nothing is created;
// a caller that asks long before it replaces (a screen the user may keep
// open) can say at once that it cannot.
failure replacement_refusal(const std::string& target_path, link_rule links = link_rule::replace_target);

// begin(), one write and commit() in one step, for a small file: the
// failure of the step that failed, if one did.
failure replace_whole_file(const std::string& target_path, const void* data, std::size_t n,
                           const replacement_options& options = {});
