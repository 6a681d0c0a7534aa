// Starting another program as a synchronous child.
#pragma once

#include <string>

enum class child_outcome {
    succeeded,    // it ran and ended with status 0
    failed,       // it ran and ended with another status, or by a signal
    not_started,  // it could not be started at all
};

// Starts program directly, with no shell, as argv {program, argument},
// and waits until it ends. The child inherits the terminal, the current
// directory and the environment. While it runs, Ctrl-C and Ctrl-\ reach the
// child alone: the manager ignores them until the child has ended.
child_outcome run_child_program(const std::string& program, const std::string& argument);

// The file `name` in the directory of the running executable; empty when
// that directory cannot be found.
std::string program_beside_self(const std::string& name);
