// The manager's command-line options, run without a terminal: look-up,
// export and import from the shell, help and version.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "exchange/printed_forms.h"

// Whether the arguments (argv[1] on) are meant for the shell commands: any
// one of them starts with "--" or is a short option ("-h", "-V"). Any other
// argument keeps its meaning for the full-screen manager (it skips the
// title screen).
bool is_shell_command(const std::vector<std::string>& args);

// Runs the command and returns the exit status: 0 done (for --find:
// something matched), 1 failed (for --find: nothing matched), 2 a usage
// error (for --find also any other error, as grep has it). Results go to
// out, messages to err. The files are those of the current directory.
int run_shell_command(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);
// The same, with the writer of --export pdf and html (without one they
// fail as not built in).
int run_shell_command(const std::vector<std::string>& args, std::FILE* out, std::FILE* err,
                      const printed_form_writer& printed);
