// The printer's whole pipeline on every input its fuzzer keeps: the seeds
// and the inputs that once broke something.
#include "tests/support/regress_inputs.h"

TEST(PrinterRegress, ReportInputs) { check_regress_inputs("report", fuzz_report); }
