// scrivo --pdf FILE [--paper a4|letter] [ALL | DEPT]
//   The printed directory as a PDF written to FILE ("-": standard output),
//   laid out as the printout for the settings of "printer.cfg", on the paper
//   given or, without --paper, the locale's (LC_PAPER). FILE is replaced
//   whole (written beside it and renamed into place; a new file is mode
//   0600); the directory's own files are refused.
#pragma once

#include <string>
#include <vector>

#include "printer/scrivo.h"

// Whether the arguments (argv[1] on) ask for the PDF.
bool is_pdf_command(const std::vector<std::string>& args);
// Runs it; the status as scrivo_main's. Where the PDF's code is not linked
// in (the scrivo program), the process becomes the helper program that
// has it, which runs the command the same way; when that cannot be
// started, standard error says "scrivo: the PDF writer PATH could not be
// started: REASON" and the status is 1.
int run_pdf_command(const std::vector<std::string>& args, const scrivo_context& context);
// The helper program's name, in the helpers' directory
// (common/helper_program.h).
constexpr const char* pdf_writer_program = "scrivo-pdf";
