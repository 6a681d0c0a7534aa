// The programs' version, and what --version says with it.
#pragma once

#include <string>

// What `PROGRAM --version` writes: its name and version, then the
// copyright and licence lines, as GNU programs give them.
std::string version_text(const char* program);
