// Placeholder until this function is built.
#include "manager/state.h"

void delete_marked() {}
