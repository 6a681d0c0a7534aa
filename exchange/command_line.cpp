#include "exchange/command_line.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <getopt.h>
#include <iterator>
#include <mutex>
#include <optional>
#include <string_view>
#include <unistd.h>
#include <unordered_set>

#include "common/employee_file.h"
#include "common/lock.h"
#include "common/record.h"
#include "common/version.h"
#include "exchange/csv.h"
#include "exchange/directory_file.h"
#include "exchange/export.h"
#include "exchange/export_destination.h"
#include "exchange/find.h"
#include "exchange/import.h"
#include "exchange/printed_forms.h"

namespace {

constexpr int status_done = 0;
constexpr int status_failed = 1;  // for --find: nothing matched
constexpr int status_usage = 2;   // for --find: any error

// What one command line asks for: one action, and the options that go
// with it.
enum class action { none, help, version, find, export_, import, publish };

struct command {
    action act = action::none;
    std::vector<std::string> words;  // --find's text
    std::optional<std::string> dept;
    std::optional<std::string> output;
    bool all_fields = false;
    export_format format = export_format::csv;
    // --export pdf or html: the printed directory's forms.
    std::optional<printed_form> printed;
    std::optional<std::string> paper;
    std::string import_file;
    std::optional<std::string> base;  // the DN LDAP entries go under
    std::string uri;                  // --publish's server
    std::optional<std::string> bind_dn;
    std::optional<std::string> password_file;
    bool starttls = false;
};

constexpr unsigned with(action a) { return 1u << static_cast<unsigned>(a); }

// The export formats, by the name --export takes.
struct format_row {
    const char* name;
    export_format format;
};
constexpr format_row export_formats[] = {
    {"csv", export_format::csv},
    {"vcard", export_format::vcard},
    {"ldif", export_format::ldif},
};

// The formats' names between separators ("csv|vcard"), or as a list
// ("csv or vcard") where between is empty.
std::string format_names(const char* between) {
    std::vector<const char*> all;
    for (const format_row& f : export_formats) all.push_back(f.name);
    // The printed directory's forms come last.
    for (const char* printed : {"pdf", "html"}) all.push_back(printed);
    std::string names;
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (i > 0) names += *between ? between : i + 1 == all.size() ? " or " : ", ";
        names += all[i];
    }
    return names;
}

// Every option, once: its names, its value, the action it is or the
// actions it goes with, its words in the help, and what it sets (the
// usage error's text when the value will not do). The parser, the help
// and the checks that an option goes with its action are all made from
// this table, so a new option is one row here and its field in `command`.
struct option_row {
    const char* name;  // the long name, without its dashes
    char short_name;   // 0: none
    bool takes_value;
    const char* shown;   // what follows the name in the help, or nullptr
    action is;           // the action it asks for; none: it goes with
    unsigned goes_with;  //   the actions of these bits
    const char* help;    // the help's lines, after the name's column
    std::string (*set)(command&, const std::string& value);
    unsigned needed_by = 0;  // the actions that need it: shown without brackets
};

std::string set_nothing(command&, const std::string&) { return {}; }

const option_row options[] = {
    {"find", 0, false, "TEXT...", action::find, 0,
     "list the entries in which every word occurs (letter\n"
     "case ignored) in the first or last name, extension or\n"
     "department; status 0 when one matched, 1 when none did",
     set_nothing},
    {"dept", 0, true, "CODE", action::none, with(action::find) | with(action::export_) | with(action::publish),
     "only the entries of that department (exactly, as Print\n"
     "Group matches it; ALL for every entry)",
     [](command& c, const std::string& v) {
         c.dept = v;
         return std::string();
     }},
    {"export", 0, true, "FORMAT", action::export_, 0,
     "write the directory as CSV (csv), vCard 4.0 (vcard),\n"
     "LDIF for ldapadd (ldif, with --base), the printout's\n"
     "PDF (pdf) or one web page (html)",
     [](command& c, const std::string& v) {
         for (const format_row& f : export_formats) {
             if (v == f.name) {
                 c.format = f.format;
                 return std::string();
             }
         }
         if (printed_form form; printed_form_named(v, form)) {
             c.printed = form;
             return std::string();
         }
         return "--export takes " + format_names("") + ", not '" + v + "'";
     }},
    {"paper", 0, true, "SIZE", action::none, with(action::export_),
     "the PDF's paper, a4 or letter (default: the locale's)",
     [](command& c, const std::string& v) {
         c.paper = v;
         return known_paper(v) ? std::string() : "--paper takes a4 or letter, not '" + v + "'";
     }},
    {"all-fields", 0, false, nullptr, action::none, with(action::export_),
     "also the employment and personal fields (a vCard gets the\n"
     "home address and phone; never the social security number)",
     [](command& c, const std::string&) {
         c.all_fields = true;
         return std::string();
     }},
    {"output", 0, true, "FILE", action::none, with(action::export_),
     "write the export to FILE (replaced whole, new files\n"
     "mode 0600) instead of standard output",
     [](command& c, const std::string& v) {
         c.output = v;
         return v.empty() ? std::string("--output needs a file name") : std::string();
     }},
    {"import", 0, true, "FILE", action::import, 0,
     "append the entries of a CSV file with a header row\n"
     "(all or none; - for standard input)",
     [](command& c, const std::string& v) {
         c.import_file = v;
         return v.empty() ? std::string("--import needs a file name") : std::string();
     }},
    {"publish", 0, true, "URI", action::publish, 0,
     "make the entries under --base on the LDAP server at URI\n"
     "(ldapi://, ldap:// or ldaps://) the directory's: adds,\n"
     "changes and deletes only what differs",
     [](command& c, const std::string& v) {
         c.uri = v;
         return v.empty() ? std::string("--publish needs the server's URI") : std::string();
     }},
    {"base", 0, true, "DN", action::none, with(action::export_) | with(action::publish),
     "the entry the people's entries go under (LDIF, LDAP)",
     [](command& c, const std::string& v) {
         c.base = v;
         return std::string();
     },
     with(action::publish)},
    {"bind", 0, true, "DN", action::none, with(action::publish),
     "bind as DN with the password of --password-file (else\n"
     "SASL EXTERNAL, as root or slapd's user over ldapi://)",
     [](command& c, const std::string& v) {
         c.bind_dn = v;
         return v.empty() ? std::string("--bind needs a DN") : std::string();
     }},
    {"password-file", 0, true, "FILE", action::none, with(action::publish),
     "the file whose first line is --bind's password",
     [](command& c, const std::string& v) {
         c.password_file = v;
         return v.empty() ? std::string("--password-file needs a file name") : std::string();
     }},
    {"starttls", 0, false, nullptr, action::none, with(action::publish),
     "StartTLS before the bind, on an ldap:// URI (the CA from\n"
     "LDAPTLS_CACERT or ldap.conf's TLS_CACERT)",
     [](command& c, const std::string&) {
         c.starttls = true;
         return std::string();
     }},
    {"help", 'h', false, nullptr, action::help, 0, "show this help", set_nothing},
    {"version", 'V', false, nullptr, action::version, 0, "show the version", set_nothing},
};

constexpr std::size_t option_count = std::size(options);
// getopt_long's code for the option of a row: above every character.
constexpr int long_code_base = 256;

// The help's option column is this wide; longer names push their text on.
constexpr std::size_t help_column = 20;

std::string option_title(const option_row& o) {
    std::string title = o.short_name ? std::string("-") + o.short_name + ", --" : std::string("--");
    title += o.name;
    if (o.shown) title += std::string(" ") + o.shown;
    return title;
}

// The help's lines are at most this wide.
constexpr std::size_t usage_columns = 79;

// "Usage:" lines, one for each action that has a value or options of its
// own, then the others together.
std::string usage_lines() {
    std::string lines = "Usage: ringwell [WORD]\n";
    std::string plain;
    for (const option_row& a : options) {
        if (a.is == action::none) continue;
        std::string line = std::string("--") + a.name;
        if (a.is == action::export_)
            line += " " + format_names("|");
        else if (a.shown)
            line += std::string(" ") + a.shown;
        bool own = a.shown != nullptr;
        // A line that would pass the last column goes on under the action's
        // value.
        const std::string lead = "       ringwell ";
        const std::string indent(lead.size() + 2 + std::strlen(a.name), ' ');
        std::size_t column = lead.size() + line.size();
        for (const option_row& o : options) {
            if (o.is != action::none || !(o.goes_with & with(a.is))) continue;
            const std::string named = "--" + std::string(o.name) + (o.shown ? std::string(" ") + o.shown : "");
            const std::string shown = (o.needed_by & with(a.is)) ? " " + named : " [" + named + "]";
            if (column + shown.size() > usage_columns) {
                line += "\n" + indent;
                column = indent.size();
            }
            line += shown;
            column += shown.size();
            own = true;
        }
        if (own)
            lines += "       ringwell " + line + "\n";
        else
            plain += (plain.empty() ? "" : " | ") + std::string("--") + a.name;
    }
    if (!plain.empty()) lines += "       ringwell " + plain + "\n";
    return lines;
}

std::string usage_text() {
    std::string text = usage_lines() +
                       "\n"
                       "Without an option, the full-screen directory manager starts in the current\n"
                       "directory; any WORD skips its title screen. '--' ends the options: what\n"
                       "follows it is text to find, even where it starts with '-'.\n"
                       "\n";
    for (const option_row& o : options) {
        std::string line = "  " + option_title(o);
        line += line.size() < help_column ? std::string(help_column - line.size(), ' ') : " ";
        for (const char* h = o.help; *h; ++h) {
            line += *h;
            if (*h == '\n') line += std::string(help_column, ' ');
        }
        text += line + "\n";
    }
    return text;
}

int usage_error(std::FILE* err, const std::string& message) {
    std::fprintf(err, "ringwell: %s\nTry 'ringwell --help' for more information.\n", message.c_str());
    return status_usage;
}

// The status of a command whose result is all written to out: `done`
// when it reached its file, else the reason said on err and a failure.
int flushed(std::FILE* out, std::FILE* err, int done, int failed) {
    if (std::fflush(out) == 0 && !std::ferror(out)) return done;
    std::fprintf(err, "ringwell: standard output: %s\n", std::strerror(errno));
    return failed;
}

bool starts_with_dashes(const std::string& a) { return a.size() >= 2 && a[0] == '-' && a[1] == '-'; }

// The option as it was written, without a value joined by '='.
std::string written_name(const char* argument) {
    const std::string a = argument;
    return a.substr(0, a.find('='));
}

// Why getopt_long refused the argument before optind: an unknown or
// ambiguous name, or a value where none goes.
std::string refusal(int code, const char* argument) {
    if (code >= long_code_base)
        return "option '--" + std::string(options[code - long_code_base].name) + "' takes no value";
    if (code != 0) return "unknown option '-" + std::string(1, static_cast<char>(code)) + "'";
    const std::string name = written_name(argument);
    std::string matches;
    for (const option_row& o : options) {
        if (starts_with_dashes(name) && std::string_view(o.name).starts_with(std::string_view(name).substr(2)))
            matches += (matches.empty() ? "--" : ", --") + std::string(o.name);
    }
    if (matches.find(',') != std::string::npos) return "option '" + name + "' is ambiguous (" + matches + ")";
    return "unknown option '" + name + "'";
}

// getopt_long keeps its place in globals, which this resets for each
// command line: one parse at a time.
std::mutex parsing;

// Reads the arguments into cmd; the usage error's text when they do not
// make one command.
std::string parse(const std::vector<std::string>& args, command& cmd) {
    std::vector<struct option> long_options;
    std::string short_options = "-:";  // operands in order, ':' for a missing value
    for (std::size_t i = 0; i < option_count; ++i) {
        const option_row& o = options[i];
        long_options.push_back(
            {o.name, o.takes_value ? required_argument : no_argument, nullptr, long_code_base + static_cast<int>(i)});
        if (o.short_name) short_options += o.short_name + std::string(o.takes_value ? ":" : "");
    }
    long_options.push_back({nullptr, 0, nullptr, 0});

    std::vector<std::string> storage = args;
    storage.insert(storage.begin(), "ringwell");
    std::vector<char*> argv;
    for (std::string& a : storage) argv.push_back(a.data());
    argv.push_back(nullptr);

    std::vector<bool> given(option_count, false);
    std::vector<std::string> operands;
    std::string problem;
    const std::lock_guard<std::mutex> hold(parsing);
    optind = 0;  // from the start, every piece of getopt's state anew
    opterr = 0;
    for (;;) {
        const int code = getopt_long(static_cast<int>(argv.size() - 1), argv.data(), short_options.c_str(),
                                     long_options.data(), nullptr);
        if (code == -1) break;
        if (code == 1) {
            operands.push_back(optarg);
            continue;
        }
        if (code == '?') return refusal(optopt, argv[optind - 1]);
        if (code == ':') return "option '" + written_name(argv[optind - 1]) + "' needs a value";
        std::size_t row = static_cast<std::size_t>(code - long_code_base);
        if (code < long_code_base) {
            for (row = 0; options[row].short_name != code; ++row) {
            }
        }
        const option_row& o = options[row];
        if (o.is != action::none) {
            if (cmd.act != action::none) {
                std::string all;
                for (const option_row& a : options)
                    if (a.is != action::none) all += std::string(all.empty() ? "" : ", ") + "--" + a.name;
                return "only one of " + all + " at a time (--" + o.name + ")";
            }
            cmd.act = o.is;
        }
        given[row] = true;
        problem = o.set(cmd, o.takes_value ? std::string(optarg) : std::string());
        if (!problem.empty()) return problem;
    }
    for (int i = optind; i < static_cast<int>(argv.size() - 1); ++i) operands.push_back(argv[i]);

    for (std::size_t i = 0; i < option_count; ++i) {
        const option_row& o = options[i];
        if (!given[i] || o.is != action::none || (o.goes_with & with(cmd.act))) continue;
        std::string actions;
        for (const option_row& a : options)
            if (a.is != action::none && (o.goes_with & with(a.is)))
                actions += std::string(actions.empty() ? "--" : " or --") + a.name;
        return "--" + std::string(o.name) + " goes with " + actions;
    }
    if (cmd.act == action::none) return "no command: one of --find, --export, --import and --publish, or --help";
    const bool ldif = cmd.act == action::export_ && cmd.format == export_format::ldif;
    if ((ldif || cmd.act == action::publish) && !cmd.base)
        return std::string(ldif ? "--export ldif" : "--publish") + " needs --base DN";
    if (cmd.act == action::export_ && cmd.base && !ldif) return "--base goes with --export ldif or --publish";
    // The LDAP entries never hold personal fields.
    if (ldif && cmd.all_fields) return "--all-fields goes with --export csv or vcard";
    if (cmd.bind_dn.has_value() != cmd.password_file.has_value())
        return cmd.bind_dn ? "--bind needs --password-file FILE" : "--password-file goes with --bind";
    if (cmd.act == action::find) {
        if (operands.empty()) return "--find needs the text to find";
        cmd.words = std::move(operands);
    } else if (!operands.empty()) {
        return "unexpected argument '" + operands.front() + "'";
    }
    return {};
}

int run_find(const command& cmd, std::FILE* out, std::FILE* err) {
    entry_query query;
    department_filter dept;
    std::string error;
    if (!query.set_words(cmd.words, error) || (cmd.dept && !make_department_filter(*cmd.dept, dept, error))) {
        std::fprintf(err, "ringwell: %s\n", error.c_str());
        return status_usage;
    }
    std::vector<found_entry> found;
    if (const failure f = find_entries(employee_file_name, query, dept, found)) {
        std::fprintf(err, "ringwell: %s\n", shell_failure_text(f).c_str());
        return status_usage;
    }
    if (found.empty()) return status_failed;
    const std::string table = format_found_table(found);
    std::fwrite(table.data(), 1, table.size(), out);
    return flushed(out, err, status_done, status_usage);
}

int run_export(const command& cmd, std::FILE* out, std::FILE* err, const shell_parts& parts) {
    export_options options;
    options.format = cmd.format;
    options.all_fields = cmd.all_fields;
    std::string error;
    if (cmd.dept && !make_department_filter(*cmd.dept, options.dept, error)) return usage_error(err, error);
    if (cmd.paper && cmd.printed != printed_form::pdf) return usage_error(err, "--paper goes with --export pdf");
    // The PDF and the page hold the directory's own fields, whatever the
    // options.
    if (cmd.printed && cmd.all_fields) return usage_error(err, "--all-fields goes with --export csv or vcard");
    const printed_form_writer& printed = cmd.printed == printed_form::pdf ? parts.pdf : parts.web_page;
    if (cmd.printed && !printed) {
        std::fprintf(err, "ringwell: --export %s is not built into this program\n",
                     *cmd.printed == printed_form::pdf ? "pdf" : "html");
        return status_failed;
    }

    // The employee file is looked at before anything is created.
    if (access(employee_file_name, R_OK) != 0) {
        std::fprintf(err, "ringwell: %s: %s\n", employee_file_name, std::strerror(errno));
        return status_failed;
    }
    if (cmd.format == export_format::ldif && !(parts.ldap.check_base_dn && parts.ldap.export_ldif)) {
        std::fputs("ringwell: --export ldif is not built into this program\n", err);
        return status_failed;
    }
    if (cmd.base && !parts.ldap.check_base_dn(*cmd.base, error)) return usage_error(err, error);
    const export_destination destination = choose_export_destination(cmd.output, out, err);
    if (!destination.refusal.empty()) {
        std::fprintf(err, "ringwell: %s\n", destination.refusal.c_str());
        return status_failed;
    }
    const bool to_standard_output = destination.to_standard_output;
    export_target target(out);
    if (!to_standard_output) {
        if (const failure f = target.begin_file(*cmd.output)) {
            std::fprintf(err, "ringwell: %s\n", shell_failure_text(f).c_str());
            return status_failed;
        }
    }
    const auto write = [&](std::string_view text) { return target.write(text); };
    // A pipe or a terminal may keep the export waiting as long as its
    // reader likes: the export then reads a copy, so as not to hold the lock.
    const copy_for_readers copy(to_standard_output && output_may_wait(fileno(out)));
    failure exported;
    if (cmd.printed) {
        printed_form_request request;
        request.form = *cmd.printed;
        if (!options.dept.everything) request.selection = options.dept.code;
        request.paper = cmd.paper.value_or("");
        // Its writer gives the reason in the printer's words; an output that
        // failed says why itself.
        exported = printed(request, write);
        if (exported && exported != failed::write)
            error = exported.file.empty() ? exported.reason : exported.file + ": " + exported.reason;
    } else {
        exported = cmd.format == export_format::ldif
                       ? parts.ldap.export_ldif(employee_file_name, options.dept, *cmd.base, write)
                       : export_directory(employee_file_name, options, write);
        // A file that could not be read is said; an output that failed says
        // why itself.
        if (exported && !exported.file.empty()) error = shell_failure_text(exported);
    }
    if (const failure ended = target.end(!exported)) {
        if (error.empty() && !ended.file.empty()) error = shell_failure_text(ended);
        if (error.empty()) error = "the export could not be written";
        std::fprintf(err, "ringwell: %s\n", error.c_str());
        return status_failed;
    }
    return status_done;
}

int run_publish(const command& cmd, std::FILE* out, std::FILE* err, const ldap_commands& ldap) {
    publish_options options;
    options.uri = cmd.uri;
    options.base = *cmd.base;
    options.bind_dn = cmd.bind_dn.value_or("");
    options.password_file = cmd.password_file.value_or("");
    options.starttls = cmd.starttls;
    if (!(ldap.check_base_dn && ldap.publish_directory && ldap.publish_summary)) {
        std::fputs("ringwell: --publish is not built into this program\n", err);
        return status_failed;
    }
    std::string error;
    if ((cmd.dept && !make_department_filter(*cmd.dept, options.dept, error)) ||
        !ldap.check_base_dn(options.base, error))
        return usage_error(err, error);
    const publish_result result = ldap.publish_directory(employee_file_name, options);
    const std::string summary = ldap.publish_summary(options, result);
    if (!result.ok) {
        std::fputs(summary.c_str(), err);
        return status_failed;
    }
    std::fputs(summary.c_str(), out);
    return flushed(out, err, status_done, status_failed);
}

int run_import(const command& cmd, std::FILE* out, std::FILE* err) {
    return import_csv_file(cmd.import_file, STDIN_FILENO, out, err);
}

}  // namespace

bool is_shell_command(const std::vector<std::string>& args) {
    for (const std::string& a : args) {
        if (starts_with_dashes(a)) return true;
        for (const option_row& o : options)
            if (o.short_name && a.size() == 2 && a[0] == '-' && a[1] == o.short_name) return true;
    }
    return false;
}

shell_part shell_command_part(const std::vector<std::string>& args) {
    command cmd;
    try {
        if (!parse(args, cmd).empty()) return shell_part::none;
    } catch (const std::exception&) {
        return shell_part::none;  // run_shell_command meets it again and says it
    }
    if (cmd.act == action::publish || (cmd.act == action::export_ && cmd.format == export_format::ldif && !cmd.printed))
        return shell_part::ldap;
    if (cmd.act == action::export_ && cmd.printed == printed_form::pdf) return shell_part::pdf;
    return shell_part::none;
}

int run_shell_command(const std::vector<std::string>& args, std::FILE* out, std::FILE* err, const shell_parts& parts) {
    command cmd;
    const std::string problem = parse(args, cmd);
    if (!problem.empty()) return usage_error(err, problem);
    switch (cmd.act) {
    case action::help: std::fputs(usage_text().c_str(), out); return flushed(out, err, status_done, status_failed);
    case action::version:
        std::fputs(version_text("ringwell").c_str(), out);
        return flushed(out, err, status_done, status_failed);
    case action::find: return run_find(cmd, out, err);
    case action::export_: return run_export(cmd, out, err, parts);
    case action::import: return run_import(cmd, out, err);
    case action::publish: return run_publish(cmd, out, err, parts.ldap);
    case action::none: break;
    }
    return usage_error(err, "no command");
}
