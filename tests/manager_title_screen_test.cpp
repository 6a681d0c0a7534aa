// The title screen: its texts and keypad, the four keys lit one after
// another during the pauses, and the one key that ends it.
#include <string>
#include <vector>

#include "tests/support/manager_fixture.h"

namespace {

// Keeps, besides, each pause's length and how many pauses came before each
// key wait.
struct title_backend : recording_backend {
    std::vector<int> pause_lengths;
    std::vector<std::size_t> pauses_before_wait;
    void pause(int ms) override {
        pause_lengths.push_back(ms);
        recording_backend::pause(ms);
    }
    wn_event wait_event() override {
        pauses_before_wait.push_back(pauses.size());
        return recording_backend::wait_event();
    }
};

// The title screen as it stands with no key lit: every cell.
wn_frame expected_title() {
    wn_frame f = blank_screen(0x17);
    auto put = [&](int r, int c, const std::string& text) {
        for (std::size_t i = 0; i < text.size(); ++i) f.cells[r][c + i].ch = static_cast<unsigned char>(text[i]);
    };
    put(5, 25, "TAVISTEL");
    put(6, 25, "      PRESENTS");
    put(21, 25, "RINGWELL");
    const char* labels[4] = {"123", "456", "789", "*0#"};
    for (int k = 0; k < 4; ++k) {
        std::string top, middle, bottom;
        for (int b = 0; b < 3; ++b) {
            const std::string gap = b < 2 ? "  " : "";
            top += "\xDA\xC4\xBF" + gap;
            middle += std::string("\xB3") + labels[k][b] + "\xB3" + gap;
            bottom += "\xC0\xC4\xD9" + gap;
        }
        put(8 + 3 * k, 29, top);
        put(9 + 3 * k, 29, middle);
        put(10 + 3 * k, 29, bottom);
    }
    return f;
}

class TitleScreen : public manager_test_on<title_backend> {
protected:
    void SetUp() override {
        manager_test_on::SetUp();
        // The title comes on the cleared screen, before main_window.
        wn_clear_screen();
        mgr.main_window = nullptr;
    }
};

TEST_F(TitleScreen, EveryCellOfTheWaitingScreen) {
    script.key('x');
    title_screen();
    ASSERT_EQ(script.waits.size(), 1u);
    EXPECT_TRUE(same_cells(script.waits[0], expected_title()));
}

TEST_F(TitleScreen, FourKeysLightOneAfterAnotherForASecondEach) {
    struct lit {
        int row, col;
        char label;
    };
    const lit order[4] = {{17, 34, '0'}, {14, 39, '9'}, {8, 34, '2'}, {11, 29, '4'}};
    script.key('x');
    title_screen();
    EXPECT_EQ(script.paused_ms(), 4000);
    ASSERT_EQ(script.pauses.size(), 4u);
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(order[k].label);
        EXPECT_EQ(script.pause_lengths[k], 1000);
        // The screen at this pause: the title with just this key as a
        // double-line box in 0x1E.
        wn_frame want = expected_title();
        const int r = order[k].row, c = order[k].col;
        const unsigned char box[3][3] = {
            {0xC9, 0xCD, 0xBB}, {0xBA, static_cast<unsigned char>(order[k].label), 0xBA}, {0xC8, 0xCD, 0xBC}};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) want.cells[r + i][c + j] = {box[i][j], 0x1E};
        EXPECT_TRUE(same_cells(script.pauses[k], want));
    }
}

TEST_F(TitleScreen, AKeyTypedEarlyWaitsUntilTheFourthKeyHasGoneOut) {
    script.keys({'a', 'b'});
    title_screen();
    ASSERT_EQ(script.pauses_before_wait.size(), 1u);
    EXPECT_EQ(script.pauses_before_wait[0], 4u);
    EXPECT_EQ(script.pending(), 1u);  // one key ends the screen, the next stays
}

TEST_F(TitleScreen, ClosingLeavesTheScreenAsItWas) {
    script.key(WN_KEY_ESC);
    title_screen();
    EXPECT_TRUE(same_cells(wn_screen(), blank_screen()));
}

TEST_F(TitleScreen, LightKeyAloneRestoresTheBox) {
    wn_window* w = wn_create(WN_STYLE_NOFRAME, 0, 0, 80, 25, 0x17, 0x17);
    ASSERT_NE(w, nullptr);
    wn_puts(w, 17, 34, "\xDA\xC4\xBF");
    const wn_frame before = wn_screen();
    light_key(17, 34, "0");
    ASSERT_EQ(script.pauses.size(), 1u);
    // Lit: a framed key in yellow on blue over the box.
    EXPECT_TRUE(shows(script.pauses[0], 17, 34, R"(
        |╔═╗|
        |║0║|
        |╚═╝|
    )"));
    EXPECT_TRUE(coloured(script.pauses[0], 17, 34, R"(
        |YYY|
        |YYY|
        |YYY|
    )"));
    EXPECT_TRUE(same_cells(wn_screen(), before));
    wn_close(w);
}

}  // namespace
