// scrivo --pdf in the printer itself, which links none of the PDF's code:
// the command is handed whole to the helper program scrivo-pdf, the same
// printer with the PDF drawn in (printer/pdf_command_run.cpp), so that only
// the runs that make a PDF load cairo and pango.
#include <cstdio>

#include "common/helper_program.h"
#include "printer/pdf_command.h"

int run_pdf_command(const std::vector<std::string>& args, const scrivo_context& context) {
    const failure f = become_helper(pdf_writer_program, args);
    std::fprintf(context.errors, "scrivo: %s\n", helper_failure_text("PDF writer", f).c_str());
    return scrivo_exit_failure;
}
