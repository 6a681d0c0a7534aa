// The helper program ringwell-pdf: ringwell's commands from the shell with
// the PDF drawn in, which the manager's program becomes for --export pdf.
#include <csignal>
#include <string>
#include <vector>

#include "manager/shell_program.h"

namespace {

directory_form pdf_for(const printed_form_request& r) {
    pdf_options options;
    if (r.paper.empty() || !paper_named(r.paper, options.paper)) options.paper = locale_paper();
    return pdf_form(options);
}

}  // namespace

int main(int argc, char** argv) {
    // As in the manager's program (manager/main.cpp): a write past a
    // file-size limit fails with EFBIG instead of ending the program.
    std::signal(SIGXFSZ, SIG_IGN);
    shell_parts parts;
    parts.pdf = printed_form_writer_for(pdf_for);
    parts.web_page = web_page_writer();
    return run_shell_program(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc), parts);
}
