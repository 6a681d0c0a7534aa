// PC-style key codes: the character in the low byte, the scan code in the
// high byte. A plain character key gives its character with scan code 0
// where no better one is known.
#pragma once

constexpr int WN_KEY_ENTER = 0x1C0D;
constexpr int WN_KEY_ESC = 0x011B;
constexpr int WN_KEY_TAB = 0x0F09;
constexpr int WN_KEY_SHIFT_TAB = 0x0F00;
constexpr int WN_KEY_BACKSPACE = 0x0E08;
constexpr int WN_KEY_F1 = 0x3B00;
constexpr int WN_KEY_UP = 0x4800;
constexpr int WN_KEY_DOWN = 0x5000;
constexpr int WN_KEY_LEFT = 0x4B00;
constexpr int WN_KEY_RIGHT = 0x4D00;
constexpr int WN_KEY_HOME = 0x4700;
constexpr int WN_KEY_END = 0x4F00;
constexpr int WN_KEY_INSERT = 0x5200;
constexpr int WN_KEY_DELETE = 0x5300;
constexpr int WN_KEY_PAGE_UP = 0x4900;
constexpr int WN_KEY_PAGE_DOWN = 0x5100;
constexpr int WN_KEY_F11 = 0x8500;
constexpr int WN_KEY_F12 = 0x8600;

// F1 to F10: scan codes 0x3B to 0x44; F11 and F12 stand apart.
constexpr int wn_key_function(int n) {
    return n == 11 ? WN_KEY_F11 : n == 12 ? WN_KEY_F12 : ((WN_KEY_F1 >> 8) + n - 1) << 8;
}

// The character part of a key code (0 for function and cursor keys).
constexpr int wn_key_char(int key) { return key & 0xFF; }
