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
// - The terminal's string replies, DCS (ESC P), OSC (ESC ]), APC (ESC _),
//   PM (ESC ^) and SOS (ESC X), are taken whole up to their end, ST
//   (ESC \) or BEL, and ignored. CAN and SUB end one too, as terminals
//   take them; an ESC that starts no ST ends it before that ESC, which is
//   read afresh.
// - A lone Escape is Escape once the input has gone quiet after it, or at
//   once when a byte follows that starts no sequence (Escape and then a
//   key typed quickly, or Alt with a key, as terminals send it: Escape and
//   the key).
// - Text in the locale's character set: a character code page 437 holds
//   as its byte, one it does not hold (or a malformed sequence) as a
//   refused character. Where that set is plain ASCII (the C and POSIX
//   locales), a valid UTF-8 sequence is read as UTF-8, since that is what
//   terminals send there too.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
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
    // The bytes taken start a string reply that goes on beyond them.
    bool string_goes_on = false;
};

// How long the input must stay quiet before what has arrived is settled:
// after a lone Escape (so that Escape answers at once, while the rest of a
// sequence sent in one write is never split from it), inside a sequence
// that has started, and inside a character that has started. A sequence
// comes in one write; the bytes of one character may come apart over a
// slow link, and no other key can be meant by them, so they are waited
// for as long as such a link may need.
constexpr int WN_ESCAPE_WAIT_MS = 25;
constexpr int WN_SEQUENCE_WAIT_MS = 100;
constexpr int WN_CHARACTER_WAIT_MS = 1000;

// A sequence longer than this without its final byte is no sequence any
// terminal sends; what has arrived of it is dropped.
constexpr std::size_t WN_LONGEST_SEQUENCE = 64;
// A string reply is read up to this many bytes at a time; the rest of a
// longer one is dropped as it arrives (see wn_key_reader).
constexpr std::size_t WN_LONGEST_STRING = 4096;

// The character set the terminal's text comes in, by the name the locale
// gives it (nl_langinfo(CODESET)). UTF-8, plain ASCII (read as UTF-8, see
// the top) and a set iconv does not know are read as UTF-8; any other set
// through iconv.
class wn_input_charset {
public:
    wn_input_charset() = default;  // UTF-8
    explicit wn_input_charset(const std::string& codeset);
    // The set of the current locale's LC_CTYPE.
    static wn_input_charset of_locale();
    // Whether the text is read as UTF-8.
    bool utf8() const { return converter_ == nullptr; }

    struct converter;  // an iconv descriptor
    const converter* iconv_converter() const { return converter_.get(); }

private:
    std::shared_ptr<converter> converter_;
};

// Decodes the first key, click or sequence at the start of `bytes`.
// `quiet`: no more bytes are coming for now, so an incomplete start is
// settled: a lone Escape is the Escape key, a cut-off sequence is ignored
// and a cut-off character is refused. Empty input needs more. A refused
// character carries its Unicode value in `event.code` where it has one (0
// for malformed bytes), so that a field can make a combining mark one
// letter with the letter before it.
wn_decoded wn_decode_key(std::string_view bytes, bool quiet, const wn_input_charset& charset = wn_input_charset());

// How long the input may stay quiet after `pending`, bytes whose decoding
// needs more, before they are settled; -1 (for ever) when nothing waits.
int wn_settle_wait_ms(std::string_view pending);

// Keys read one after another, knowing whether a bracketed paste is under
// way: between the terminal's markers around a paste (ESC [ 200 ~ and
// ESC [ 201 ~) the pasted text is typed, line breaks and tabs included,
// but an escape byte in it is text a program once wrote, not a key: it is
// dropped with the sequence it starts, so that a pasted ESC leaves no form.
// The keys of a paste are marked `pasted`: a menu takes none of them, so
// that pasted letters choose nothing there. An Escape alone
// once the input has gone quiet is the key all the same, and ends the
// paste, so that a terminal that never sends the end marker keeps Escape.
// A string reply is taken whole, in a paste too. One longer than
// WN_LONGEST_STRING is dropped as far as it has come, and what follows is
// dropped too up to its end, unless the input goes quiet first.
class wn_key_reader {
public:
    explicit wn_key_reader(wn_input_charset charset = wn_input_charset()) : charset_(std::move(charset)) {}
    void set_charset(wn_input_charset charset) { charset_ = std::move(charset); }
    // As wn_decode_key, with what a paste holds ignored as above.
    wn_decoded next(std::string_view bytes, bool quiet);
    bool in_paste() const { return in_paste_; }
    // Whether the rest of an over-long string reply is being dropped.
    bool in_string() const { return in_string_; }
    // As wn_settle_wait_ms, for what this reader waits for.
    int settle_wait_ms(std::string_view pending) const;

private:
    wn_input_charset charset_;
    bool in_paste_ = false;
    bool in_string_ = false;
};
