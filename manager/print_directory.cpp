// Placeholder until this function is built.
#include "manager/state.h"

void print_directory() {}
void print_group() {}
