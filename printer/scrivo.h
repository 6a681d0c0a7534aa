// The directory printer `scrivo`: what other programs and the tests use of it.
//
// scrivo ALL | DEPT
//   Prints the entries of "emplist.dat" whose last name is not empty (all of
//   them for "ALL", else those whose department code is exactly DEPT), sorted
//   by last name, in the layout that "printer.cfg" chooses. The report goes
//   to "directry.prn" (disk file) or is piped, byte for byte, to the print
//   spooler: `lp -s -o raw` from PATH, with the user's default destination.
//   "directry.prn" is replaced whole: written under a scratch name and
//   renamed into place, so a failed run leaves the previous report as it
//   was; a link in its place is replaced, never written through.
//
// scrivo --help | --version
//   The usage or the version on standard output. Without an argument the
//   usage goes to standard error (status 2), as it does, with a line of its
//   own, for an argument that starts with "--" and is longer than any
//   department code.
//
// Exit status:
//   0  the report was written (also when nothing was selected), or the help
//      or version was shown;
//   2  no argument, or a mistyped option;
//   1  the report was not written: the console shows one of
//        "\nFile not found\n"                   (printer.cfg or emplist.dat)
//        "Can not read emplist.dat: <reason>"      (read under the directory's
//                                                 shared lock; "Another manager is
//                                                 changing the directory" when a
//                                                 writer keeps it the whole wait)
//        "Can not create directry.prn: <reason>" (also "Not a regular file")
//        "Can not write directry.prn: <reason>"
//        "Can not start the print spooler (lp): <reason>"
//        "The print spooler did not accept the job (lp exit status N)."
//        "The print spooler did not accept the job (lp ended by signal N)."
//        "Can not send the report to the print spooler (lp): <reason>"
//      and standard error "scrivo: FILE: REASON", FILE the data file or lp,
//      REASON as strerror gives it ("scrivo: directry.prn: No space left on
//      device") or the spooler's own last words.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "common/lock.h"
#include "common/record.h"
#include "common/settings.h"

constexpr int scrivo_exit_ok = 0;
constexpr int scrivo_exit_failure = 1;
constexpr int scrivo_exit_usage = 2;

// Where the program talks, and the date it prints.
struct scrivo_context {
    std::FILE* console = stdout;  // the screen is cleared and the cursor
                                  // placed only when it is a terminal
    std::FILE* out = stdout;      // --help and --version
    std::FILE* errors = stderr;   // usage and the reason of a failure
    // Asked while a writer holds the directory's lock; the usual wait
    // tries for a few seconds.
    lock_wait wait_for_lock = bounded_lock_wait();
    std::string date;  // the first page header's "MM/DD/YY";
                       // empty for today's
};

// The program. The console is standard output; the overloads take another
// stream, and a date in place of today's.
int scrivo_main(int argc, char** argv);
int scrivo_main(int argc, char** argv, std::FILE* console);
int scrivo_main(int argc, char** argv, const scrivo_context& context);

// The exact bytes the report consists of for these inputs: for the disk
// layouts the bytes of "directry.prn" (every line feed stored as CR LF), for
// a printer the raw stream handed to the spooler. records are taken as if
// read from "emplist.dat" in that order, selection is the program's argument
// and date is the text the first page header shows (MM/DD/YY).
std::string render_report(const printer_settings& s, const std::vector<employee_record>& records,
                          const std::string& selection, const std::string& date);

// The same from the files' bytes: settings_file as "printer.cfg" holds it
// (read over the printer's start values), employee_file as "emplist.dat"
// holds it (whole records; a short piece at the end is ignored). No file is
// opened and nothing is sent anywhere.
std::string render_report_bytes(std::string_view settings_file, std::string_view employee_file,
                                const std::string& selection, const std::string& date);
