// The test backend: scripted events come out in order and run out with an
// exception; shows and pauses are counted, and nothing sleeps.
#include <gtest/gtest.h>

#include <vector>

#include "screen/keys.h"
#include "screen/test_backend.h"

namespace {

TEST(TestBackend, ScriptsKeysTextAndClicksInOrder) {
    wn_test_backend b;
    b.key(WN_KEY_ENTER).keys({'a', WN_KEY_F1}).text("x\n\xE9").click(3, 4);
    EXPECT_EQ(b.pending(), 7u);
    const std::vector<int> codes = {WN_KEY_ENTER, 'a', WN_KEY_F1, 'x', '\n', 0xE9};
    for (int code : codes) {
        const wn_event e = b.wait_event();
        EXPECT_EQ(e.kind, wn_event::key);
        EXPECT_EQ(e.code, code);
    }
    const wn_event click = b.wait_event();
    EXPECT_EQ(click.kind, wn_event::click);
    EXPECT_EQ(click.row, 3);
    EXPECT_EQ(click.col, 4);
    EXPECT_EQ(b.pending(), 0u);
    EXPECT_THROW(b.wait_event(), wn_script_exhausted);
}

// Raw terminal bytes go through the terminal's key decoder: a keypad
// digit, a refused character, an ignored sequence, a click, a lone Escape.
TEST(TestBackend, ScriptsRawTerminalBytesAsTheTerminalWouldReadThem) {
    wn_test_backend b;
    b.bytes("\eOq\u20AC\e[1;5A\e[<0;5;3M\e");
    const wn_event digit = b.wait_event();
    EXPECT_EQ(digit.code, '1');
    EXPECT_EQ(b.wait_event().kind, wn_event::refused);
    const wn_event click = b.wait_event();
    EXPECT_EQ(click.kind, wn_event::click);
    EXPECT_EQ(click.row, 2);
    EXPECT_EQ(click.col, 4);
    EXPECT_EQ(b.wait_event().code, WN_KEY_ESC);
    EXPECT_EQ(b.pending(), 0u);
}

TEST(TestBackend, CountsShowsAndPausesWithoutSleeping) {
    wn_test_backend b;
    wn_frame f{};
    f.cells[1][2].ch = 'q';
    f.cursor_visible = true;
    b.show(f);
    b.pause(1000);
    b.pause(1000);
    EXPECT_EQ(b.shows(), 1);
    EXPECT_EQ(b.paused_ms(), 2000);
    EXPECT_EQ(b.last_frame().cells[1][2].ch, 'q');
    EXPECT_TRUE(b.last_frame().cursor_visible);
}

}  // namespace
