// Placeholder until this function is built.
#include "manager/state.h"

void apply_menu_hotkey_attr() {}
int run_main_menu() { return 99; }
void dispatch_menu_choice(int) {}
