// A backend for tests: scripted keys and clicks in, the cells out, the
// bells counted. Running
// out of scripted events throws wn_script_exhausted at once instead of
// waiting, and pauses do not sleep.
#pragma once

#include <deque>
#include <initializer_list>
#include <stdexcept>
#include <string_view>

#include "screen/backend.h"
#include "screen/key_decoder.h"

struct wn_script_exhausted : std::runtime_error {
    wn_script_exhausted() : std::runtime_error("the test script ran out of keys") {}
};

class wn_test_backend : public wn_backend {
public:
    // Scripts a key code, several, the keys of a text (each character with
    // scan code 0), or a click at a screen cell.
    wn_test_backend& key(int code);
    wn_test_backend& keys(std::initializer_list<int> codes);
    wn_test_backend& text(std::string_view chars);
    wn_test_backend& click(int row, int col);
    // Scripts what a terminal would send: raw bytes (escape sequences,
    // UTF-8 text, mouse reports) read by the terminal's key decoder, as if
    // the input went quiet after them.
    wn_test_backend& bytes(std::string_view raw);
    // The character set bytes() reads text in, as a locale's (UTF-8 unless
    // set).
    wn_test_backend& charset(wn_input_charset set) {
        reader_.set_charset(std::move(set));
        return *this;
    }
    // Scripts a key typed ahead, before the program waits for it: dropped
    // by discard_input() as a terminal drops what was typed meanwhile
    // (the other scripted events are pressed when the program waits).
    wn_test_backend& typed_ahead(int code);

    std::size_t pending() const { return events_.size(); }
    int paused_ms() const { return paused_ms_; }
    int shows() const { return shows_; }
    // The screen as last shown.
    const wn_frame& last_frame() const { return last_; }

    bool mouse = true;  // whether mo_detect finds a mouse
    int suspends = 0;   // suspend() calls
    int resumes = 0;    // resume() calls
    int bells = 0;      // bell() calls
    int discards = 0;   // discard_input() calls

    void show(const wn_frame& frame) override;
    wn_event wait_event() override;
    void pause(int milliseconds) override;
    bool mouse_available() override { return mouse; }
    void bell() override { ++bells; }
    void suspend() override { ++suspends; }
    void resume() override { ++resumes; }
    void discard_input() override;

private:
    struct scripted {
        wn_event event;
        bool typed_ahead = false;
    };
    std::deque<scripted> events_;
    wn_key_reader reader_;  // bytes() read as the terminal reads them, a paste known across calls
    wn_frame last_{};
    int paused_ms_ = 0;
    int shows_ = 0;
};
