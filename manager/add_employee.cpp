// Placeholder until this function is built.
#include "manager/state.h"

void add_employees() {}
void clear_record() {}
void save_new_entry() {}
