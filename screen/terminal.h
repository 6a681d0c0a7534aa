// The terminal backend on ncursesw.
#pragma once

#include "screen/backend.h"

// Starts the terminal backend and installs it in the kit: code page 437 as
// Unicode, colours (or a monochrome mapping), keys decoded with a short
// Escape delay, the mouse, resizes shown at once, and the terminal restored
// on exit and on SIGINT, SIGTERM, SIGHUP and SIGQUIT. The program's name
// (as "Ringwell") heads the message a too small terminal shows. Returns
// false when there is no usable terminal: standard input or output is no
// terminal, the terminal type is unknown, or it cannot place the cursor.
bool wn_start_terminal(const char* program_name);
// Why the last wn_start_terminal returned false, for the user: "standard
// input and output must be a terminal", "TERM is not set", "TERM 'x' is
// not a terminal type this system knows", "TERM 'dumb' cannot place the
// cursor" or "the terminal could not be set up".
const char* wn_terminal_refusal();
// Restores the terminal and detaches the backend. Safe to call twice.
void wn_stop_terminal();
