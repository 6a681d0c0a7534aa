// The libFuzzer entry point of one fuzzer: RINGWELL_FUZZ_TARGET names the
// target function (fuzz/check.h). A broken rule becomes an abort, which
// libFuzzer reports as a crash and keeps the input of.
#include <cstdio>
#include <cstdlib>

#include "fuzz/check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        RINGWELL_FUZZ_TARGET(data, size);
    } catch (const check_failure& failure) {
        std::fprintf(stderr, "==ringwell-fuzz== check failed: %s\n", failure.what());
        std::abort();
    }
    return 0;
}
