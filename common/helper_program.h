// The programs' helpers: the parts of scrivo and ringwell that need large
// libraries (cairo and pango for the PDF, libldap for publishing) are
// programs of their own, which the run that needs one becomes, so that
// every other run starts without loading those libraries.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

// Where the helper `name` lies: the helpers' directory as installed beside
// the running program (its place relative to the program's own directory
// is fixed at build time, the same in the build tree). Empty when the
// program's own directory cannot be found.
std::string helper_program_path(const std::string& name);

// Replaces the running program by the helper `name` (what it is, as "the
// PDF writer", names it in a failure), handing it args as its argv[1] on;
// the environment, the open files and the current directory go with it.
// Returns only when the helper could not be started, having said so on
// errors ("PROGRAM: the PDF writer PATH could not be started: REASON"),
// with the status to end with: 1.
int become_helper_program(const char* program, const char* what, const std::string& name,
                          const std::vector<std::string>& args, std::FILE* errors);
