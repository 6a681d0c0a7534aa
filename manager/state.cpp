#include "manager/state.h"

#include <cctype>
#include <cstring>

manager_state mgr;

void reset_manager_state() {
    mgr = manager_state{};
    reset_menu_tables();
}

void end_manager(int status) { throw manager_exit{status}; }

wn_window* must_create(int style, int row, int col, int width, int height, int attr,
                       int frame_attr, int divider_row) {
    wn_window* w = wn_create(style, row, col, width, height, attr, frame_attr, divider_row, 0);
    if (!w) end_manager(0);
    return w;
}

void main_window_message(const char* text) {
    wn_puts(mgr.main_window, 12, 30, text);
    wn_getkey();
    wn_clr(mgr.main_window);
}

int upper_key_char(int key) { return std::toupper(wn_key_char(key)); }

namespace {

char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

bool answer_starts_blank(const char* answer) {
    return answer[0] == '\0' || answer[0] == ' ' || answer[0] == '_';
}

void upper_first_letter(char* text) { text[0] = ascii_upper(text[0]); }

bool same_ignoring_case(const std::string& a, const char* b) {
    const std::size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (std::size_t i = 0; i < n; ++i)
        if (ascii_upper(a[i]) != ascii_upper(b[i])) return false;
    return true;
}

void open_main_window() {
    mgr.main_window = must_create(WN_STYLE_NOFRAME, 0, 0, 80, 25, 0x31, 0x31);
}
