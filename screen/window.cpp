// The windows of the kit.
//
// Every window keeps its own cells, frame and interior, and the screen is
// composed from the base layer (the cleared screen) and the open windows in
// the order they were opened, the newest on top. Closing or moving a window
// therefore gives back exactly what lay under it, whatever was opened since.
//
// Visual conventions:
// - Styles 0 and 500 draw the double-line frame ╔═╗║╚╝ in the frame
//   attribute around the interior; style 1000 has no frame, and its
//   interior's corner stands at the window's row and column.
// - Style 500 adds a black shadow: the frame's outline shifted one row down
//   and two columns right, that is the strip under the bottom frame row
//   (moved two columns right) and the two columns right of the frame (moved
//   one row down). Those cells keep the character that lies there and take
//   attribute 0x08 (dark grey on black). Shadow cells off the screen are
//   dropped; the frame itself must fit on the screen.
// - A divider row n > 0 draws ═ across interior row n-1 in the frame
//   attribute, joined to the side frame by ╠ and ╣. Clearing the window
//   draws it again.
// - Title places: 1 top left, 2 top right, 3 top centre, 4 bottom left,
//   5 bottom right, 6 bottom centre; any other place is top centre. A title
//   longer than the frame row's inner part is cut. A new title on a frame
//   row first redraws that row, so it replaces the earlier one. Windows
//   without a frame take no titles.
// - Centred text starts (width - length + 1) / 2 cells into the interior
//   (never before its first cell); on a frame row one cell further.
// - The bottom-row message: all 80 cells blank in 0x70, the text centred at
//   column (80 - length + 1) / 2, over everything until a key is read.
#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

#include "screen/kit.h"
#include "screen/kit_internal.h"
#include "screen/kit_state.h"

namespace {

constexpr unsigned char top_left = 0xC9;
constexpr unsigned char top_right = 0xBB;
constexpr unsigned char bottom_left = 0xC8;
constexpr unsigned char bottom_right = 0xBC;
constexpr unsigned char horizontal = 0xCD;
constexpr unsigned char vertical = 0xBA;
constexpr unsigned char join_left = 0xCC;
constexpr unsigned char join_right = 0xB9;
constexpr unsigned char shadow_attr = 0x08;
constexpr unsigned char status_attr = 0x70;
constexpr int status_row = WN_ROWS - 1;

wn_cell make_cell(unsigned char ch, int attr) {
    wn_cell c;
    c.ch = ch;
    c.attr = static_cast<unsigned char>(attr);
    return c;
}

bool on_screen(int row, int col) { return row >= 0 && row < WN_ROWS && col >= 0 && col < WN_COLS; }

// Whether the frame (or a frameless interior) lies wholly on the screen at
// (row, col). Counted in long long so that no position or size overflows.
bool fits(const wn_window& w, int row, int col) {
    const long long b = w.border();
    return row >= 0 && col >= 0 && row + (w.height + 2 * b) <= WN_ROWS && col + (w.width + 2 * b) <= WN_COLS;
}

// A column kept within reach of the interior, so that moving on from it
// never overflows: anything beyond the right edge writes nothing anyway.
int clamp_col(long long col, int width) {
    if (col > width) return width;
    if (col < INT_MIN / 2) return INT_MIN / 2;
    return static_cast<int>(col);
}

void changed() { wn_kit().dirty = true; }

// Draws a line of ═ across a framed window's row r, from frame side to
// frame side, with the given end pieces.
void draw_rule(wn_window& w, int r, unsigned char left, unsigned char right) {
    const int last_col = w.outer_width() - 1;
    w.cell(r, 0) = make_cell(left, w.frame_attr);
    for (int c = 1; c < last_col; ++c) w.cell(r, c) = make_cell(horizontal, w.frame_attr);
    w.cell(r, last_col) = make_cell(right, w.frame_attr);
}

// Draws one frame row (0: top, last: bottom) afresh, without titles.
void draw_frame_row(wn_window& w, int r) {
    if (r == 0)
        draw_rule(w, r, top_left, top_right);
    else
        draw_rule(w, r, bottom_left, bottom_right);
}

void draw_divider(wn_window& w) {
    if (!w.framed || w.divider <= 0 || w.divider > w.height) return;
    draw_rule(w, w.divider, join_left, join_right);  // frame row n is interior row n-1
}

// Blanks interior row r in the window's attribute.
void blank_row(wn_window& w, int r) {
    const int b = w.border();
    for (int c = 0; c < w.width; ++c) w.cell(r + b, c + b) = make_cell(' ', w.attr);
}

void blank_interior(wn_window& w) {
    for (int r = 0; r < w.height; ++r) blank_row(w, r);
}

void draw_window(wn_window& w) {
    w.cells.assign(static_cast<std::size_t>(w.outer_width() * w.outer_height()), make_cell(' ', w.attr));
    if (w.framed) {
        draw_frame_row(w, 0);
        draw_frame_row(w, w.outer_height() - 1);
        for (int r = 1; r <= w.height; ++r) {
            w.cell(r, 0) = make_cell(vertical, w.frame_attr);
            w.cell(r, w.width + 1) = make_cell(vertical, w.frame_attr);
        }
    }
    draw_divider(w);
}

// Writes text into the interior, cut at its edges; returns the column just
// after the text.
int put_text(wn_window& w, int row, int col, const char* text, int attr) {
    if (text == nullptr) return clamp_col(col, w.width);
    const long long n = static_cast<long long>(std::strlen(text));
    const long long first = std::max(0LL, -static_cast<long long>(col));
    const long long last = std::min(n, static_cast<long long>(w.width) - col);
    for (long long i = first; i < last; ++i) wn_putc_at(&w, row, col + i, static_cast<unsigned char>(text[i]), attr);
    return clamp_col(col + n, w.width);
}

// Scrolls the interior up one row; the new bottom row is blank.
void scroll_up(wn_window& w) {
    const int b = w.border();
    for (int r = 0; r + 1 < w.height; ++r)
        for (int c = 0; c < w.width; ++c) w.cell(r + b, c + b) = w.cell(r + 1 + b, c + b);
    blank_row(w, w.height - 1);
    changed();
}

int centre_col(int room, int len) { return std::max(0, (room - len + 1) / 2); }

void put_title(wn_window* w, const char* text, int attr, int place) {
    if (!wn_is_open(w) || text == nullptr || !w->framed) return;
    const bool bottom = place == WN_TITLE_BOTTOM_LEFT || place == WN_TITLE_BOTTOM_RIGHT || place == WN_TITLE_BOTTOM;
    const int r = bottom ? w->outer_height() - 1 : 0;
    draw_frame_row(*w, r);
    const int len = std::min(static_cast<int>(std::strlen(text)), w->width);
    int start = 1 + centre_col(w->width, len);
    if (place == WN_TITLE_TOP_LEFT || place == WN_TITLE_BOTTOM_LEFT) start = 1;
    if (place == WN_TITLE_TOP_RIGHT || place == WN_TITLE_BOTTOM_RIGHT) start = 1 + w->width - len;
    for (int i = 0; i < len; ++i) w->cell(r, start + i) = make_cell(static_cast<unsigned char>(text[i]), attr);
    changed();
}

void compose(wn_kit_state& k) {
    wn_frame& s = k.screen;
    for (int r = 0; r < WN_ROWS; ++r)
        for (int c = 0; c < WN_COLS; ++c) s.cells[r][c] = k.base[r][c];
    for (const wn_window* w : k.windows) {
        const int oh = w->outer_height();
        const int ow = w->outer_width();
        if (w->shadowed) {
            auto shade = [&s](int r, int c) {
                if (on_screen(r, c)) s.cells[r][c].attr = shadow_attr;
            };
            for (int c = w->col + 2; c < w->col + ow + 2; ++c) shade(w->row + oh, c);
            for (int r = w->row + 1; r < w->row + oh; ++r) {
                shade(r, w->col + ow);
                shade(r, w->col + ow + 1);
            }
        }
        for (int r = 0; r < oh; ++r)
            for (int c = 0; c < ow; ++c)
                if (on_screen(w->row + r, w->col + c)) s.cells[w->row + r][w->col + c] = w->cell(r, c);
    }
    if (k.status_shown)
        for (int c = 0; c < WN_COLS; ++c) s.cells[status_row][c] = k.status_cells[c];
    s.cursor_visible = false;
    s.cursor_row = 0;
    s.cursor_col = 0;
    if (k.cursor_visible && wn_is_open(k.cursor_window)) {
        const long long r = static_cast<long long>(wn_interior_row(k.cursor_window)) + k.cursor_row;
        const long long c = static_cast<long long>(wn_interior_col(k.cursor_window)) + k.cursor_col;
        if (r >= 0 && r < WN_ROWS && c >= 0 && c < WN_COLS) {
            s.cursor_visible = true;
            s.cursor_row = static_cast<int>(r);
            s.cursor_col = static_cast<int>(c);
        }
    }
    k.dirty = false;
}

}  // namespace

// ---------------------------------------------------------------------------
// The state

wn_kit_state& wn_kit() {
    static wn_kit_state state;
    return state;
}

bool wn_is_open(const wn_window* w) {
    if (w == nullptr) return false;
    const auto& ws = wn_kit().windows;
    return std::find(ws.begin(), ws.end(), w) != ws.end();
}

// ---------------------------------------------------------------------------
// Setting up

void wn_set_backend(wn_backend* backend) { wn_kit().backend = backend; }

wn_backend* wn_get_backend() { return wn_kit().backend; }

void wn_clear_screen() {
    wn_kit_state& k = wn_kit();
    for (wn_window* w : k.windows) delete w;
    k.windows.clear();
    for (auto& row : k.base)
        for (auto& cell : row) cell = make_cell(' ', 0x07);
    k.cursor_visible = false;
    k.cursor_window = nullptr;
    k.cursor_row = 0;
    k.cursor_col = 0;
    k.status_shown = false;
    k.dirty = true;
}

const wn_frame& wn_screen() {
    wn_kit_state& k = wn_kit();
    if (k.dirty) compose(k);
    return k.screen;
}

int wn_screen_char(int row, int col) {
    if (!on_screen(row, col)) return -1;
    return wn_screen().cells[row][col].ch;
}

int wn_screen_attr(int row, int col) {
    if (!on_screen(row, col)) return -1;
    return wn_screen().cells[row][col].attr;
}

std::string wn_screen_row(int row) {
    if (row < 0 || row >= WN_ROWS) return {};
    const wn_frame& s = wn_screen();
    std::string text(WN_COLS, ' ');
    for (int c = 0; c < WN_COLS; ++c) text[static_cast<std::size_t>(c)] = static_cast<char>(s.cells[row][c].ch);
    return text;
}

void wn_refresh() {
    wn_backend* b = wn_kit().backend;
    if (b != nullptr) b->show(wn_screen());
}

void wn_delay(int milliseconds) {
    wn_refresh();
    wn_backend* b = wn_kit().backend;
    if (b != nullptr && milliseconds > 0) b->pause(milliseconds);
}

void wn_discard_keys() {
    wn_backend* b = wn_kit().backend;
    if (b != nullptr) b->discard_input();
}

void wn_suspend() {
    wn_backend* b = wn_kit().backend;
    if (b != nullptr) b->suspend();
}

void wn_resume() {
    wn_backend* b = wn_kit().backend;
    if (b == nullptr) return;
    b->resume();
    b->show(wn_screen());
}

// ---------------------------------------------------------------------------
// Windows

wn_window* wn_create(int style, int row, int col, int width, int height, int attr, int frame_attr, int divider_row,
                     int /*reserved*/) {
    if (width <= 0 || height <= 0 || width > WN_COLS || height > WN_ROWS) return nullptr;
    auto* w = new wn_window;
    w->framed = style != WN_STYLE_NOFRAME;
    w->shadowed = style == WN_STYLE_SHADOW;
    w->row = row;
    w->col = col;
    w->width = width;
    w->height = height;
    w->attr = attr & 0xFF;
    w->frame_attr = frame_attr & 0xFF;
    w->divider = w->framed ? divider_row : 0;
    if (!fits(*w, row, col)) {
        delete w;
        return nullptr;
    }
    draw_window(*w);
    wn_kit().windows.push_back(w);
    changed();
    return w;
}

void wn_close(wn_window* w) {
    wn_kit_state& k = wn_kit();
    const auto it = std::find(k.windows.begin(), k.windows.end(), w);
    if (it == k.windows.end()) return;  // nullptr, or a handle already closed
    k.windows.erase(it);
    if (k.cursor_window == w) {
        k.cursor_window = nullptr;
        k.cursor_visible = false;
    }
    delete w;
    changed();
}

// A move that would put the frame off the screen leaves the window where it
// stands.
void wn_move(wn_window* w, int row, int col) {
    if (!wn_is_open(w) || !fits(*w, row, col)) return;
    w->row = row;
    w->col = col;
    changed();
}

void wn_clr(wn_window* w) {
    if (!wn_is_open(w)) return;
    blank_interior(*w);
    draw_divider(*w);
    w->write_row = 0;
    w->write_col = 0;
    changed();
}

void wn_puts(wn_window* w, int row, int col, const char* text) {
    if (!wn_is_open(w)) return;
    wn_putsa(w, row, col, text, w->attr);
}

void wn_putsa(wn_window* w, int row, int col, const char* text, int attr) {
    if (!wn_is_open(w)) return;
    w->write_row = row;
    w->write_col = put_text(*w, row, col, text, attr);
}

void wn_printf(wn_window* w, const char* format, ...) {
    if (!wn_is_open(w) || format == nullptr) return;
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string text;
    if (n > 0) {
        text.resize(static_cast<std::size_t>(n) + 1);
        std::vsnprintf(text.data(), text.size(), format, again);
        text.resize(static_cast<std::size_t>(n));
    }
    va_end(again);
    for (char ch : text) {
        if (ch == '\n') {
            w->write_col = 0;
            if (w->write_row >= w->height - 1) {
                scroll_up(*w);
                w->write_row = w->height - 1;
            } else {
                ++w->write_row;
            }
            continue;
        }
        wn_putc_at(w, w->write_row, w->write_col, static_cast<unsigned char>(ch), w->attr);
        w->write_col = clamp_col(static_cast<long long>(w->write_col) + 1, w->width);
    }
}

void wn_title(wn_window* w, const char* text) { wn_titlepos(w, text, WN_TITLE_TOP); }

void wn_titlepos(wn_window* w, const char* text, int place) {
    if (!wn_is_open(w)) return;
    put_title(w, text, w->frame_attr, place);
}

void wn_titleposa(wn_window* w, const char* text, int attr, int place) { put_title(w, text, attr & 0xFF, place); }

void wn_center(wn_window* w, const char* text, int row) {
    if (!wn_is_open(w)) return;
    wn_centera(w, text, w->attr, row);
}

void wn_centera(wn_window* w, const char* text, int attr, int row) {
    if (!wn_is_open(w) || text == nullptr) return;
    const int len = static_cast<int>(std::strlen(text));
    wn_putsa(w, row, centre_col(w->width, len), text, attr);
}

// ---------------------------------------------------------------------------
// Services for the kit's parts

int wn_width(const wn_window* w) { return w == nullptr ? 0 : w->width; }
int wn_height(const wn_window* w) { return w == nullptr ? 0 : w->height; }
int wn_attr(const wn_window* w) { return w == nullptr ? 0 : w->attr; }
int wn_frame_attr(const wn_window* w) { return w == nullptr ? 0 : w->frame_attr; }
int wn_interior_row(const wn_window* w) { return w == nullptr ? 0 : w->row + w->border(); }
int wn_interior_col(const wn_window* w) { return w == nullptr ? 0 : w->col + w->border(); }

void wn_putc_at(wn_window* w, long long row, long long col, unsigned char ch, int attr) {
    if (w == nullptr || row < 0 || row >= w->height || col < 0 || col >= w->width) return;
    w->cell(static_cast<int>(row) + w->border(), static_cast<int>(col) + w->border()) = make_cell(ch, attr);
    changed();
}

void wn_show_cursor(wn_window* w, int row, int col) {
    wn_kit_state& k = wn_kit();
    k.cursor_visible = w != nullptr;
    k.cursor_window = w;
    k.cursor_row = row;
    k.cursor_col = col;
    changed();
}

void wn_hide_cursor() {
    wn_kit().cursor_visible = false;
    changed();
}

int wn_status_message(const char* text) {
    wn_kit_state& k = wn_kit();
    for (auto& cell : k.status_cells) cell = make_cell(' ', status_attr);
    const int len = text == nullptr ? 0 : std::min(static_cast<int>(std::strlen(text)), WN_COLS);
    const int start = centre_col(WN_COLS, len);
    for (int i = 0; i < len; ++i) k.status_cells[start + i].ch = static_cast<unsigned char>(text[i]);
    k.status_shown = true;
    changed();
    // When waiting fails (a test script that has run out) the message stays
    // on the screen as it was last shown; clearing the screen removes it.
    const int key = wn_getkey();
    k.status_shown = false;
    changed();
    wn_refresh();
    return key;
}

// ---------------------------------------------------------------------------
// Keys, the mouse, text

namespace {

wn_backend& backend() {
    wn_backend* b = wn_kit().backend;
    if (b == nullptr) throw std::logic_error("the text-window kit has no backend");
    return *b;
}

}  // namespace

void wn_ring_bell() { backend().bell(); }

int wn_getkey_or_refused(char32_t& refused) {
    wn_backend& b = backend();
    for (;;) {
        b.show(wn_screen());
        const wn_event e = b.wait_event();
        if (e.kind == wn_event::key) return e.code;
        if (e.kind != wn_event::refused) continue;
        if (e.code > 0) {
            refused = static_cast<char32_t>(e.code);
            return 0;
        }
        b.bell();
    }
}

// A typed character the screen's code page does not hold is refused here,
// with the bell, wherever the program waits: it is no key.
wn_event wn_getevent() {
    wn_backend& b = backend();
    for (;;) {
        b.show(wn_screen());
        const wn_event e = b.wait_event();
        if (e.kind != wn_event::refused) return e;
        b.bell();
    }
}

// A one-key answer (a question, the accept prompt, a message) is the
// user's: a paste is text for a field and answers nothing.
int wn_getkey() {
    for (;;) {
        const wn_event e = wn_getevent();
        if (e.kind == wn_event::key && !e.pasted) return e.code;
    }
}

// Blanks and underscores go off the start, the end, or both, as the mode says.
char* wn_trim(char* text, int mode) {
    if (text == nullptr) return text;
    auto trimmed = [](char ch) { return ch == ' ' || ch == '_'; };
    std::size_t len = std::strlen(text);
    if (mode & WN_TRIM_END)
        while (len > 0 && trimmed(text[len - 1])) text[--len] = '\0';
    if (mode & WN_TRIM_START) {
        std::size_t start = 0;
        while (start < len && trimmed(text[start])) ++start;
        if (start > 0) std::memmove(text, text + start, len - start + 1);
    }
    return text;
}

struct wn_mouse {};

wn_mouse* mo_detect() {
    static wn_mouse mouse;
    wn_backend* b = wn_kit().backend;
    return b != nullptr && b->mouse_available() ? &mouse : nullptr;
}
