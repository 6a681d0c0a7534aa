// The CSV import on every input its fuzzer keeps: the seeds and the inputs
// that once broke something.
#include "tests/support/regress_inputs.h"

TEST(ExchangeRegress, CsvImportInputs) { check_regress_inputs("csv", fuzz_csv_import); }
