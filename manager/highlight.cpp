// Placeholder until this function is built.
#include "manager/state.h"

void clear_highlights() {}
void highlight_dept() {}
