// A test backend that keeps every screen the program waited on.
#pragma once

#include <functional>
#include <vector>

#include "screen/test_backend.h"

// Keeps the screen as it was shown at every key wait and at every pause (the
// kit shows the screen before either), and calls on_wait, when set, at each
// key wait before the next scripted event is taken.
class recording_backend : public wn_test_backend {
public:
    std::vector<wn_frame> waits;
    std::vector<wn_frame> pauses;
    std::function<void()> on_wait;

    wn_event wait_event() override {
        waits.push_back(last_frame());
        if (on_wait) on_wait();
        return wn_test_backend::wait_event();
    }
    void pause(int ms) override {
        pauses.push_back(last_frame());
        wn_test_backend::pause(ms);
    }
};
