// The small interface between the kit and what shows its screen: the
// terminal (ncursesw) or the test backend.
#pragma once

#include <cstdint>

constexpr int WN_ROWS = 25;
constexpr int WN_COLS = 80;

// One cell of the text screen: a code page 437 character and an attribute
// byte (high nibble background, low nibble foreground).
struct wn_cell {
    unsigned char ch = ' ';
    unsigned char attr = 0x07;
    bool operator==(const wn_cell&) const = default;
};

struct wn_frame {
    wn_cell cells[WN_ROWS][WN_COLS];
    int cursor_row = 0;
    int cursor_col = 0;
    bool cursor_visible = false;
};

// A key, a mouse click, or a typed character the screen's code page does
// not hold (which the kit refuses with the bell, unless a field makes one
// letter of it with the letter before it). Clicks carry screen row and
// column (0-based).
struct wn_event {
    enum kind_t { key, click, refused } kind = key;
    int code = 0;  // PC key code for a key; a refused character's Unicode value, or 0
    int row = 0;
    int col = 0;
    bool pasted = false;  // a key inside a bracketed paste: text, not a choice
};

class wn_backend {
public:
    virtual ~wn_backend() = default;
    // Shows the screen as it now stands.
    virtual void show(const wn_frame& frame) = 0;
    // Waits for the next key or click.
    virtual wn_event wait_event() = 0;
    // The one-second pause of the title screen, and any other pause.
    virtual void pause(int milliseconds) = 0;
    // Whether a mouse can be used.
    virtual bool mouse_available() = 0;
    // Rings the terminal's bell.
    virtual void bell() {}
    // Drops the keys and clicks typed so far that the program has not
    // taken, so that the next wait takes only one pressed after it.
    virtual void discard_input() {}
    // Hands the terminal to a child program, and takes it back afterwards.
    virtual void suspend() {}
    virtual void resume() {}
};
