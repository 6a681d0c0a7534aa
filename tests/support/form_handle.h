// A kit form owned by a test: freed with wn_frmfree when the test ends.
#pragma once

#include <memory>

#include "screen/kit.h"

struct form_deleter {
    void operator()(wn_form* f) const { wn_frmfree(f); }
};
using form_ptr = std::unique_ptr<wn_form, form_deleter>;
