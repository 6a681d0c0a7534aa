#include "exchange/export_destination.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

#include "common/own_files.h"
#include "exchange/directory_file.h"
#include "exchange/export.h"

namespace {

// An export file holds the directory's people, and with --all-fields their
// personal data: a new one is readable by its owner alone.
constexpr mode_t new_export_mode = private_file_mode;

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Whether the output is one of the directory's own files or the name a
// replacement of one is written under. A link of one's own to one of them
// is only a name: the export replaces the link, and the file stays.
bool is_own_file(const std::string& output) {
    struct stat entry {};
    return (lstat(output.c_str(), &entry) == 0 && is_directory_own_entry(entry)) || is_directory_scratch_name(output);
}

// Whether the file of a stream is a regular file that is one of the
// directory's own (`--export csv >> emplist.dat`, which the next look-up
// would read back as records).
bool is_own_stream(std::FILE* stream) {
    struct stat entry {};
    return fstat(fileno(stream), &entry) == 0 && S_ISREG(entry.st_mode) && is_directory_own_entry(entry);
}

// Whether `reached` (what a link leads to) is the file of the stream, as
// "/dev/stdout" and "/proc/self/fd/1" lead to standard output's.
bool is_stream_file(const struct stat& reached, std::FILE* stream) {
    struct stat s {};
    return fstat(fileno(stream), &s) == 0 && same_file(reached, s);
}

}  // namespace

export_destination choose_export_destination(const std::optional<std::string>& output, std::FILE* out, std::FILE* err) {
    const std::string own = ": one of the directory's own files; the export was not written";
    export_destination d;
    if (output && is_own_file(*output)) {
        d.refusal = *output + own;
        return d;
    }
    struct stat entry {};
    struct stat reached {};
    const bool link =
        output && lstat(output->c_str(), &entry) == 0 && S_ISLNK(entry.st_mode) && stat(output->c_str(), &reached) == 0;
    d.to_standard_output = !output || *output == "-" || (link && is_stream_file(reached, out));
    if (d.to_standard_output) {
        if (is_own_stream(out)) d.refusal = "standard output" + own;
    } else if (link && S_ISREG(reached.st_mode) && (is_stream_file(reached, err) || is_stream_file(reached, stdin))) {
        // "/dev/stderr" with the errors sent to a file: the link is the
        // system's own, and replacing it would put the export in its place.
        d.refusal = *output + ": standard error or input; the export was not written";
    } else if (link && !S_ISREG(reached.st_mode)) {
        // A link to a device, FIFO or directory (/dev/null, /dev/fd) is
        // refused as what it leads to is: replacing the link would put a
        // regular file in the system's place of it.
        d.refusal = *output + ": " + file_error_reason(S_ISDIR(reached.st_mode) ? EISDIR : EINVAL);
    }
    return d;
}

failure export_target::begin_file(const std::string& target) {
    replacement_options o;
    o.links = link_rule::replace_link;
    o.new_file_mode = new_export_mode;
    o.shared_with_group = false;
    if (!file_.begin(target, o)) return failure_of(failed::create, target, file_.last_failure().error);
    target_ = target;
    return {};
}

bool export_target::write(std::string_view text) {
    if (target_.empty()) return std::fwrite(text.data(), 1, text.size(), stream_) == text.size();
    return file_.write(text.data(), text.size());
}

failure export_target::end(bool complete) {
    if (target_.empty()) {
        if (std::fflush(stream_) != 0 || std::ferror(stream_))
            return failure_of(failed::write, "standard output", errno);
        return complete ? failure{} : export_output_failed();
    }
    if (!complete) {
        // A write that failed part way says why, as the last one does
        // at commit.
        const int err = file_.last_failure().error;
        file_.abandon();
        return err != 0 ? failure_of(failed::write, target_, err) : export_output_failed();
    }
    if (!file_.commit()) return failure_of(failed::write, target_, file_.last_failure().error);
    return {};
}
