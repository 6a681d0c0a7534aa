/*
 * Appends report text to one buffer and passes it to the sink once a finished append brings it to
 * piece_size.
 */
#include "printer/report_output.h"

#include <cstring>

void report_output::put(char c) {
    if (text_mode && c == '\n') bytes.push_back('\r');
    bytes.push_back(c);
    piece_written();
}

void report_output::put(std::string_view text) {
    if (!text_mode) {
        bytes.append(text);
        piece_written();
        return;
    }
    // The runs between line feeds go as they are.
    for (;;) {
        const void* lf = std::memchr(text.data(), '\n', text.size());
        if (!lf) {
            bytes.append(text);
            piece_written();
            return;
        }
        // "A\nB" takes two rounds: A and CR LF, then B.
        const auto run = static_cast<std::size_t>(static_cast<const char*>(lf) - text.data());
        bytes.append(text.data(), run);
        bytes.append("\r\n", 2);
        text.remove_prefix(run + 1);
    }
}

void report_output::put_blanks(long count) {
    // The cast below would turn a negative count into a huge size.
    if (count <= 0) return;
    bytes.append(static_cast<std::size_t>(count), ' ');
    piece_written();
}

void report_output::hand_on() {
    if (!sink || bytes.empty()) return;
    sink(bytes);
    // Cleared only after the sink returns, because its piece is a view of bytes.
    bytes.clear();
}
