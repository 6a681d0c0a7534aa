// The terminal backend: shows the kit's 80x25 cells on a curses terminal
// and turns the terminal's keys and mouse clicks into PC key codes.
//
// How the screen is shown:
// - The cells stand in the terminal's top-left corner; a larger terminal
//   is blank beyond them. A terminal smaller than 80x25 shows one line,
//   "Ringwell needs at least 80x25; this terminal is WxH." (cut to the
//   terminal's width), until it is made large enough; keys and clicks typed
//   meanwhile are dropped, since they could not be seen to act.
// - Each code page 437 byte shows as its Unicode character. Where the
//   locale cannot show Unicode, lines and frames are drawn with the
//   terminal's line characters and the other bytes beyond ASCII as '?'.
// - Colours: the attribute's low nibble is the foreground and its high
//   nibble the background, in PC order. With 16 colours (and 256 colour
//   pairs) all 16 show as such, bright backgrounds included. With 8
//   colours a bright foreground is drawn bold, and the background uses its
//   low three bits.
// - Without colours (or too few colour pairs) the attributes are mapped to
//   monochrome: a light background (green, cyan, brown or light grey) is
//   drawn reverse; a bright foreground is bold; blue on black (0x01) is
//   underlined, as on the monochrome adapter; all else is plain.
//
// Keys: cbreak mode, so Ctrl-C sends SIGINT (which restores the terminal
// and ends the program, as SIGTERM, SIGHUP and SIGQUIT do) and Ctrl-Z
// suspends it as usual. Enter, Escape,
// Tab, Shift-Tab, Backspace, F1, the arrows, Home, End, Insert and Delete
// give their PC codes, printable characters their code page 437 byte with
// scan code 0; characters outside the code page and other keys are dropped.
#include "screen/terminal.h"

#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

#include <langinfo.h>
#include <termios.h>
#include <unistd.h>

#include <curses.h>
#include <term.h>
// term.h names every capability by a macro; this one clashes.
#undef cursor_visible

#include "text/cp437.h"
#include "screen/kit.h"
#include "screen/keys.h"

namespace {

// ---------------------------------------------------------------------------
// Restoring the terminal from a signal handler
//
// The handler must not call curses, which is not safe there. At start-up
// the bytes that undo the screen's modes (mouse reporting, keypad mode,
// attributes, the hidden cursor, the alternate screen) are prepared, and
// the handler writes them and puts back the terminal settings the program
// found.

char g_restore_bytes[512];
std::size_t g_restore_length = 0;
struct termios g_saved_termios;
bool g_have_termios = false;
volatile sig_atomic_t g_curses_active = 0;  // curses owns the terminal now

const int k_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

void add_restore(const char* bytes) {
    if (!bytes || bytes == reinterpret_cast<const char*>(-1)) return;
    std::size_t n = std::strlen(bytes);
    if (g_restore_length + n >= sizeof g_restore_bytes) return;
    std::memcpy(g_restore_bytes + g_restore_length, bytes, n);
    g_restore_length += n;
}

void prepare_restore_bytes(bool mouse_on) {
    g_restore_length = 0;
    if (mouse_on) {
        char* xm = tigetstr("XM");
        if (xm && xm != reinterpret_cast<char*>(-1)) {
            add_restore(tiparm(xm, 0));
        } else {
            add_restore("\033[?1000l\033[?1006l");
        }
    }
    add_restore(tigetstr("sgr0"));
    add_restore(tigetstr("rmkx"));
    add_restore(tigetstr("cnorm"));
    char* rmcup = tigetstr("rmcup");
    if (rmcup && rmcup != reinterpret_cast<char*>(-1)) {
        add_restore(rmcup);
    } else {
        add_restore("\r\n");
    }
}

void restore_from_signal(int sig) {
    if (g_curses_active) {
        g_curses_active = 0;
        std::size_t done = 0;
        while (done < g_restore_length) {
            ssize_t n = write(STDOUT_FILENO, g_restore_bytes + done, g_restore_length - done);
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        if (g_have_termios) tcsetattr(STDIN_FILENO, TCSANOW, &g_saved_termios);
    }
    // End the program as the signal would have, so that the parent sees it.
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(sig, &dfl, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);
    _exit(128 + sig);
}

void install_signal_handlers() {
    for (int sig : k_signals) {
        struct sigaction old {};
        sigaction(sig, nullptr, &old);
        // A signal the program was started with ignored stays ignored (as
        // for a program started in the background or under nohup).
        if (old.sa_handler == SIG_IGN) continue;
        struct sigaction sa {};
        sa.sa_handler = restore_from_signal;
        sigemptyset(&sa.sa_mask);
        for (int other : k_signals) sigaddset(&sa.sa_mask, other);
        sa.sa_flags = 0;
        sigaction(sig, &sa, nullptr);
    }
}

// ---------------------------------------------------------------------------
// Colours

// PC colour order (black, blue, green, cyan, red, magenta, brown, grey)
// to curses colour numbers.
const short k_pc_to_curses[8] = {COLOR_BLACK, COLOR_BLUE, COLOR_GREEN,   COLOR_CYAN,
                                 COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

enum class colour_mode { none, eight, sixteen };

// The look of one attribute byte on this terminal.
struct cell_style {
    attr_t attrs = A_NORMAL;
    short pair = 0;
};

std::string small_terminal_message(int width, int height) {
    return "Ringwell needs at least 80x25; this terminal is " + std::to_string(width) + "x" +
           std::to_string(height) + ".";
}

// The terminal's line characters for code page 437 lines and blocks, for
// a locale that cannot show Unicode.
chtype ascii_fallback(unsigned char ch) {
    switch (ch) {
    case 0x00: return ' ';
    case 0xB3: case 0xBA: return ACS_VLINE;
    case 0xC4: case 0xCD: return ACS_HLINE;
    case 0xDA: case 0xC9: case 0xD5: case 0xD6: return ACS_ULCORNER;
    case 0xBF: case 0xBB: case 0xB8: case 0xB7: return ACS_URCORNER;
    case 0xC0: case 0xC8: case 0xD4: case 0xD3: return ACS_LLCORNER;
    case 0xD9: case 0xBC: case 0xBE: case 0xBD: return ACS_LRCORNER;
    case 0xC3: case 0xCC: case 0xC6: case 0xC7: return ACS_LTEE;
    case 0xB4: case 0xB9: case 0xB5: case 0xB6: return ACS_RTEE;
    case 0xC2: case 0xCB: case 0xD1: case 0xD2: return ACS_TTEE;
    case 0xC1: case 0xCA: case 0xCF: case 0xD0: return ACS_BTEE;
    case 0xC5: case 0xCE: case 0xD8: case 0xD7: return ACS_PLUS;
    case 0xB0: case 0xB1: case 0xB2: return ACS_CKBOARD;
    case 0xDB: case 0xDC: case 0xDD: case 0xDE: case 0xDF: case 0xFE: return ACS_BLOCK;
    case 0x18: return ACS_UARROW;
    case 0x19: return ACS_DARROW;
    case 0x1A: case 0x10: return ACS_RARROW;
    case 0x1B: case 0x11: return ACS_LARROW;
    case 0x07: case 0xF9: case 0xFA: return ACS_BULLET;
    case 0xF1: return ACS_PLMINUS;
    case 0xF2: return ACS_GEQUAL;
    case 0xF3: return ACS_LEQUAL;
    case 0xF8: return ACS_DEGREE;
    case 0xE3: return ACS_PI;
    case 0x9C: return ACS_STERLING;
    case 0xFF: return ' ';
    default: break;
    }
    if (ch >= 0x20 && ch < 0x7F) return ch;
    return '?';
}

// ---------------------------------------------------------------------------
// The backend

class terminal_backend : public wn_backend {
public:
    bool start();
    void stop();
    bool running() const { return running_; }

    void show(const wn_frame& frame) override;
    wn_event wait_event() override;
    void pause(int milliseconds) override;
    bool mouse_available() override { return mouse_; }
    void suspend() override;
    void resume() override;

private:
    cell_style style_of(unsigned char attr) const;
    void setup_colours();
    void draw_cell(int row, int col, const wn_cell& cell);
    void draw(bool everything);
    bool fits() const;
    void show_small_message();
    bool translate_key(int result, wint_t ch, wn_event& event);

    SCREEN* screen_ = nullptr;
    bool running_ = false;
    bool suspended_ = false;
    bool unicode_ = true;
    bool mouse_ = false;
    colour_mode colours_ = colour_mode::none;
    int width_ = 0;   // the terminal's size as last seen
    int height_ = 0;
    wn_frame frame_{};    // the screen to show
    wn_frame drawn_{};    // what the terminal shows now
    bool drawn_valid_ = false;
};

terminal_backend g_backend;
bool g_atexit_registered = false;

bool terminal_backend::start() {
    if (running_) return true;
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) return false;
    // Only the character set is taken from the locale: it decides whether
    // Unicode can be shown. Numbers and sorting stay as in the C locale.
    std::setlocale(LC_CTYPE, "");
    const char* codeset = nl_langinfo(CODESET);
    unicode_ = codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);

    if (!screen_) {
        g_have_termios = tcgetattr(STDIN_FILENO, &g_saved_termios) == 0;
        // The handlers go in first, so that curses keeps them and does not
        // put its own in their place.
        install_signal_handlers();
        // An unknown terminal type is found out first: newterm would say
        // so too, but would keep memory it never gives back.
        int probe_error = 0;
        if (setupterm(nullptr, STDOUT_FILENO, &probe_error) != OK) return false;
        del_curterm(cur_term);
        screen_ = newterm(nullptr, stdout, stdin);
        if (!screen_) return false;
        set_term(screen_);
        set_escdelay(25);
        cbreak();
        noecho();
        nonl();
        intrflush(stdscr, FALSE);
        keypad(stdscr, TRUE);
        meta(stdscr, TRUE);
        setup_colours();

        mmask_t wanted = BUTTON1_PRESSED | BUTTON1_RELEASED | BUTTON1_CLICKED |
                         BUTTON1_DOUBLE_CLICKED | BUTTON1_TRIPLE_CLICKED;
        mmask_t got = mousemask(wanted, nullptr);
        mouse_ = got != 0 && has_mouse();
        prepare_restore_bytes(got != 0);
    } else {
        reset_prog_mode();
    }
    g_curses_active = 1;
    running_ = true;
    suspended_ = false;
    drawn_valid_ = false;
    getmaxyx(stdscr, height_, width_);
    erase();
    clearok(curscr, TRUE);
    draw(true);
    return true;
}

void terminal_backend::stop() {
    if (!running_) return;
    running_ = false;
    g_curses_active = 0;
    if (!suspended_) {
        curs_set(1);
        endwin();
    }
    suspended_ = false;
    std::fflush(stdout);
}

void terminal_backend::setup_colours() {
    colours_ = colour_mode::none;
    if (!has_colors() || start_color() == ERR) return;
    int count = 0;
    if (COLORS >= 16 && COLOR_PAIRS >= 256) {
        colours_ = colour_mode::sixteen;
        count = 16;
    } else if (COLORS >= 8 && COLOR_PAIRS >= 64) {
        colours_ = colour_mode::eight;
        count = 8;
    } else {
        return;
    }
    // Pair 0 is light grey on black, the blank screen's 0x07; every other
    // foreground and background gets a pair of its own.
    assume_default_colors(COLOR_WHITE, COLOR_BLACK);
    for (int bg = 0; bg < count; ++bg) {
        for (int fg = 0; fg < count; ++fg) {
            int index = bg * count + fg;
            if (index == 7) continue;
            short pair = static_cast<short>(index < 7 ? index + 1 : index);
            short cfg = static_cast<short>(k_pc_to_curses[fg & 7] + (fg & 8));
            short cbg = static_cast<short>(k_pc_to_curses[bg & 7] + (bg & 8));
            init_pair(pair, cfg, cbg);
        }
    }
}

cell_style terminal_backend::style_of(unsigned char attr) const {
    int fg = attr & 0x0F;
    int bg = (attr >> 4) & 0x0F;
    cell_style s;
    switch (colours_) {
    case colour_mode::sixteen: {
        int index = bg * 16 + fg;
        s.pair = static_cast<short>(index == 7 ? 0 : index < 7 ? index + 1 : index);
        break;
    }
    case colour_mode::eight: {
        int index = (bg & 7) * 8 + (fg & 7);
        s.pair = static_cast<short>(index == 7 ? 0 : index < 7 ? index + 1 : index);
        if (fg & 8) s.attrs |= A_BOLD;
        break;
    }
    case colour_mode::none: {
        int b = bg & 7;
        if (b == 2 || b == 3 || b == 6 || b == 7) s.attrs |= A_REVERSE;
        if (fg & 8) s.attrs |= A_BOLD;
        if (fg == 1 && b == 0) s.attrs |= A_UNDERLINE;
        break;
    }
    }
    return s;
}

void terminal_backend::draw_cell(int row, int col, const wn_cell& cell) {
    cell_style s = style_of(cell.attr);
    if (unicode_) {
        wchar_t text[2] = {static_cast<wchar_t>(cp437_to_unicode(cell.ch)), L'\0'};
        cchar_t cc;
        setcchar(&cc, text, s.attrs, s.pair, nullptr);
        mvadd_wch(row, col, &cc);
    } else {
        attr_set(s.attrs, s.pair, nullptr);
        mvaddch(row, col, ascii_fallback(cell.ch));
        attr_set(A_NORMAL, 0, nullptr);
    }
}

bool terminal_backend::fits() const { return width_ >= WN_COLS && height_ >= WN_ROWS; }

void terminal_backend::show_small_message() {
    erase();
    std::string text = small_terminal_message(width_, height_);
    if (width_ > 0 && height_ > 0) {
        attr_set(A_NORMAL, 0, nullptr);
        // The last cell of a one-line terminal cannot take a character.
        int room = height_ == 1 ? width_ - 1 : width_;
        mvaddnstr(0, 0, text.c_str(), room);
    }
    curs_set(0);
    refresh();
}

// Draws the frame: every cell, or only those that changed since the last
// time.
void terminal_backend::draw(bool everything) {
    if (!fits()) {
        drawn_valid_ = false;
        show_small_message();
        return;
    }
    if (everything || !drawn_valid_) {
        erase();
        drawn_valid_ = false;
    }
    for (int r = 0; r < WN_ROWS; ++r) {
        for (int c = 0; c < WN_COLS; ++c) {
            const wn_cell& cell = frame_.cells[r][c];
            if (drawn_valid_ && drawn_.cells[r][c] == cell) continue;
            draw_cell(r, c, cell);
        }
    }
    drawn_ = frame_;
    drawn_valid_ = true;
    if (frame_.cursor_visible && frame_.cursor_row >= 0 && frame_.cursor_row < WN_ROWS &&
        frame_.cursor_col >= 0 && frame_.cursor_col < WN_COLS) {
        move(frame_.cursor_row, frame_.cursor_col);
        curs_set(1);
    } else {
        // Park the cursor in the corner, out of the way, where it is hidden.
        move(WN_ROWS - 1, WN_COLS - 1);
        curs_set(0);
    }
    refresh();
}

void terminal_backend::show(const wn_frame& frame) {
    frame_ = frame;
    if (!running_ || suspended_) return;
    draw(false);
}

bool terminal_backend::translate_key(int result, wint_t ch, wn_event& event) {
    event = wn_event{};
    if (result == KEY_CODE_YES) {
        switch (ch) {
        case KEY_ENTER: event.code = WN_KEY_ENTER; return true;
        case KEY_BTAB: event.code = WN_KEY_SHIFT_TAB; return true;
        case KEY_BACKSPACE: event.code = WN_KEY_BACKSPACE; return true;
        case KEY_F(1): event.code = WN_KEY_F1; return true;
        case KEY_UP: event.code = WN_KEY_UP; return true;
        case KEY_DOWN: event.code = WN_KEY_DOWN; return true;
        case KEY_LEFT: event.code = WN_KEY_LEFT; return true;
        case KEY_RIGHT: event.code = WN_KEY_RIGHT; return true;
        case KEY_HOME: case KEY_A1: case KEY_FIND: event.code = WN_KEY_HOME; return true;
        case KEY_END: case KEY_C1: case KEY_SELECT: event.code = WN_KEY_END; return true;
        case KEY_IC: event.code = WN_KEY_INSERT; return true;
        case KEY_DC: event.code = WN_KEY_DELETE; return true;
        case KEY_PPAGE: event.code = 0x4900; return true;
        case KEY_NPAGE: event.code = 0x5100; return true;
        case KEY_F(11): event.code = 0x8500; return true;
        case KEY_F(12): event.code = 0x8600; return true;
        case KEY_MOUSE: {
            MEVENT m;
            if (getmouse(&m) != OK) return false;
            const mmask_t clicks = BUTTON1_PRESSED | BUTTON1_CLICKED | BUTTON1_DOUBLE_CLICKED |
                                   BUTTON1_TRIPLE_CLICKED;
            if (!(m.bstate & clicks)) return false;
            if (m.y < 0 || m.y >= WN_ROWS || m.x < 0 || m.x >= WN_COLS) return false;
            event.kind = wn_event::click;
            event.row = m.y;
            event.col = m.x;
            return true;
        }
        default:
            // F2 to F10 carry their PC scan codes; every other key without
            // a character still counts as a key, with neither character nor
            // a known scan code, so that "any key" prompts take it.
            if (ch >= KEY_F(2) && ch <= KEY_F(10)) {
                event.code = (0x3C + static_cast<int>(ch - KEY_F(2))) << 8;
                return true;
            }
            if (ch == KEY_RESIZE) return false;
            event.code = 0;
            return true;
        }
    }
    switch (ch) {
    case 10: case 13: event.code = WN_KEY_ENTER; return true;
    case 27: event.code = WN_KEY_ESC; return true;
    case 9: event.code = WN_KEY_TAB; return true;
    case 8: case 127: event.code = WN_KEY_BACKSPACE; return true;
    default: break;
    }
    if (ch >= 0x01 && ch < 0x7F) {
        // Printable characters, and control characters as their codes.
        event.code = static_cast<int>(ch);
        return true;
    }
    if (ch >= 0x80) {
        // Beyond ASCII: the code page's letters and signs, nothing else.
        int byte = unicode_to_cp437(static_cast<char32_t>(ch));
        if (byte >= 0x80) {
            event.code = byte;
            return true;
        }
    }
    return false;
}

wn_event terminal_backend::wait_event() {
    int failures = 0;
    for (;;) {
        wint_t ch = 0;
        int result = get_wch(&ch);
        if (result == ERR) {
            // A blocking read fails only when interrupted or when the
            // terminal is gone; many failures in a row mean the latter.
            if (++failures >= 100) {
                wn_stop_terminal();
                _exit(128 + SIGHUP);
            }
            napms(1);
            continue;
        }
        failures = 0;
        if (result == KEY_CODE_YES && ch == KEY_RESIZE) {
            getmaxyx(stdscr, height_, width_);
            clearok(curscr, TRUE);
            draw(true);
            continue;
        }
        if (!fits()) continue;
        wn_event event;
        if (translate_key(result, ch, event)) return event;
    }
}

void terminal_backend::pause(int milliseconds) {
    if (running_ && !suspended_) refresh();
    if (milliseconds > 0) napms(milliseconds);
}

void terminal_backend::suspend() {
    if (!running_ || suspended_) return;
    def_prog_mode();
    curs_set(1);
    endwin();
    std::fflush(stdout);
    suspended_ = true;
    g_curses_active = 0;
}

void terminal_backend::resume() {
    if (!running_ || !suspended_) return;
    reset_prog_mode();
    suspended_ = false;
    g_curses_active = 1;
    refresh();
    getmaxyx(stdscr, height_, width_);
    clearok(curscr, TRUE);
    draw(true);
}

void restore_at_exit() { wn_stop_terminal(); }

}  // namespace

bool wn_start_terminal() {
    if (!g_backend.start()) return false;
    if (!g_atexit_registered) {
        g_atexit_registered = true;
        std::atexit(restore_at_exit);
    }
    wn_set_backend(&g_backend);
    return true;
}

void wn_stop_terminal() {
    if (!g_backend.running()) return;
    if (wn_get_backend() == &g_backend) wn_set_backend(nullptr);
    g_backend.stop();
}
