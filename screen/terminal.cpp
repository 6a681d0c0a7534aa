// The terminal backend: shows the kit's 80x25 cells on a curses terminal
// and turns the terminal's keys and mouse clicks into PC key codes.
//
// How the screen is shown:
// - The cells stand in the terminal's top-left corner; a larger terminal
//   is blank beyond them. A terminal smaller than 80x25 shows one line,
//   "<program> needs at least 80x25; this terminal is WxH." (cut to the
//   terminal's width; the program's name is the caller's), until it is
//   made large enough; keys and clicks typed meanwhile are dropped, since
//   they could not be seen to act. A resize shows at once, also during a
//   pause, whose keys stay waiting.
// - Each code page 437 byte shows as its Unicode character. Where the
//   locale cannot show Unicode, a character its own set holds shows as
//   itself, lines and frames are drawn with the terminal's line
//   characters, and every other byte beyond ASCII as '?', never as a raw
//   byte the terminal would read in its own way.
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
// suspends it as usual. Curses draws the screen and switches the mouse
// reporting on and off, but the input bytes are read here and decoded by
// the kit's own decoder (screen/key_decoder.h) rather than by curses: that
// way every sequence a terminal sends is taken whole, whether the terminal
// description lists it or not (curses would hand back the ones it does not
// know as Escape and letters), the mouse reports included, and the same
// decoder is what the tests and the fuzzer drive. The terminal's keypad is
// left in its numeric mode, so that its keys mostly send their characters;
// the sequences of application mode are understood all the same.
#include "screen/terminal.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <utility>

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <curses.h>
#include <term.h>
// term.h names every capability by a macro; these clash.
#undef cursor_visible
#undef bell

#include "text/cp437.h"
#include "screen/key_decoder.h"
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
    add_restore(tigetstr(const_cast<char*>("BD")));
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

// ---------------------------------------------------------------------------
// Resizes
//
// SIGWINCH (and SIGCONT) writes a byte into a pipe, so that a wait for
// keys and a pause alike wake at once when the terminal's size changes. The handler is in
// place before curses starts, so curses keeps it and puts none of its own.

int g_resize_pipe[2] = {-1, -1};

void note_resize(int) {
    const int saved = errno;
    const char byte = 0;
    // A full pipe already says that the size changed.
    [[maybe_unused]] ssize_t n = write(g_resize_pipe[1], &byte, 1);
    errno = saved;
}

bool install_resize_handler() {
    if (g_resize_pipe[0] >= 0) return true;
    if (pipe(g_resize_pipe) != 0) return false;
    for (int fd : g_resize_pipe) {
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
        fcntl(fd, F_SETFD, FD_CLOEXEC);  // not for a child program
    }
    struct sigaction sa {};
    sa.sa_handler = note_resize;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    // A program continued after Ctrl-Z looks at the size too: the terminal
    // may have been resized while it was stopped, unseen.
    return sigaction(SIGWINCH, &sa, nullptr) == 0 && sigaction(SIGCONT, &sa, nullptr) == 0;
}

// Empties the pipe; returns whether a resize was noted.
bool take_resizes() {
    bool any = false;
    char bytes[64];
    while (read(g_resize_pipe[0], bytes, sizeof bytes) > 0) any = true;
    return any;
}

// Bracketed paste, turned on with the terminal's own string for it
// (terminfo's BE, and BD to turn it off) where its description has one:
// the terminal then marks what is pasted, so that a paste is told from
// keys typed (screen/key_decoder.h). Curses knows nothing of the mode, so
// the strings are kept here and written straight to the terminal, also
// around curses' own stop on Ctrl-Z, which would leave the mode on for
// the shell.
char g_paste_on[32] = "";
char g_paste_off[32] = "";
struct sigaction g_curses_tstp {};

void keep_paste_strings() {
    const std::pair<const char*, char*> caps[] = {{"BE", g_paste_on}, {"BD", g_paste_off}};
    for (const auto& [name, kept] : caps) {
        const char* s = tigetstr(const_cast<char*>(name));
        const bool usable = s != nullptr && s != reinterpret_cast<const char*>(-1) && std::strlen(s) < 32;
        std::strcpy(kept, usable ? s : "");
    }
    if (g_paste_on[0] == '\0' || g_paste_off[0] == '\0') g_paste_on[0] = g_paste_off[0] = '\0';
}

// Safe in a signal handler: only write.
void write_paste_marking(bool on) {
    const char* s = on ? g_paste_on : g_paste_off;
    std::size_t done = 0;
    const std::size_t n = std::strlen(s);
    while (done < n) {
        const ssize_t w = write(STDOUT_FILENO, s + done, n - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return;
        done += static_cast<std::size_t>(w);
    }
}

void set_paste_marking(bool on) {
    std::fflush(stdout);
    write_paste_marking(on);
}

void paste_marking_around_stop(int sig) {
    const int saved = errno;
    write_paste_marking(false);
    if (g_curses_tstp.sa_handler != SIG_DFL && g_curses_tstp.sa_handler != SIG_IGN) g_curses_tstp.sa_handler(sig);
    write_paste_marking(true);
    errno = saved;
}

// Puts the stop on Ctrl-Z that curses installed inside one that turns the
// marking off before it and on again after.
void wrap_curses_stop() {
    if (g_paste_on[0] == '\0') return;
    struct sigaction now {};
    if (sigaction(SIGTSTP, nullptr, &now) != 0 || now.sa_handler == paste_marking_around_stop) return;
    if ((now.sa_flags & SA_SIGINFO) || now.sa_handler == SIG_DFL || now.sa_handler == SIG_IGN) return;
    g_curses_tstp = now;
    struct sigaction wrapped = now;
    wrapped.sa_handler = paste_marking_around_stop;
    sigaction(SIGTSTP, &wrapped, nullptr);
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
const short k_pc_to_curses[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                 COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

enum class colour_mode { none, eight, sixteen };

// The colour pair of a foreground and a background among `count` colours.
// Pair 0 is light grey on black, the blank screen's 0x07; the other pairs
// follow the attribute's order, those before 0x07 moved up one into the
// room it leaves.
short pair_number(int fg, int bg, int count) {
    const int index = bg * count + fg;
    return static_cast<short>(index == 7 ? 0 : index < 7 ? index + 1 : index);
}

// The look of one attribute byte on this terminal.
struct cell_style {
    attr_t attrs = A_NORMAL;
    short pair = 0;
};

std::string small_terminal_message(const std::string& program, int width, int height) {
    return program + " needs at least 80x25; this terminal is " + std::to_string(width) + "x" + std::to_string(height) +
           ".";
}

// The terminal's line characters for code page 437 lines and blocks, for
// a locale that cannot show Unicode.
chtype ascii_fallback(unsigned char ch) {
    switch (ch) {
    case 0x00: return ' ';
    case 0xB3:
    case 0xBA: return ACS_VLINE;
    case 0xC4:
    case 0xCD: return ACS_HLINE;
    case 0xDA:
    case 0xC9:
    case 0xD5:
    case 0xD6: return ACS_ULCORNER;
    case 0xBF:
    case 0xBB:
    case 0xB8:
    case 0xB7: return ACS_URCORNER;
    case 0xC0:
    case 0xC8:
    case 0xD4:
    case 0xD3: return ACS_LLCORNER;
    case 0xD9:
    case 0xBC:
    case 0xBE:
    case 0xBD: return ACS_LRCORNER;
    case 0xC3:
    case 0xCC:
    case 0xC6:
    case 0xC7: return ACS_LTEE;
    case 0xB4:
    case 0xB9:
    case 0xB5:
    case 0xB6: return ACS_RTEE;
    case 0xC2:
    case 0xCB:
    case 0xD1:
    case 0xD2: return ACS_TTEE;
    case 0xC1:
    case 0xCA:
    case 0xCF:
    case 0xD0: return ACS_BTEE;
    case 0xC5:
    case 0xCE:
    case 0xD8:
    case 0xD7: return ACS_PLUS;
    case 0xB0:
    case 0xB1:
    case 0xB2: return ACS_CKBOARD;
    case 0xDB:
    case 0xDC:
    case 0xDD:
    case 0xDE:
    case 0xDF:
    case 0xFE: return ACS_BLOCK;
    case 0x18: return ACS_UARROW;
    case 0x19: return ACS_DARROW;
    case 0x1A:
    case 0x10: return ACS_RARROW;
    case 0x1B:
    case 0x11: return ACS_LARROW;
    case 0x07:
    case 0xF9:
    case 0xFA: return ACS_BULLET;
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

// The terminal is gone (its input ended or failed): restores what can be
// restored and ends as a hangup would.
[[noreturn]] void lost_terminal();

class terminal_backend : public wn_backend {
public:
    bool start(const char* program_name);
    void stop();
    bool running() const { return running_; }
    const std::string& refusal() const { return refusal_; }

    void show(const wn_frame& frame) override;
    wn_event wait_event() override;
    void pause(int milliseconds) override;
    bool mouse_available() override { return mouse_; }
    void bell() override;
    void discard_input() override;
    void suspend() override;
    void resume() override;

private:
    cell_style style_of(unsigned char attr) const;
    void setup_colours();
    void draw_cell(int row, int col, const wn_cell& cell);
    void draw(bool everything);
    bool fits() const;
    void show_small_message();
    void take_size();
    bool next_decoded(bool quiet, wn_event& event);
    bool repeated_click(const wn_event& event);
    bool read_input();

    SCREEN* screen_ = nullptr;
    std::string refusal_;  // why start last failed
    bool running_ = false;
    bool suspended_ = false;
    // Curses' Ctrl-Z handler, set aside while the terminal is handed over.
    struct sigaction curses_tstp_ {};
    bool tstp_set_aside_ = false;
    std::string program_name_;  // for the small-terminal message
    bool unicode_ = true;
    bool mouse_ = false;
    colour_mode colours_ = colour_mode::none;
    int width_ = 0;  // the terminal's size as last seen
    int height_ = 0;
    bool shown_as_itself_[256] = {};  // by the locale's set, see start()
    wn_key_reader reader_;
    std::string input_;  // bytes read and not yet decoded
    // The last click, for telling a double click (which curses would
    // report as one click) from a second click.
    wn_event last_click_{};
    std::chrono::steady_clock::time_point last_click_time_{};
    wn_frame frame_{};  // the screen to show
    wn_frame drawn_{};  // what the terminal shows now
    bool drawn_valid_ = false;
};

terminal_backend g_backend;
bool g_atexit_registered = false;

bool terminal_backend::start(const char* program_name) {
    if (running_) return true;
    program_name_ = program_name != nullptr ? program_name : "";
    refusal_ = "the terminal could not be set up";
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
        refusal_ = "standard input and output must be a terminal";
        return false;
    }
    // Only the character set is taken from the locale: it decides what can
    // be shown and how typed text is read. Numbers and sorting stay as in
    // the C locale.
    std::setlocale(LC_CTYPE, "");
    const char* codeset = nl_langinfo(CODESET);
    unicode_ = codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
    reader_.set_charset(wn_input_charset::of_locale());
    // Without Unicode, a character shows as itself where the locale's set
    // holds it (an accented letter in a Latin-1 locale).
    for (int b = 0; b < 256; ++b) {
        char out[MB_LEN_MAX];
        std::mbstate_t state{};
        const char32_t ch = cp437_to_unicode(static_cast<unsigned char>(b));
        shown_as_itself_[b] = unicode_ || (ch >= 0xA0 && std::wcrtomb(out, static_cast<wchar_t>(ch), &state) !=
                                                             static_cast<std::size_t>(-1));
    }

    if (!screen_) {
        g_have_termios = tcgetattr(STDIN_FILENO, &g_saved_termios) == 0;
        // The handlers go in first, so that curses keeps them and does not
        // put its own in their place.
        install_signal_handlers();
        if (!install_resize_handler()) return false;
        // An unknown terminal type is found out first: newterm would say
        // so too, but would keep memory it never gives back. A terminal
        // that cannot place the cursor (a dumb or printing terminal)
        // cannot show the screen either.
        const char* term = std::getenv("TERM");
        if (term == nullptr || *term == '\0') {
            refusal_ = "TERM is not set";
            return false;
        }
        int probe_error = 0;
        if (setupterm(nullptr, STDOUT_FILENO, &probe_error) != OK) {
            refusal_ = "TERM '" + std::string(term) + "' is not a terminal type this system knows";
            return false;
        }
        const char* cup = tigetstr("cup");
        const bool can_place = cup != nullptr && cup != reinterpret_cast<const char*>(-1);
        del_curterm(cur_term);
        if (!can_place) {
            refusal_ = "TERM '" + std::string(term) + "' cannot place the cursor";
            return false;
        }
        screen_ = newterm(nullptr, stdout, stdin);
        if (!screen_) return false;
        set_term(screen_);
        cbreak();
        noecho();
        nonl();
        intrflush(stdscr, FALSE);
        // The input is decoded here, not by curses (see the top).
        keypad(stdscr, FALSE);
        meta(stdscr, TRUE);
        // Curses would put off drawing while keys wait to be read; a pause
        // must show its screen all the same.
        typeahead(-1);
        setup_colours();

        mmask_t wanted =
            BUTTON1_PRESSED | BUTTON1_RELEASED | BUTTON1_CLICKED | BUTTON1_DOUBLE_CLICKED | BUTTON1_TRIPLE_CLICKED;
        mmask_t got = mousemask(wanted, nullptr);
        mouse_ = got != 0 && has_mouse();
        prepare_restore_bytes(got != 0);
        keep_paste_strings();
        wrap_curses_stop();
    } else {
        reset_prog_mode();
    }
    set_paste_marking(true);
    g_curses_active = 1;
    running_ = true;
    suspended_ = false;
    drawn_valid_ = false;
    take_resizes();
    take_size();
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
        set_paste_marking(false);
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
            const short pair = pair_number(fg, bg, count);
            if (pair == 0) continue;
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
    case colour_mode::sixteen: s.pair = pair_number(fg, bg, 16); break;
    case colour_mode::eight:
        s.pair = pair_number(fg & 7, bg & 7, 8);
        if (fg & 8) s.attrs |= A_BOLD;
        break;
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
    if (shown_as_itself_[cell.ch]) {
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
    std::string text = small_terminal_message(program_name_, width_, height_);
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
    if (frame_.cursor_visible && frame_.cursor_row >= 0 && frame_.cursor_row < WN_ROWS && frame_.cursor_col >= 0 &&
        frame_.cursor_col < WN_COLS) {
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

// Takes the terminal's size as it is now, and tells curses.
void terminal_backend::take_size() {
    struct winsize ws {};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0 &&
        (ws.ws_row != LINES || ws.ws_col != COLS))
        resize_term(ws.ws_row, ws.ws_col);
    getmaxyx(stdscr, height_, width_);
}

// A press at the cell of the click before, within curses's double-click
// interval, is the second half of a double click, which curses reported
// as one click.
bool terminal_backend::repeated_click(const wn_event& event) {
    constexpr std::chrono::milliseconds double_click_interval{166};
    if (event.kind != wn_event::click) return false;
    const auto now = std::chrono::steady_clock::now();
    const bool repeated = last_click_.kind == wn_event::click && last_click_.row == event.row &&
                          last_click_.col == event.col && now - last_click_time_ < double_click_interval;
    last_click_ = event;
    last_click_time_ = now;
    return repeated;
}

// Decodes the bytes read so far, dropping what is ignored, until an event
// or the start of an incomplete sequence. `quiet`: the input has stayed
// quiet, so an incomplete start is settled.
bool terminal_backend::next_decoded(bool quiet, wn_event& event) {
    while (!input_.empty()) {
        const wn_decoded d = reader_.next(input_, quiet);
        if (d.status == wn_decode_status::need_more) return false;
        input_.erase(0, d.length);
        if (d.status == wn_decode_status::ignored) continue;
        // Keys and clicks on a screen too small to show them are dropped.
        if (!fits() || repeated_click(d.event)) continue;
        event = d.event;
        return true;
    }
    return false;
}

// Reads what the terminal has sent. False when the terminal is gone.
bool terminal_backend::read_input() {
    char bytes[256];
    for (;;) {
        const ssize_t n = read(STDIN_FILENO, bytes, sizeof bytes);
        if (n > 0) {
            input_.append(bytes, static_cast<std::size_t>(n));
            return true;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
        return false;
    }
}

wn_event terminal_backend::wait_event() {
    bool quiet = false;
    for (;;) {
        wn_event event;
        if (next_decoded(quiet, event)) return event;
        quiet = false;
        // With a sequence or a character under way, wait only a while for
        // its rest.
        const int wait = reader_.settle_wait_ms(input_);
        struct pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {g_resize_pipe[0], POLLIN, 0}};
        const int ready = poll(fds, 2, wait);
        if (ready < 0) {
            if (errno == EINTR) continue;
            lost_terminal();
        }
        if (fds[1].revents & POLLIN) {
            take_resizes();
            // Continued after Ctrl-Z, the terminal may have had the mode
            // turned off by the shell meanwhile.
            if (running_ && !suspended_) set_paste_marking(true);
            take_size();
            clearok(curscr, TRUE);
            draw(true);
        }
        if (ready == 0) {
            quiet = true;
            continue;
        }
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            if (!read_input()) lost_terminal();
        } else if (fds[0].revents & POLLNVAL) {
            lost_terminal();
        }
    }
}

// A pause that shows a resize at once and leaves the keys typed meanwhile
// waiting.
void terminal_backend::pause(int milliseconds) {
    if (running_ && !suspended_) refresh();
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
        if (left <= 0) return;
        struct pollfd fd = {g_resize_pipe[0], POLLIN, 0};
        if (poll(&fd, 1, static_cast<int>(left)) > 0 && take_resizes() && running_ && !suspended_) {
            take_size();
            clearok(curscr, TRUE);
            draw(true);
        }
    }
}

void terminal_backend::discard_input() {
    if (!running_ || suspended_) return;
    // What the terminal has sent and no one has read, then what was read
    // and not yet decoded.
    tcflush(STDIN_FILENO, TCIFLUSH);
    input_.clear();
}

void terminal_backend::bell() {
    if (running_ && !suspended_) beep();
}

void terminal_backend::suspend() {
    if (!running_ || suspended_) return;
    def_prog_mode();
    set_paste_marking(false);
    curs_set(1);
    endwin();
    std::fflush(stdout);
    suspended_ = true;
    g_curses_active = 0;
    // Stopped with Ctrl-Z while another program has the terminal, the
    // program stops as any process does: curses' handler would draw its
    // screen again on continuing, over the other program's, which still
    // runs.
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    tstp_set_aside_ = sigaction(SIGTSTP, nullptr, &curses_tstp_) == 0 && curses_tstp_.sa_handler != SIG_IGN &&
                      sigaction(SIGTSTP, &dfl, nullptr) == 0;
}

void terminal_backend::resume() {
    if (!running_ || !suspended_) return;
    if (tstp_set_aside_) sigaction(SIGTSTP, &curses_tstp_, nullptr);
    tstp_set_aside_ = false;
    reset_prog_mode();
    set_paste_marking(true);
    suspended_ = false;
    g_curses_active = 1;
    refresh();
    take_resizes();
    take_size();
    clearok(curscr, TRUE);
    draw(true);
}

void restore_at_exit() { wn_stop_terminal(); }

void lost_terminal() {
    wn_stop_terminal();
    _exit(128 + SIGHUP);
}

}  // namespace

bool wn_start_terminal(const char* program_name) {
    if (!g_backend.start(program_name)) return false;
    if (!g_atexit_registered) {
        g_atexit_registered = true;
        std::atexit(restore_at_exit);
    }
    wn_set_backend(&g_backend);
    return true;
}

const char* wn_terminal_refusal() { return g_backend.refusal().c_str(); }

void wn_stop_terminal() {
    if (!g_backend.running()) return;
    if (wn_get_backend() == &g_backend) wn_set_backend(nullptr);
    g_backend.stop();
}
