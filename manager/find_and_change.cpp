// Placeholder until this function is built.
#include "manager/state.h"

void ask_employee_name() {}
void find_and_change() {}
bool save_changes() { return false; }
void show_marking_window() {}
