/*
 * Joins the caller's program name to a version fixed at compile time and constant licence text.
 */
#include "common/version.h"

#ifndef RINGWELL_VERSION
#define RINGWELL_VERSION "unknown"
#endif

std::string version_text(const char* program) {
    // The std::string must come first, since two char pointers cannot be added.
    return std::string(program) + " " + RINGWELL_VERSION +
           "\n"
           "Copyright (C) 2026 The Ringwell developers.\n"
           "License MIT: <https://opensource.org/licenses/MIT>.\n"
           "This is free software: you are free to change and redistribute it.\n"
           "There is NO WARRANTY, to the extent permitted by law.\n";
}
