// The employee file's and the settings file's readers on every input their
// fuzzers keep: the seeds and the inputs that once broke something.
#include "tests/support/regress_inputs.h"

TEST(common_regress, EmployeeFileInputs) { check_regress_inputs("record", fuzz_record_file); }

TEST(common_regress, SettingsFileInputs) { check_regress_inputs("settings", fuzz_settings_file); }
