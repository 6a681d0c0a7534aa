// The kit's key decoder on any terminal input: escape sequences, the
// keypad, mouse reports and text in UTF-8 or Latin-1. What it must do for
// any bytes:
// - it always moves on: a key, a click, a refused character or an ignored
//   sequence takes at least one byte and no more than there are, and once
//   the input is quiet nothing is left waiting;
// - what it reads does not depend on how the bytes arrive: every shorter
//   start of a key's bytes waits for more, and the key's bytes alone read
//   as the same key as with the input that follows them, at once or once
//   the input is quiet (a sequence cut off for being longer than any
//   terminal sends is the one exception);
// - a click lies on the screen;
// - read one after another through the paste-aware reader, the same bytes
//   give the decoder's keys outside a paste, and inside one never an
//   Escape key but a lone Escape once the input is quiet, which ends it.
//
// - a string reply (DCS, OSC, APC, PM, SOS) is never read as keys: up to
//   its end it is one ignored sequence, in a paste too.
//
// The input: one byte whose lowest two bits choose the character set
// (UTF-8, Latin-1, EUC-JP, plain ASCII), then the terminal's bytes.
#include <string_view>

#include "fuzz/check.h"
#include "screen/key_decoder.h"
#include "screen/kit.h"

namespace {

constexpr int most_key_code = 0xFFFF;

bool same(const wn_decoded& a, const wn_decoded& b) {
    if (a.status != b.status || a.length != b.length) return false;
    if (a.status != wn_decode_status::event) return true;
    if (a.event.kind != b.event.kind) return false;
    switch (a.event.kind) {
    case wn_event::key: return a.event.code == b.event.code;
    case wn_event::click: return a.event.row == b.event.row && a.event.col == b.event.col;
    case wn_event::refused: return a.event.code == b.event.code;
    }
    return false;
}

bool is_string_reply(std::string_view bytes) {
    return bytes.size() >= 2 && bytes[0] == '\x1B' &&
           std::string_view("P]_^X").find(bytes[1]) != std::string_view::npos;
}

void check_settled(const wn_decoded& d, std::size_t available) {
    require(d.status != wn_decode_status::need_more, "quiet input is settled");
    require(d.length > 0 && d.length <= available,
            "a settled decoding takes at least one byte, no more than there are");
    if (d.status != wn_decode_status::event) return;
    if (d.event.kind == wn_event::key)
        require(d.event.code >= 0 && d.event.code <= most_key_code, "a key code is a PC key code");
    if (d.event.kind == wn_event::click)
        require(d.event.row >= 0 && d.event.row < WN_ROWS && d.event.col >= 0 && d.event.col < WN_COLS,
                "a click lies on the screen");
}

// The same bytes through the reader that knows about pastes; where no
// paste is under way it reads as the decoder does.
void check_paste_reading(std::string_view rest, const wn_input_charset& charset) {
    wn_key_reader reader(charset);
    while (!rest.empty()) {
        const bool was_in_paste = reader.in_paste();
        const bool was_in_string = reader.in_string();
        bool quiet = false;
        wn_decoded d = reader.next(rest, quiet);
        if (d.status == wn_decode_status::need_more) {
            quiet = true;
            d = reader.next(rest, quiet);
        }
        check_settled(d, rest.size());
        const bool escape_key =
            d.status == wn_decode_status::event && d.event.kind == wn_event::key && wn_is_escape(d.event.code);
        if (was_in_string) {
            require(d.status == wn_decode_status::ignored || !reader.in_string(),
                    "the rest of an over-long string reply is dropped");
        } else if (!was_in_paste) {
            require(same(d, wn_decode_key(rest, quiet, charset)), "outside a paste the reader reads as the decoder");
        } else if (escape_key) {
            require(quiet && rest.size() == 1 && !reader.in_paste(),
                    "inside a paste only a lone Escape on quiet input is the key, and it ends the paste");
        }
        rest.remove_prefix(d.length);
    }
}

}  // namespace

void fuzz_key_decoder(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return;
    // UTF-8, a single-byte set, a multibyte one, and plain ASCII (read as UTF-8).
    static const wn_input_charset charsets[] = {wn_input_charset(), wn_input_charset("ISO-8859-1"),
                                                wn_input_charset("EUC-JP"), wn_input_charset("ANSI_X3.4-1968")};
    const wn_input_charset& charset = charsets[data[0] & 3];
    std::string_view rest = input_bytes(data + 1, size - 1);
    while (!rest.empty()) {
        wn_decoded d = wn_decode_key(rest, false, charset);
        if (d.status == wn_decode_status::need_more) {
            require(d.length == 0, "waiting takes no bytes");
            d = wn_decode_key(rest, true, charset);
            check_settled(d, rest.size());
            rest.remove_prefix(d.length);
            continue;
        }
        check_settled(d, rest.size());
        if (is_string_reply(rest)) require(d.status == wn_decode_status::ignored, "a string reply is no key");
        if (d.length <= WN_LONGEST_SEQUENCE) {
            for (std::size_t k = 1; k < d.length; ++k) {
                const std::string_view start = rest.substr(0, k);
                require(wn_decode_key(start, false, charset).status == wn_decode_status::need_more,
                        "a shorter start of a key's bytes waits for more");
                check_settled(wn_decode_key(start, true, charset), k);
            }
            // Alone, the bytes read the same at once, or once the input is
            // quiet where only the byte after them ended them (Escape and a
            // key, a cut-off character).
            const std::string_view alone = rest.substr(0, d.length);
            wn_decoded again = wn_decode_key(alone, false, charset);
            if (again.status == wn_decode_status::need_more) again = wn_decode_key(alone, true, charset);
            require(same(again, d), "a key's bytes read the same without what follows them");
        }
        rest.remove_prefix(d.length);
    }
    check_paste_reading(input_bytes(data + 1, size - 1), charset);
}
