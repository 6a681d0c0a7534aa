/*
 * Words a failure by its errno, falling back on reason when that is 0.
 */
#include "common/failure.h"

#include <cstring>

std::string failure::why() const { return error != 0 ? std::string(std::strerror(error)) : reason; }

failure failure_of(failed step, std::string file, int err) { return {step, std::move(file), err, {}}; }
