// Placeholder until this function is built.
#include "manager/state.h"

std::int16_t edit_entry_form() { return -2; }
