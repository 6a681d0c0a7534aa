// The printed directory in the forms for people without a terminal, made
// from the current directory's files by both programs (`scrivo --pdf` and
// `ringwell --export pdf|html`): a PDF of the printout (printer/pdf_report.h)
// and one self-contained web page (printer/web_page.h).
#pragma once

#include <string>

#include "common/lock.h"
#include "printer/pdf_report.h"

enum class directory_form { pdf, web_page };

struct directory_request {
    directory_form form = directory_form::pdf;
    // "ALL" or a department code, as the printer's argument selects.
    std::string selection = "ALL";
    paper_size paper = paper_size::a4;
    std::string date;  // the PDF's "MM/DD/YY"; empty for today's
    lock_wait wait_for_lock = bounded_lock_wait();
};

// Reads "printer.cfg" (the manager's first settings where there is none)
// and "emplist.dat" under the directory's shared lock, selects as the
// printer does and writes the form, handing its text to write in pieces.
// False, with error ("emplist.dat: No such file or directory"), when a file
// cannot be read or the form made; error is empty when write failed.
bool write_printed_directory(const directory_request& request, const byte_sink& write, std::string& error);
