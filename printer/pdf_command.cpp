#include "printer/pdf_command.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/employee_file.h"
#include "common/path.h"
#include "common/replace_file.h"
#include "common/settings.h"
#include "printer/console.h"
#include "printer/printed_directory.h"
#include "printer/selection.h"

namespace {

constexpr const char* pdf_option = "--pdf";
constexpr const char* paper_option = "--paper";

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

int usage(const scrivo_context& context, const std::string& problem) {
    std::fprintf(context.errors, "scrivo: %s\nTry 'scrivo --help' for more information.\n", problem.c_str());
    return scrivo_exit_usage;
}

// The value of an option given as "--name=VALUE" or "--name VALUE".
bool option_value(const std::vector<std::string>& args, std::size_t& i, const std::string& name,
                  std::string& value, bool& given) {
    const std::string& a = args[i];
    if (a == name) {
        if (i + 1 >= args.size()) return false;
        value = args[++i];
        given = true;
        return true;
    }
    if (a.rfind(name + "=", 0) == 0) {
        value = a.substr(name.size() + 1);
        given = true;
        return true;
    }
    return false;
}

}  // namespace

bool is_pdf_command(const std::vector<std::string>& args) {
    for (const std::string& a : args)
        if (a == pdf_option || a.rfind(std::string(pdf_option) + "=", 0) == 0) return true;
    return false;
}

bool is_directory_file(const std::string& path) {
    struct stat target {};
    const bool there = lstat(path.c_str(), &target) == 0;
    struct stat reached {};
    const bool reaches = stat(path.c_str(), &reached) == 0;
    const std::string lock = lock_path_for(employee_file_name);
    for (const std::string& own : {std::string(employee_file_name), std::string(settings_file_name), lock}) {
        struct stat s {};
        for (const bool follow : {false, true}) {
            if ((follow ? stat(own.c_str(), &s) : lstat(own.c_str(), &s)) != 0) continue;
            if ((there && same_file(s, target)) || (reaches && same_file(s, reached))) return true;
        }
    }
    // The scratch names, beside the files they replace.
    std::string settings_target;
    if (!final_target(settings_file_name, settings_target)) settings_target = settings_file_name;
    for (const std::string& scratch : {employee_scratch_path_for(employee_file_name),
                                       sibling_path(settings_target, settings_scratch_name)}) {
        if (base_name(path) != base_name(scratch)) continue;
        struct stat a {}, b {};
        if (stat(directory_of(path).c_str(), &a) == 0 && stat(directory_of(scratch).c_str(), &b) == 0 &&
            same_file(a, b))
            return true;
    }
    return false;
}

int run_pdf_command(const std::vector<std::string>& args, const scrivo_context& context) {
    directory_request request;
    request.date = context.date;
    request.wait_for_lock = context.wait_for_lock;
    std::string file, paper, selection;
    bool has_file = false, has_paper = false, has_selection = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (option_value(args, i, pdf_option, file, has_file) || option_value(args, i, paper_option, paper, has_paper))
            continue;
        const std::string& a = args[i];
        if (a == pdf_option || a == paper_option) return usage(context, "option '" + a + "' needs a value");
        if (a.rfind("--", 0) == 0 && a.size() > 2) return usage(context, "unknown option '" + a + "'");
        if (has_selection) return usage(context, "unexpected argument '" + a + "'");
        selection = a;
        has_selection = true;
    }
    if (file.empty()) return usage(context, "--pdf needs a file name");
    request.paper = locale_paper();
    if (has_paper && !paper_named(paper, request.paper))
        return usage(context, "--paper takes a4 or letter, not '" + paper + "'");
    if (has_selection) request.selection = selection;

    const auto failed = [&context](const std::string& reason) {
        std::fprintf(context.errors, "scrivo: %s\n", reason.c_str());
        return scrivo_exit_failure;
    };
    std::string error;
    if (file == "-") {
        const bool done = write_printed_directory(request, [&context](std::string_view piece) {
            return std::fwrite(piece.data(), 1, piece.size(), context.out) == piece.size();
        }, error);
        if (std::fflush(context.out) != 0 || std::ferror(context.out))
            return failed(std::string("standard output: ") + std::strerror(errno));
        return done ? scrivo_exit_ok : failed(error.empty() ? "standard output: the PDF could not be written" : error);
    }
    if (is_directory_file(file)) return failed(file + ": one of the directory's own files; the PDF was not written");
    file_replacement output;
    replacement_options options;
    options.links = link_rule::replace_link;
    options.new_file_mode = private_file_mode;
    if (!output.begin(file, options))
        return failed(file + ": " + (output.last_failure().error == EINVAL ? std::string(not_a_regular_file)
                                                             : reason_text(output.last_failure().error)));
    const bool done = write_printed_directory(request, [&output](std::string_view piece) {
        return output.write(piece.data(), piece.size());
    }, error);
    if (!done) {
        if (error.empty()) error = file + ": " + reason_text(output.last_failure().error);
        output.abandon();
        return failed(error);
    }
    if (!output.commit()) return failed(file + ": " + reason_text(output.last_failure().error));
    return scrivo_exit_ok;
}
