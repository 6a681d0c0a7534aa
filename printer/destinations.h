// Where the report goes: the disk file "directry.prn", or the system print
// spooler, `lp -s -o raw` from PATH, started directly with the report on its
// standard input and the user's default destination.
//
// The disk file is replaced whole: the report is written under a scratch
// name beside it and renamed into place only when every byte is on the
// disk, so a run that fails leaves the previous report as it was. A
// directory, FIFO or device in its place is refused; a symbolic link in its
// place is replaced by the report, and whatever it points to is never
// written.
#pragma once

#include <csignal>
#include <cstdio>
#include <string>
#include <string_view>

#include "common/replace_file.h"
#include "printer/console.h"

constexpr const char* disk_file_name = "directry.prn";

// An open destination for the report: the disk file or the spooler's pipe.
struct report_destination {
    bool disk = false;
    // The disk file's replacement while it is written.
    file_replacement disk_file;
    int fd = -1;  // the spooler's standard input
    long spooler_pid = -1;
    // The spooler's error output, kept in memory while it runs (-1 where
    // the system cannot), and what it held once the spooler ended.
    int spooler_errors = -1;
    std::string spooler_words;
    int write_error = 0;  // the error that stopped the writes, 0 while none has
    // While the spooler runs, SIGPIPE is ignored, so that a spooler that
    // stops reading makes the writes fail instead of ending this program;
    // this is what it was before.
    struct sigaction previous_sigpipe {};
    // Why the last step failed.
    run_failure failure;
};

// Begins the disk file's replacement. False, with the failure, when a
// directory, FIFO or device stands in its place or the scratch file cannot
// be created.
bool open_disk_file(report_destination& d);
// Starts `lp -s -o raw` with a pipe on its standard input. False, with the
// failure, when it cannot be started.
bool start_spooler(report_destination& d);
// Writes one piece of the report. After a failed write the pieces that
// follow are not written; finish_report tells.
void send_piece(report_destination& d, std::string_view piece);
// Closes the destination once the last piece is sent: renames the disk file
// into place, or waits for the spooler and keeps what it wrote on its error
// output in spooler_words, all but the last line where that line is the
// reason of a refused job (for whoever started this program to see). False, with the failure, when the
// bytes did not all arrive or the spooler did not accept the job; the
// previous disk file then stays as it was.
bool finish_report(report_destination& d);
