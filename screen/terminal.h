// The terminal backend on ncursesw.
#pragma once

#include "screen/backend.h"

// Starts the terminal backend and installs it in the kit: code page 437 as
// Unicode, colours (or a monochrome mapping), a short Escape delay, the
// mouse, and the terminal restored on exit and on SIGINT, SIGTERM and
// SIGHUP. Returns false when there is no usable terminal.
bool wn_start_terminal();
// Restores the terminal and detaches the backend. Safe to call twice.
void wn_stop_terminal();
