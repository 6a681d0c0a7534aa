// The programs' helpers: the parts of scrivo and ringwell that need large
// libraries (cairo and pango for the PDF, libldap for publishing) are
// programs of their own, which the run that needs one becomes, so that
// every other run starts without loading those libraries.
#pragma once

#include <string>
#include <vector>

#include "common/failure.h"

// Where the helper `name` lies: the helpers' directory as installed beside
// the running program (its place relative to the program's own directory
// is fixed at build time, the same in the build tree). Empty when the
// program's own directory cannot be found.
std::string helper_program_path(const std::string& name);

// Replaces the running program by the helper `name`, handing it args as
// its argv[1] on; the environment, the open files and the current
// directory go with it. Returns only when the helper could not be started:
// open (the name, and the reason in words) when the program's own
// directory is unknown, start (its path and the errno) when it cannot be
// run.
failure become_helper(const std::string& name, const std::vector<std::string>& args);
// That failure as the programs say it after "PROGRAM: ", the helper named
// by what it is ("PDF writer"): "the PDF writer PATH could not be started:
// REASON".
std::string helper_failure_text(const char* what, const failure& f);
