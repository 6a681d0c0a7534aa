// Placeholder until this function is built.
#include "manager/state.h"

void ascii_import() {}
