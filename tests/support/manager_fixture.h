// A fixture for in-process manager tests: a fresh working directory, the
// kit on a recording test backend with a cleared screen, the manager's state
// as at load, and main_window open as start-up opens it. Also the keys,
// sizes and record bytes the tests of every function share.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "manager/state.h"
#include "screen/test_backend.h"
#include "tests/support/record_bytes.h"
#include "tests/support/recording_backend.h"
#include "tests/support/screen_frames.h"
#include "tests/support/screen_picture.h"
#include "tests/support/test_dir.h"

inline constexpr int ENTER = WN_KEY_ENTER;
inline constexpr int ESC = WN_KEY_ESC;

// Screen row 12 as it stands with a message of the manager's own on
// main_window: the text from column 30, blanks elsewhere.
inline std::string message_row(const std::string& text) {
    return std::string(30, ' ') + text + std::string(50 - text.size(), ' ');
}

// Whether the frame shows that message: row 12 as message_row gives it, the
// whole row in main_window's attribute.
inline ::testing::AssertionResult shows_message(const wn_frame& f, const std::string& text) {
    const ::testing::AssertionResult picture = shows(f, 12, 0, "|" + cp437_to_utf8(message_row(text)) + "|");
    if (!picture) return picture;
    return coloured(f, 12, 0, "|" + std::string(WN_COLS, 'C') + "|");
}

// Edit Employee and Mark/Unmark as the main menu runs them: the look-up
// with its mode flag set for the while.
inline void run_edit() {
    mgr.edit_mode = 1;
    find_and_change();
    mgr.edit_mode = 0;
}
inline void run_mark() {
    mgr.mark_mode = 1;
    find_and_change();
    mgr.mark_mode = 0;
}

// Whether the frame shows, on row 12, the message of a manager that waits
// for another one: centred on main_window.
inline ::testing::AssertionResult shows_lock_waiting(const wn_frame& f) {
    return shows(f, 12, 0, R"(
        |             Another manager is changing the directory; waiting...              |
    )");
}

// The fixture on a backend of the test's own kind, a recording_backend or
// one made from it, scripted through `script`.
template <class Backend>
class manager_test_on : public ::testing::Test {
protected:
    void SetUp() override {
        wn_set_backend(&script);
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

    // The first screen the program waited on that shows the picture from
    // row top, column left; nullptr when none did.
    const wn_frame* wait_showing(int top, int left, std::string_view picture) const {
        for (const wn_frame& f : script.waits)
            if (shows(f, top, left, picture)) return &f;
        return nullptr;
    }

    // The data file's bytes.
    static std::string file() { return read_file_bytes("emplist.dat"); }
    // Whether main_window stands alone and blank: every window over it
    // closed, every cell a blank in its attribute.
    static ::testing::AssertionResult main_window_blank() {
        return same_cells(wn_screen(), blank_screen(manager_attributes{}.main_window_attr));
    }

    temp_work_dir dir;
    Backend script;
};

using manager_test = manager_test_on<recording_backend>;
