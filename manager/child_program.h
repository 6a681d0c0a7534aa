// Starting another program as a synchronous child.
#pragma once

#include <string>

#include "common/failure.h"

// Starts program directly, with no shell, as argv {program, argument},
// and waits until it ends. Nothing failed when it ended with status 0;
// start (with the errno) when it could not be started at all; run when it
// ended with another status or by a signal, the reason then the last line
// it wrote on its standard error (without its line end), empty when it
// wrote none. The child inherits the terminal, the current
// directory and the environment; its standard error is caught for that
// reason. While it runs, Ctrl-C and Ctrl-\ reach the child alone:
// the manager ignores them until the child has ended. SIGTERM or SIGHUP
// to the manager ends the child too: the signal is passed on, the child
// waited for (and killed when it does not end within a short time), and
// the manager then takes the signal as it would have without a child.
failure run_child_program(const std::string& program, const std::string& argument);

// The file `name` in the directory of the running executable; empty when
// that directory cannot be found.
std::string program_beside_self(const std::string& name);
