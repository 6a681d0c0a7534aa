// The directory as one web page for the intranet share: self-contained (no
// script, style or font from elsewhere), the entries sorted and grouped by
// letter as the printed directory has them, with name, extension and
// department, highlighted entries in bold, a search box that filters as
// one types (`staff.html#q=baker` gives it in the address; without script
// the whole list shows), and a print style sheet. Only the four directory
// fields and the highlight go into the page; every stored byte is written
// as the text it shows, escaped.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/record.h"
#include "printer/pdf_report.h"

struct web_page_options {
    std::string selection = "ALL";  // named in the title when not ALL
    std::string date;               // "MM/DD/YY"; empty for today's
};

// Writes the page of the entries the printer's state holds (selected, in
// file order). False when write failed. The state is left as at its reset.
bool write_web_page(const web_page_options& options, const byte_sink& write);

// Appends stored text (code page 437) as HTML text: UTF-8, with & < > " '
// as character references and the control bytes as the characters the
// code page shows for them.
void append_html_text(std::string& out, std::string_view stored);

// The page's bytes for these inputs.
std::string render_web_page(const std::vector<employee_record>& records, const web_page_options& options);
