// Starting another program as a synchronous child.
#pragma once

#include <string>

enum class child_outcome {
    succeeded,    // it ran and ended with status 0
    failed,       // it ran and ended with another status, or by a signal
    not_started,  // it could not be started at all
};

struct child_result {
    child_outcome outcome = child_outcome::not_started;
    // The last line the child wrote on its standard error (without its
    // line end), for saying why it failed; empty when it wrote none.
    std::string last_error_line;
};

// Starts program directly, with no shell, as argv {program, argument},
// and waits until it ends. The child inherits the terminal, the current
// directory and the environment; its standard error is caught for
// last_error_line. While it runs, Ctrl-C and Ctrl-\ reach the child alone:
// the manager ignores them until the child has ended. SIGTERM or SIGHUP
// to the manager ends the child too: the signal is passed on, the child
// waited for (and killed when it does not end within a short time), and
// the manager then takes the signal as it would have without a child.
child_result run_child_program(const std::string& program, const std::string& argument);

// The file `name` in the directory of the running executable; empty when
// that directory cannot be found.
std::string program_beside_self(const std::string& name);
