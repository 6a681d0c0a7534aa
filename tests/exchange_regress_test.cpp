// The CSV import and the LDAP entries on every input their fuzzers keep:
// the seeds and the inputs that once broke something.
#include "tests/support/regress_inputs.h"

TEST(ExchangeRegress, CsvImportInputs) { check_regress_inputs("csv", fuzz_csv_import); }
TEST(ExchangeRegress, LdifEntriesInputs) { check_regress_inputs("ldif", fuzz_ldif_entries); }
