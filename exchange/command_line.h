// The manager's command-line options, run without a terminal: look-up,
// export and import from the shell, help and version.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/failure.h"
#include "exchange/directory_file.h"
#include "exchange/printed_forms.h"
#include "exchange/publish.h"

// Whether the arguments (argv[1] on) are meant for the shell commands: any
// one of them starts with "--" or is a short option ("-h", "-V"). Any other
// argument keeps its meaning for the full-screen manager (it skips the
// title screen).
bool is_shell_command(const std::vector<std::string>& args);

// Runs the command and returns the exit status: 0 done (for --find:
// something matched), 1 failed (for --find: nothing matched), 2 a usage
// error (for --find also any other error, as grep has it). Results go to
// out, messages to err. The files are those of the current directory.
// The LDAP commands are built in (this one is defined beside them, in
// exchange/ldap_commands.cpp), the printed forms not.
int run_shell_command(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);

// The LDAP commands' own code (--export ldif and --publish: exchange/ldif.h's
// DN check and LDIF, exchange/publish.h), which links libldap, handed in by
// the program that links it.
struct ldap_commands {
    bool (*check_base_dn)(const std::string& base, std::string& error) = nullptr;
    failure (*export_ldif)(const char* path, const department_filter& dept, const std::string& base,
                           const std::function<bool(std::string_view)>& write) = nullptr;
    publish_result (*publish_directory)(const char* path, const publish_options& options) = nullptr;
    std::string (*publish_summary)(const publish_options& options, const publish_result& result) = nullptr;
};
// The LDAP commands' code itself: defined beside it, in the library that
// links libldap (exchange/ldap_commands.cpp).
ldap_commands linked_ldap_commands();

// The parts of the commands that the program links in beside this layer:
// the writers of --export pdf and of --export html, and the LDAP commands.
// A command whose part is missing fails as not built into the program.
struct shell_parts {
    printed_form_writer pdf;
    printed_form_writer web_page;
    ldap_commands ldap;
};

// The same, with the parts given.
int run_shell_command(const std::vector<std::string>& args, std::FILE* out, std::FILE* err, const shell_parts& parts);

// The part a command needs that links a large library: pdf for --export
// pdf (cairo and pango), ldap for --export ldif and --publish (libldap),
// none for any other command and for one with a usage error. The
// manager's program leaves those commands to helper programs, so that its
// other runs start without the libraries.
enum class shell_part { none, pdf, ldap };
shell_part shell_command_part(const std::vector<std::string>& args);
