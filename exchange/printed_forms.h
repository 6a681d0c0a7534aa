// The printed directory's forms that --export writes beside the exchange
// formats: a PDF of the printout (pdf) and one web page (html). They are
// made by the printer's own code, which lies beside this layer, so the
// program that links both hands its writer in (run_shell_command).
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "common/failure.h"

enum class printed_form { pdf, web_page };

struct printed_form_request {
    printed_form form = printed_form::pdf;
    // "ALL" or a department code (code page 437), as the printer selects.
    std::string selection = "ALL";
    // "a4" or "letter" in any case, or empty for the locale's paper.
    std::string paper;
};

// Writes the form of the current directory's files, handing its text to
// write in pieces. The failure: write (no file) when write refused a
// piece, which the output says itself; otherwise what failed, on which
// file (none for a form that could not be made), and the reason in the
// printer's words (error 0), which scrivo --pdf says too.
using printed_form_writer =
    std::function<failure(const printed_form_request& request, const std::function<bool(std::string_view)>& write)>;

// The form --export takes by its name ("pdf", "html"); false for another.
bool printed_form_named(std::string_view name, printed_form& form);
// Whether the paper's name is one the PDF takes: a4 or letter, any case.
bool known_paper(std::string_view name);
