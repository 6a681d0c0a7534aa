// Placeholder until this function is built.
#include "manager/state.h"

int ringwell_main(int, char**) { return 0; }
