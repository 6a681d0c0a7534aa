// Placeholder until this function is built.
#include "manager/state.h"

void setup_system() {}
std::int16_t ask_value(const char*, int) { return 0; }
char ask_pad_char(const char*, int) { return ' '; }
void set_hotkey_attr_from_display() {}
