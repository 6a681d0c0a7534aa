// Where the report goes: the disk file "directry.prn", or the system print
// spooler, `lp -s -o raw` from PATH, started directly with the report on its
// standard input and the user's default destination.
#pragma once

#include <csignal>
#include <cstdio>
#include <string_view>

constexpr const char* disk_file_name = "directry.prn";

// An open destination for the report: the disk file or the spooler's pipe.
struct report_destination {
    bool disk = false;
    int fd = -1;  // the disk file, or the spooler's standard input
    long spooler_pid = -1;
    int write_error = 0;  // the error that stopped the writes, 0 while none has
    // While the spooler runs, SIGPIPE is ignored, so that a spooler that
    // stops reading makes the writes fail instead of ending this program;
    // this is what it was before.
    struct sigaction previous_sigpipe {};
};

// Creates (or empties) the disk file. False, with the message on the
// console, when it cannot be created.
bool open_disk_file(report_destination& d, std::FILE* console);
// Starts `lp -s -o raw` with a pipe on its standard input. False, with the
// message on the console, when it cannot be started.
bool start_spooler(report_destination& d, std::FILE* console);
// Writes one piece of the report. After a failed write the pieces that
// follow are not written; finish_report tells.
void send_piece(report_destination& d, std::string_view piece);
// Closes the destination once the last piece is sent (waiting for the
// spooler). False, with the message on the console, when the bytes did not
// all arrive or the spooler did not accept the job.
bool finish_report(report_destination& d, std::FILE* console);
