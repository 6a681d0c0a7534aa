// The key decoder on every input its fuzzer keeps: the seeds and the
// inputs that once broke something.
#include "tests/support/regress_inputs.h"

TEST(ScreenRegress, KeyDecoderInputs) { check_regress_inputs("keys", fuzz_key_decoder); }
