// The report as a printer puts it on paper: the byte stream the layout
// writes for an Epson-compatible printer, played on sheets of character
// cells. A carriage return goes back to the line's start, a line feed down
// a line and a form feed on to a new sheet; what is written over a cell
// again is printed over it, so a rule of underscores under a line becomes
// its underline, and what stands between bold-on and bold-off is bold.
// This is how the PDF takes its pages from the printer's own layout.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// One character place on a sheet.
struct printed_cell {
    unsigned char byte = 0;  // the code page 437 character printed, 0 for none
    bool bold = false;
    bool underlined = false;
};

// A sheet's lines: the first line_count of lines, each holding
// lengths[i] cells, to the last place printed on it (what lies behind is
// room kept from sheet to sheet).
struct printed_sheet {
    std::vector<std::vector<printed_cell>> lines;
    std::vector<std::size_t> lengths;
    std::size_t line_count = 0;
    long number = 0;  // counted from 1
};

// The run of underscores, written in one piece, that the layout draws as
// the rule under a letter group's first line; a shorter run is text.
constexpr std::size_t printed_rule_width = 39;

class printed_sheets {
public:
    // Each sheet is handed to `sheet_done` when it is complete. A sheet
    // takes at most lines_per_sheet lines (a form feed ends it before):
    // the 1-column layout has no page ends and runs on, as on continuous
    // paper, from sheet to sheet.
    printed_sheets(long lines_per_sheet, std::function<void(const printed_sheet&)> sheet_done);

    // The report's bytes in order, in pieces of any size.
    void feed(std::string_view bytes);
    // After the last byte: a sheet that holds anything not yet handed on is.
    void finish();

private:
    void put_glyph(unsigned char byte);
    void end_underscores();
    void line_feed();
    void form_feed();
    void clear_sheet();
    printed_cell& cell_here();

    long lines_per_sheet_;
    std::function<void(const printed_sheet&)> sheet_done_;
    printed_sheet sheet_;
    bool inked_ = false;  // whether the sheet holds anything printed
    std::size_t line_ = 0;
    std::size_t column_ = 0;
    bool bold_ = false;
    // An escape sequence under way: how many bytes of it are still to come.
    int escape_left_ = 0;
    bool escape_command_ = false;
    // Underscores written one after the other, not yet printed.
    std::size_t underscores_ = 0;
    std::size_t underscores_column_ = 0;
};
