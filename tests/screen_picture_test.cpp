// The pictures screen tests compare frames with: what they match, and what a
// failed comparison says.
#include <string>

#include "tests/support/screen_picture.h"

namespace {

// A frame with a small framed box at row 2, column 3, in 0x70 with a 0x1F
// interior, and "Ab" in the box.
wn_frame boxed_frame() {
    wn_frame f{};
    const unsigned char rows[3][4] = {{0xC9, 0xCD, 0xCD, 0xBB}, {0xBA, 'A', 'b', 0xBA}, {0xC8, 0xCD, 0xCD, 0xBC}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            f.cells[2 + r][3 + c] = {rows[r][c], static_cast<unsigned char>(r == 1 && c > 0 && c < 3 ? 0x1F : 0x70)};
    return f;
}

TEST(ScreenPicture, MatchesTheCellsUnderTheDrawnLines) {
    const wn_frame f = boxed_frame();
    EXPECT_TRUE(shows(f, 2, 3, R"(
        |╔══╗|
        |║Ab║|
        |╚══╝|
    )"));
    EXPECT_TRUE(shows(f, 1, 2, "|      |"));  // blanks count as cells too
    EXPECT_TRUE(coloured(f, 2, 3, R"(
        |BBBB|
        |BWWB|
        |BBBB|
    )"));
    EXPECT_TRUE(coloured(f, 3, 2, "|DB..B|"));  // '.' leaves a cell unchecked
}

struct failing_case {
    const char* name;
    bool map;  // an attribute map rather than a picture
    int top, left;
    const char* drawn;
    const char* message;  // a part of the failure message
};

TEST(ScreenPicture, FailuresSayWhereAndShowBothSides) {
    const failing_case cases[] = {
        {"char", false, 2, 3, "|╔══╗|\n|║AB║|", "differs at line 2, column 3 (screen row 3, column 5)"},
        {"both shown", false, 3, 3, "|║AB║|", "shown:\n    |║Ab║|\n  expected:\n    |║AB║|"},
        {"attr", true, 3, 3, "|BWBB|", "differs at line 1, column 3 (screen row 3, column 5)"},
        {"legend", true, 3, 3, "|BWBB|", "W 0x1F window interior"},
        {"unknown attr", true, 0, 0, "|B|", "shown:\n    |D|"},
        {"no margin", false, 2, 3, "|╔══╗|\n ║Ab║", "line 2 of the expected picture is not written between two '|'"},
        {"past the edge", false, 24, 78, "|   |", "reaches past the screen"},
        {"empty", false, 0, 0, "\n   \n", "is empty"},
    };
    const wn_frame f = boxed_frame();
    for (const failing_case& c : cases) {
        SCOPED_TRACE(c.name);
        const ::testing::AssertionResult r =
            c.map ? coloured(f, c.top, c.left, c.drawn) : shows(f, c.top, c.left, c.drawn);
        ASSERT_FALSE(r);
        EXPECT_NE(std::string(r.message()).find(c.message), std::string::npos) << r.message();
    }
}

TEST(ScreenPicture, ZeroByteIsNoBlank) {
    wn_frame f{};
    f.cells[0][0].ch = 0;
    EXPECT_FALSE(shows(f, 0, 0, "| |"));
    EXPECT_TRUE(shows(f, 0, 0, "|\u2400|"));
}

TEST(ScreenPicture, DrawsARectangleForANewTest) {
    EXPECT_EQ(picture_of(boxed_frame(), 2, 3, 2, 4), "\n    |╔══╗|\n    |║Ab║|");
    EXPECT_EQ(attr_map_of(boxed_frame(), 3, 2, 1, 4), "\n    |DBWW|");
}

}  // namespace
