// Placeholder until this function is built.
#include "manager/state.h"

void title_screen() {}
void light_key(int, int, const char*) {}
