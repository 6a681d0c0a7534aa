// The printed directory in the forms for people without a terminal, made
// from the current directory's files by both programs (`scrivo --pdf` and
// `ringwell --export pdf|html`): a PDF of the printout (printer/pdf_report.h)
// and one self-contained web page (printer/web_page.h). The form is handed
// in, so that a program that writes only the web page links no PDF code
// (and none of cairo and pango).
#pragma once

#include <functional>
#include <string>

#include "common/failure.h"
#include "common/lock.h"
#include "printer/pdf_report.h"

struct directory_request {
    // "ALL" or a department code, as the printer's argument selects.
    std::string selection = "ALL";
    lock_wait wait_for_lock = bounded_lock_wait();
};

// Writes a form of the entries the printer's state holds, handing its text
// to write in pieces: make_pdf_report or write_web_page. The failure: write
// (no file) when write refused a piece, which the output says itself, or
// the form's (make_pdf_report).
using directory_form = std::function<failure(const byte_sink& write)>;

// Reads "printer.cfg" (the manager's first settings where there is none)
// and "emplist.dat" under the directory's shared lock, selects as the
// printer does and writes the form, handing its text to write in pieces.
// The failure of the file that cannot be read (open, busy, lock or read),
// or the form's; printed_directory_failure_text says it.
failure write_directory_form(const directory_request& request, const directory_form& form, const byte_sink& write);

// The reason of a failure that is not write's, as both programs say it for
// the printed forms: "another manager is changing the directory", "Not a
// regular file", or strerror's text or the reason in words.
std::string printed_directory_reason(const failure& f);
// The failure that is not write's as "FILE: REASON" ("emplist.dat: No such
// file or directory"), or the reason alone where it concerns no file.
std::string printed_directory_failure_text(const failure& f);

// The web page's form of the directory, as write_web_page writes it for
// the selection ("ALL" or a department code) on the date ("MM/DD/YY";
// empty for today's).
directory_form web_page_form(const std::string& selection, const std::string& date);
// The PDF's form, as make_pdf_report writes it: in the PDF's own code
// (printer/pdf_report.cpp), which links cairo and pango.
directory_form pdf_form(const pdf_options& options);
