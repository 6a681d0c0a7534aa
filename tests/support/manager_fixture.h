// A fixture for in-process manager tests: a fresh working directory, the
// kit on the test backend with a cleared screen, the manager's state as at
// load, and main_window open as start-up opens it.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "manager/state.h"
#include "screen/test_backend.h"
#include "tests/support/test_dir.h"

class manager_test : public ::testing::Test {
protected:
    void SetUp() override {
        wn_set_backend(&keys);
        wn_clear_screen();
        reset_manager_state();
        std::snprintf(mgr.emp_path, sizeof mgr.emp_path, "%s", "emplist.dat");
        open_main_window();
    }
    void TearDown() override {
        wn_clear_screen();
        reset_manager_state();
        wn_set_backend(nullptr);
    }

    // The screen row as text (code page 437 bytes).
    static std::string row(int r) { return wn_screen_row(r); }
    // The text at a screen position, n cells long.
    static std::string at(int r, int c, int n) { return wn_screen_row(r).substr(c, n); }
    static int attr(int r, int c) { return wn_screen_attr(r, c); }

    temp_work_dir dir;
    wn_test_backend keys;
};
