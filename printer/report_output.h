// The report as it is written, before it goes to its destination.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

// In text mode (the disk file) every line feed is stored as CR LF;
// otherwise every byte is kept as written.
//
// With a sink the report is handed to it in pieces of about piece_size bytes
// as it grows, and bytes holds only what has not been handed on yet; without
// one, bytes holds the whole report.
struct report_output {
    // The size of a piece for the spooler's pipe.
    static constexpr std::size_t pipe_piece_size = 64 * 1024;

    std::size_t piece_size = pipe_piece_size;

    bool text_mode = false;
    std::string bytes;
    std::function<void(std::string_view)> sink;

    void put(char c);
    void put(std::string_view text);
    void put_blanks(long count);
    // Hands what is in bytes to the sink (nothing without one).
    void hand_on();

private:
    void piece_written() {
        if (sink && bytes.size() >= piece_size) hand_on();
    }
};
