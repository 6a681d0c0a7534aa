// The printed directory in the forms for people without a terminal, made
// from the current directory's files by both programs (`scrivo --pdf` and
// `ringwell --export pdf|html`): a PDF of the printout (printer/pdf_report.h)
// and one self-contained web page (printer/web_page.h). The form is handed
// in, so that a program that writes only the web page links no PDF code
// (and none of cairo and pango).
#pragma once

#include <functional>
#include <string>

#include "common/lock.h"
#include "printer/pdf_report.h"

struct directory_request {
    // "ALL" or a department code, as the printer's argument selects.
    std::string selection = "ALL";
    lock_wait wait_for_lock = bounded_lock_wait();
};

// Writes a form of the entries the printer's state holds, handing its text
// to write in pieces: write_pdf_report or write_web_page. False, with
// error, when the form could not be made (error empty when write failed).
using directory_form = std::function<bool(const byte_sink& write, std::string& error)>;

// Reads "printer.cfg" (the manager's first settings where there is none)
// and "emplist.dat" under the directory's shared lock, selects as the
// printer does and writes the form, handing its text to write in pieces.
// False, with error ("emplist.dat: No such file or directory"), when a file
// cannot be read or the form made; error is empty when write failed.
bool write_printed_directory(const directory_request& request, const directory_form& form, const byte_sink& write,
                             std::string& error);

// The web page's form of the directory, as write_web_page writes it for
// the selection ("ALL" or a department code) on the date ("MM/DD/YY";
// empty for today's).
directory_form web_page_form(const std::string& selection, const std::string& date);
// The PDF's form, as write_pdf_report writes it: in the PDF's own code
// (printer/pdf_report.cpp), which links cairo and pango.
directory_form pdf_form(const pdf_options& options);
