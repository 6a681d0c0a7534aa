#include "printer/printed_sheets.h"

#include <algorithm>
#include <utility>

namespace {

constexpr unsigned char escape_byte = 0x1b;
constexpr unsigned char line_feed_byte = 0x0a;
constexpr unsigned char carriage_return_byte = 0x0d;
constexpr unsigned char form_feed_byte = 0x0c;

}  // namespace

printed_sheets::printed_sheets(long lines_per_sheet, std::function<void(const printed_sheet&)> sheet_done)
    : lines_per_sheet_(lines_per_sheet < 1 ? 1 : lines_per_sheet), sheet_done_(std::move(sheet_done)) {
    sheet_.number = 1;
}

printed_cell& printed_sheets::cell_here() {
    // Room for a row of three columns, so that a line seldom grows.
    constexpr std::size_t usual_line = 160;
    while (sheet_.line_count <= line_) {
        if (sheet_.lines.size() <= sheet_.line_count) {
            sheet_.lines.emplace_back(usual_line);
            sheet_.lengths.push_back(0);
        }
        // The cells of the line's last use are cleared as it is taken again.
        std::vector<printed_cell>& line = sheet_.lines[sheet_.line_count];
        std::fill(line.begin(), line.begin() + static_cast<long>(sheet_.lengths[sheet_.line_count]), printed_cell{});
        sheet_.lengths[sheet_.line_count++] = 0;
    }
    std::vector<printed_cell>& line = sheet_.lines[line_];
    if (line.size() <= column_) line.resize(2 * column_ + 1);
    std::size_t& length = sheet_.lengths[line_];
    if (length <= column_) length = column_ + 1;
    return line[column_];
}

void printed_sheets::clear_sheet() {
    sheet_.line_count = 0;
    inked_ = false;
    line_ = 0;
    column_ = 0;
}

void printed_sheets::put_glyph(unsigned char byte) {
    // A blank (or the NUL an empty slot writes) leaves no ink.
    if (byte != ' ' && byte != 0) {
        printed_cell& cell = cell_here();
        cell.byte = byte;
        cell.bold = bold_;
        inked_ = true;
    }
    ++column_;
}

void printed_sheets::end_underscores() {
    if (underscores_ == 0) return;
    const std::size_t count = underscores_;
    underscores_ = 0;
    const std::size_t back = column_;
    column_ = underscores_column_;
    if (count >= printed_rule_width) {
        for (std::size_t i = 0; i < count; ++i) {
            cell_here().underlined = true;
            ++column_;
        }
        inked_ = true;
    } else {
        for (std::size_t i = 0; i < count; ++i) put_glyph('_');
    }
    column_ = back;
}

void printed_sheets::line_feed() {
    ++line_;
    if (static_cast<long>(line_) >= lines_per_sheet_) {
        // Continuous paper: the next line is the next sheet's first.
        form_feed();
    }
}

void printed_sheets::form_feed() {
    if (inked_) sheet_done_(sheet_);
    ++sheet_.number;
    clear_sheet();
}

void printed_sheets::feed(std::string_view bytes) {
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (escape_left_ > 0) {
            // ESC/P: E and G turn bold on, F and H off; A takes one byte
            // more (the line spacing); the others take none.
            --escape_left_;
            if (escape_command_) {
                escape_command_ = false;
                if (b == 'E' || b == 'G') bold_ = true;
                if (b == 'F' || b == 'H') bold_ = false;
                if (b == 'A') escape_left_ = 1;
            }
            continue;
        }
        if (b == '_') {
            if (underscores_ == 0) underscores_column_ = column_;
            ++underscores_;
            ++column_;
            continue;
        }
        end_underscores();
        switch (b) {
        case escape_byte:
            escape_left_ = 1;
            escape_command_ = true;
            break;
        case carriage_return_byte: column_ = 0; break;
        case line_feed_byte: line_feed(); break;
        case form_feed_byte: form_feed(); break;
        default: put_glyph(b); break;
        }
    }
}

void printed_sheets::finish() {
    end_underscores();
    if (inked_) sheet_done_(sheet_);
    clear_sheet();
}
