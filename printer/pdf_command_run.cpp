// scrivo --pdf, run where the PDF's code is linked in: in the helper
// program scrivo-pdf, which scrivo becomes for the command
// (printer/pdf_command_helper.cpp), and in the tests.
#include "printer/pdf_command.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/own_files.h"
#include "common/replace_file.h"
#include "common/settings.h"
#include "printer/console.h"
#include "printer/printed_directory.h"
#include "printer/selection.h"

namespace {

constexpr const char* pdf_option = "--pdf";
constexpr const char* paper_option = "--paper";

int usage(const scrivo_context& context, const std::string& problem) {
    std::fprintf(context.errors, "scrivo: %s\nTry 'scrivo --help' for more information.\n", problem.c_str());
    return scrivo_exit_usage;
}

// The value of an option given as "--name=VALUE" or "--name VALUE".
bool option_value(const std::vector<std::string>& args, std::size_t& i, const std::string& name, std::string& value,
                  bool& given) {
    // Called for each argument in turn: true means the option and its value were consumed, with i
    // left on the last argument used. A repeated option overwrites the earlier value.
    const std::string& a = args[i];
    if (a == name) {
        // With nothing after the name, i stays put and the caller, seeing the bare name, reports
        // the missing value.
        if (i + 1 >= args.size()) return false;
        // The next argument is taken whatever it looks like: "--pdf --paper a4" gives the file
        // "--paper" and leaves "a4" as the selection.
        value = args[++i];
        given = true;
        return true;
    }
    // "--paper=a4" yields "a4", and "--paper=" yields an empty value that still counts as given;
    // "--papers" does not match.
    if (a.rfind(name + "=", 0) == 0) {
        value = a.substr(name.size() + 1);
        given = true;
        return true;
    }
    return false;
}

}  // namespace

int run_pdf_command(const std::vector<std::string>& args, const scrivo_context& context) {
    directory_request request;
    request.wait_for_lock = context.wait_for_lock;
    pdf_options pdf;
    pdf.date = context.date;
    std::string file, paper, selection;
    bool has_file = false, has_paper = false, has_selection = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (option_value(args, i, pdf_option, file, has_file) || option_value(args, i, paper_option, paper, has_paper))
            continue;
        const std::string& a = args[i];
        if (a == pdf_option || a == paper_option) return usage(context, "option '" + a + "' needs a value");
        // Only longer words starting with "--" are unknown options; "--" alone or "-x" goes on as
        // the selection.
        if (a.rfind("--", 0) == 0 && a.size() > 2) return usage(context, "unknown option '" + a + "'");
        if (has_selection) return usage(context, "unexpected argument '" + a + "'");
        selection = a;
        has_selection = true;
    }
    // Catches an empty value, as in "--pdf=", as well as a missing option.
    if (file.empty()) return usage(context, "--pdf needs a file name");
    // The locale's paper goes in first, since paper_named changes it only for a name it knows.
    pdf.paper = locale_paper();
    if (has_paper && !paper_named(paper, pdf.paper))
        return usage(context, "--paper takes a4 or letter, not '" + paper + "'");
    if (has_selection) request.selection = selection_from_argument(selection);

    const auto failed = [&context](const std::string& reason) {
        std::fprintf(context.errors, "scrivo: %s\n", reason.c_str());
        return scrivo_exit_failure;
    };
    const directory_form form = pdf_form(pdf);
    if (file == "-") {
        const failure f = write_directory_form(request, form, [&context](std::string_view piece) {
            return std::fwrite(piece.data(), 1, piece.size(), context.out) == piece.size();
        });
        // Flushed before the form's own result is looked at, because buffered output may fail only
        // here, after every fwrite has succeeded.
        if (std::fflush(context.out) != 0 || std::ferror(context.out))
            return failed(std::string("standard output: ") + std::strerror(errno));
        if (!f) return scrivo_exit_ok;
        // A refused piece carries neither file nor error number, so printed_directory_failure_text
        // would have nothing to say for it.
        return failed(f == failed::write ? "standard output: the PDF could not be written"
                                         : printed_directory_failure_text(f));
    }
    // Checked before begin, so that a refused name never reaches the replacement.
    if (is_directory_file(file)) return failed(file + ": one of the directory's own files; the PDF was not written");
    file_replacement output;
    replacement_options options;
    options.links = link_rule::replace_link;
    options.new_file_mode = private_file_mode;
    options.shared_with_group = false;
    if (!output.begin(file, options))
        return failed(file + ": " +
                      (output.last_failure().error == EINVAL ? std::string(not_a_regular_file)
                                                             : reason_text(output.last_failure().error)));
    if (const failure f = write_directory_form(
            request, form, [&output](std::string_view piece) { return output.write(piece.data(), piece.size()); })) {
        // The text is made before abandon, so it does not depend on what that does to
        // last_failure. A refused piece is explained by the output, any other failure by the form
        // or the reading.
        const std::string text = f == failed::write ? file + ": " + reason_text(output.last_failure().error)
                                                    : printed_directory_failure_text(f);
        output.abandon();
        return failed(text);
    }
    // Success is reported only once commit has succeeded; accepting all the pieces is not enough.
    if (!output.commit()) return failed(file + ": " + reason_text(output.last_failure().error));
    return scrivo_exit_ok;
}
