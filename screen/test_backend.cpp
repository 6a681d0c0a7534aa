// The test backend: scripted keys and clicks in, the cells out.
#include "screen/test_backend.h"

#include "screen/key_decoder.h"

wn_test_backend& wn_test_backend::key(int code) {
    wn_event e;
    e.kind = wn_event::key;
    e.code = code;
    events_.push_back({e});
    return *this;
}

wn_test_backend& wn_test_backend::typed_ahead(int code) {
    wn_event e;
    e.kind = wn_event::key;
    e.code = code;
    events_.push_back({e, true});
    return *this;
}

// Removes the marked keys wherever they stand in the queue, and the rest keep their order:
// typed_ahead(1), key(2), typed_ahead(3) leaves only 2.
void wn_test_backend::discard_input() {
    ++discards;
    std::erase_if(events_, [](const scripted& s) { return s.typed_ahead; });
}

wn_test_backend& wn_test_backend::keys(std::initializer_list<int> codes) {
    for (int code : codes) key(code);
    return *this;
}

// Each character becomes its own code with scan code 0; line ends are not
// turned into Enter (scripts use WN_KEY_ENTER for that).
wn_test_backend& wn_test_backend::text(std::string_view chars) {
    // Where char is signed, the byte 0xE9 would otherwise become the code -23 instead of 233.
    for (char ch : chars) key(static_cast<unsigned char>(ch));
    return *this;
}

wn_test_backend& wn_test_backend::bytes(std::string_view raw) {
    while (!raw.empty()) {
        // Passing true settles an incomplete sequence at the end of the bytes. The loop has no
        // case for need_more and ends only because each result takes at least one byte.
        const wn_decoded d = reader_.next(raw, true);
        if (d.status == wn_decode_status::event) events_.push_back({d.event});
        raw.remove_prefix(d.length);
    }
    return *this;
}

wn_test_backend& wn_test_backend::click(int row, int col) {
    wn_event e;
    e.kind = wn_event::click;
    e.row = row;
    e.col = col;
    events_.push_back({e});
    return *this;
}

void wn_test_backend::show(const wn_frame& frame) {
    last_ = frame;
    ++shows_;
}

wn_event wn_test_backend::wait_event() {
    if (events_.empty()) throw wn_script_exhausted();
    // Copied before pop_front, which destroys the queued element.
    const wn_event e = events_.front().event;
    events_.pop_front();
    return e;
}

// Only adds up the time asked for, so pauses of 100 and 50 give 150.
void wn_test_backend::pause(int milliseconds) { paused_ms_ += milliseconds; }
