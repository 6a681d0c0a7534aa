// The employee file's and the settings file's readers on every input their
// fuzzers keep: the seeds and the inputs that once broke something.
#include "tests/support/regress_inputs.h"

TEST(CommonRegress, EmployeeFileInputs) { check_regress_inputs("record", fuzz_record_file); }

TEST(CommonRegress, SettingsFileInputs) { check_regress_inputs("settings", fuzz_settings_file); }
