// Import ASCII File on every input its fuzzer keeps: the seeds and the
// inputs that once broke something.
#include "tests/support/regress_inputs.h"

TEST(ManagerRegress, ImportInputs) { check_regress_inputs("import", fuzz_import_columns); }
