// The terminal's input bytes as the kit's keys and clicks.
//
// A pure function, so that the terminal backend, the test backend, the
// tests' tables and a fuzzer all read keys the same way. It knows the
// sequences terminals send (VT100, VT220, xterm, rxvt, the Linux console,
// screen and tmux), whatever the terminal description lists:
// - Cursor and editing keys in both forms (ESC [ A and ESC O A, ESC [ 1 ~
//   and ESC [ H, ...), F1 to F12, Shift-Tab, Page Up and Page Down.
// - The numeric keypad in application mode: ESC O p to ESC O y are the
//   digits 0 to 9, ESC O M is Enter, ESC O k m j o n X l are + - * / . = ,
//   as characters with scan code 0, as the main keys give them.
// - Mouse reports, X10 (ESC [ M b x y) and SGR (ESC [ < b ; x ; y M): a
//   press of the left button is a click; releases, motion, the wheel and
//   the other buttons are ignored.
// - Every other escape sequence (a key with modifiers such as ESC [ 1 ; 5 A,
//   a focus report, a bracketed-paste marker) is taken whole and ignored;
//   the text of a paste arrives as typed characters.
// - A lone Escape is Escape once the input has gone quiet after it, or at
//   once when a byte follows that starts no sequence (Escape and then a
//   key typed quickly, or Alt with a key, as terminals send it: Escape and
//   the key).
// - Text in UTF-8 (or, for a locale that is not UTF-8, Latin-1): a
//   character code page 437 holds as its byte, one it does not hold (or a
//   malformed sequence) as a refused character.
#pragma once

#include <cstddef>
#include <string_view>

#include "screen/backend.h"

enum class wn_decode_status {
    event,      // `event` holds a key, a click or a refused character
    ignored,    // the bytes are a sequence the program does not use
    need_more,  // the bytes so far start a sequence that is not complete
};

struct wn_decoded {
    wn_decode_status status = wn_decode_status::need_more;
    std::size_t length = 0;  // bytes taken from the start (0 for need_more)
    wn_event event{};
};

// How long the input must stay quiet before what has arrived is settled:
// after a lone Escape (so that Escape answers at once, while the rest of a
// sequence sent in one write is never split from it), and inside a
// sequence or a character that has started.
constexpr int WN_ESCAPE_WAIT_MS = 25;
constexpr int WN_SEQUENCE_WAIT_MS = 100;

// A sequence longer than this without its final byte is no sequence any
// terminal sends; what has arrived of it is dropped.
constexpr std::size_t WN_LONGEST_SEQUENCE = 64;

// Whether the input bytes are UTF-8 (else Latin-1).
enum class wn_input_charset { utf8, latin1 };

// Decodes the first key, click or sequence at the start of `bytes`.
// `quiet`: no more bytes are coming for now, so an incomplete start is
// settled: a lone Escape is the Escape key, a cut-off sequence is ignored
// and a cut-off character is refused. Empty input needs more.
wn_decoded wn_decode_key(std::string_view bytes, bool quiet,
                         wn_input_charset charset = wn_input_charset::utf8);

// Keys read one after another, knowing whether a bracketed paste is under
// way: between the terminal's markers around a paste (ESC [ 200 ~ and
// ESC [ 201 ~) the pasted text is typed, line breaks and tabs included,
// but an escape byte in it is text a program once wrote, not a key: it is
// dropped with the sequence it starts, so that a pasted ESC leaves no form
// and the letters after it choose nothing at the menu. An Escape alone
// once the input has gone quiet is the key all the same, and ends the
// paste, so that a terminal that never sends the end marker keeps Escape.
class wn_key_reader {
public:
    explicit wn_key_reader(wn_input_charset charset = wn_input_charset::utf8) : charset_(charset) {}
    void set_charset(wn_input_charset charset) { charset_ = charset; }
    // As wn_decode_key, with what a paste holds ignored as above.
    wn_decoded next(std::string_view bytes, bool quiet);
    bool in_paste() const { return in_paste_; }

private:
    wn_input_charset charset_;
    bool in_paste_ = false;
};
