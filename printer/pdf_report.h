// The printed directory as a PDF, to mail round or print anywhere: the
// report the printer's layout writes for the settings of "printer.cfg",
// played on sheets (printer/printed_sheets.h) and drawn on A4 or Letter
// pages with cairo's PDF surface, in DejaVu Sans Mono through pango, the
// font embedded. Names are Unicode in the PDF, so they can be searched and
// copied as typed.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/failure.h"
#include "common/record.h"
#include "common/settings.h"

enum class paper_size { a4, letter };

// "a4" or "letter", letter case ignored. False for any other name.
bool paper_named(std::string_view name, paper_size& paper);
// The paper of the locale's LC_PAPER (Letter where it says 216 x 279 mm,
// A4 for anything else), as the environment sets it.
paper_size locale_paper();

struct pdf_options {
    paper_size paper = paper_size::a4;
    std::string date;  // the first page's "MM/DD/YY"; empty for today's
};

// Takes the text to write, in pieces; false when it could not be written.
using byte_sink = std::function<bool(std::string_view)>;
// The failure when a byte_sink refused a piece: no file, as the output
// says why itself.
inline failure piece_refused() { return {failed::write, {}, 0, {}}; }

// Writes the PDF of the entries the printer's state holds (selected, in
// file order) for its settings: sorted, laid out and paged as the printout.
// The failure: write (no file) when write refused a piece, or create (no
// file, the reason in words) when the PDF could not be made. The state is
// left as at its reset.
failure make_pdf_report(const pdf_options& options, const byte_sink& write);

// The PDF's bytes for these inputs, as render_report gives the printout's.
std::string render_pdf_report(const printer_settings& s, const std::vector<employee_record>& records,
                              const std::string& selection, const pdf_options& options);
