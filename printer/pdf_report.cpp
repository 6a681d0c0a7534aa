#include "printer/pdf_report.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <langinfo.h>
#include <locale.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "printer/control_codes.h"
#include "printer/layout.h"
#include "printer/printed_directory.h"
#include "printer/printed_sheets.h"
#include "printer/scrivo_state.h"
#include "printer/selection.h"
#include "printer/sorting.h"
#include "text/cp437.h"

namespace {

constexpr double points_per_mm = 72.0 / 25.4;
// What printers leave unprinted at every edge, about a quarter inch.
constexpr double sheet_margin = 12 * points_per_mm;
// The largest type, as a printer's 10 characters an inch, and the line
// pitch the type needs, as a share of its size.
constexpr double largest_type = 12;
constexpr double line_share = 1.17;
// DejaVu Sans Mono's advance, as a share of its size, to choose the size
// by; the pages are then laid out with the advance the font gives.
constexpr double advance_share = 1233.0 / 2048.0;
constexpr const char* font_family = "DejaVu Sans Mono";

struct paper_points {
    double width, height;
};

paper_points points_of(paper_size paper) {
    if (paper == paper_size::letter) return {8.5 * 72, 11 * 72};
    return {210 * points_per_mm, 297 * points_per_mm};
}

// How the sheets are put on the pages: the type size, the line pitch and
// the lines of a sheet.
struct page_plan {
    paper_points page;
    double type_size;
    double pitch;
    long lines_per_sheet;
};

page_plan plan_pages(const printer_settings& s, long rows, paper_size paper) {
    page_plan plan{};
    plan.page = points_of(paper);
    if (s.landscape) std::swap(plan.page.width, plan.page.height);
    const double usable_width = plan.page.width - 2 * sheet_margin;
    const double usable_height = plan.page.height - 2 * sheet_margin;
    const long margin = s.left_margin > 0 ? s.left_margin : 0;
    // The characters of a full row, as the layout writes it.
    double row_width = 80;
    switch (s.columns_per_page) {
    case 1: row_width = 39 + margin; break;
    case 2: row_width = 80 + 2 * margin; break;
    case 3: row_width = 121 + margin; break;
    default: break;
    }
    plan.pitch = s.lines_per_inch > 0 ? 72.0 / s.lines_per_inch : 12;
    if (s.columns_per_page == 2 || s.columns_per_page == 3) {
        // A page's rows, under the blank line, the header and the blank
        // line that the layout writes before them, all on one sheet.
        const long lines = rows + 3;
        plan.pitch = std::min(plan.pitch, usable_height / static_cast<double>(lines));
        // One line more than the page's, so that only the form feed ends it.
        plan.lines_per_sheet = lines + 1;
    } else {
        plan.pitch = std::min(plan.pitch, usable_height);
        plan.lines_per_sheet = std::max(1L, static_cast<long>(usable_height / plan.pitch));
    }
    plan.type_size = std::min({largest_type, plan.pitch / line_share, usable_width / (row_width * advance_share)});
    return plan;
}

template <typename T, void (*Free)(T*)>
struct freer {
    void operator()(T* p) const { Free(p); }
};
template <typename T, void (*Free)(T*)>
using owned = std::unique_ptr<T, freer<T, Free>>;

void unref_object(void* p) { g_object_unref(p); }
struct object_freer {
    void operator()(void* p) const { unref_object(p); }
};

// A font of the family at the plan's size, and the glyph and UTF-8 text of
// each code page 437 character in it.
struct cell_font {
    std::unique_ptr<PangoFont, object_freer> font;
    cairo_scaled_font_t* scaled = nullptr;  // owned by font
    struct character {
        unsigned long glyph = 0;
        char utf8[4] = {};
        int size = 0;  // of utf8
    };
    std::array<character, 256> characters{};
    double advance = 0;
    double ascent = 0;
    double underline_position = 0;  // below the baseline
    double underline_thickness = 0;
};

// The PDF that cannot be made, for the reason.
failure not_made(std::string reason) { return {failed::create, {}, 0, std::move(reason)}; }

failure load_font(PangoFontMap* map, PangoContext* context, double size, bool bold, cell_font& f) {
    owned<PangoFontDescription, pango_font_description_free> description(pango_font_description_new());
    pango_font_description_set_family(description.get(), font_family);
    pango_font_description_set_weight(description.get(), bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_absolute_size(description.get(), size * PANGO_SCALE);
    f.font.reset(pango_font_map_load_font(map, context, description.get()));
    if (!f.font) return not_made(std::string("no font for ") + font_family + " (Debian fonts-dejavu-core)");
    f.scaled = pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(f.font.get()));
    if (!f.scaled || cairo_scaled_font_status(f.scaled) != CAIRO_STATUS_SUCCESS)
        return not_made(std::string("the font ") + font_family + " cannot be used");
    for (int b = 1; b < 256; ++b) {
        std::string text;
        append_utf8(text, cp437_to_unicode(static_cast<unsigned char>(b)));
        cell_font::character& ch = f.characters[b];
        std::memcpy(ch.utf8, text.data(), text.size());
        ch.size = static_cast<int>(text.size());
        cairo_glyph_t* glyphs = nullptr;
        int count = 0;
        if (cairo_scaled_font_text_to_glyphs(f.scaled, 0, 0, text.data(), static_cast<int>(text.size()), &glyphs,
                                             &count, nullptr, nullptr, nullptr) == CAIRO_STATUS_SUCCESS &&
            count == 1)
            ch.glyph = glyphs[0].index;
        cairo_glyph_free(glyphs);
    }
    cairo_font_extents_t extents;
    cairo_scaled_font_extents(f.scaled, &extents);
    f.ascent = extents.ascent;
    cairo_text_extents_t blank;
    cairo_scaled_font_text_extents(f.scaled, "M", &blank);
    f.advance = blank.x_advance;
    owned<PangoFontMetrics, pango_font_metrics_unref> metrics(pango_font_get_metrics(f.font.get(), nullptr));
    f.underline_position = -static_cast<double>(pango_font_metrics_get_underline_position(metrics.get())) / PANGO_SCALE;
    f.underline_thickness =
        static_cast<double>(pango_font_metrics_get_underline_thickness(metrics.get())) / PANGO_SCALE;
    if (f.underline_thickness <= 0) f.underline_thickness = size / 16;
    return {};
}

cairo_status_t write_piece(void* closure, const unsigned char* data, unsigned int length) {
    const auto* write = static_cast<const byte_sink*>(closure);
    if (!(*write)(std::string_view(reinterpret_cast<const char*>(data), length))) return CAIRO_STATUS_WRITE_ERROR;
    return CAIRO_STATUS_SUCCESS;
}

// Draws the sheets on the pages of the PDF, a page each.
class pdf_pages {
public:
    pdf_pages(cairo_t* cr, const page_plan& plan, const cell_font& regular, const cell_font& bold)
        : cr_(cr), plan_(plan), regular_(regular), bold_(bold) {}

    void draw(const printed_sheet& sheet) {
        for (std::size_t i = 0; i < sheet.line_count; ++i) draw_line(sheet.lines[i].data(), sheet.lengths[i], i);
        show_page_runs();
        cairo_show_page(cr_);
        ++pages_;
    }
    long pages() const { return pages_; }

private:
    double x_of(std::size_t column) const { return sheet_margin + static_cast<double>(column) * regular_.advance; }

    void draw_line(const printed_cell* line, std::size_t length, std::size_t index) {
        const double baseline = sheet_margin + static_cast<double>(index) * plan_.pitch + regular_.ascent;
        std::size_t i = 0;
        while (i < length) {
            if (line[i].byte == 0) {
                ++i;
                continue;
            }
            // A run of one weight, with the single blanks inside it; two
            // blanks or more begin a new run where the text resumes.
            const bool bold = line[i].bold;
            std::size_t end = i;
            std::size_t j = i;
            while (j < length) {
                if (line[j].byte != 0) {
                    if (line[j].bold != bold) break;
                    end = ++j;
                } else if (j + 1 < length && line[j + 1].byte != 0 && line[j + 1].bold == bold) {
                    ++j;
                } else {
                    break;
                }
            }
            show_run(line, i, end, bold ? bold_ : regular_, baseline);
            i = end;
        }
        bool underlined = false;
        for (i = 0; i < length;) {
            if (!line[i].underlined) {
                ++i;
                continue;
            }
            std::size_t end = i;
            while (end < length && line[end].underlined) ++end;
            cairo_rectangle(cr_, x_of(i), baseline + regular_.underline_position, x_of(end) - x_of(i),
                            regular_.underline_thickness);
            underlined = true;
            i = end;
        }
        if (underlined) cairo_fill(cr_);
    }

    // A font's glyphs of a page, shown at once when the page is drawn: one
    // call a font and page instead of one a run.
    struct glyph_run {
        std::vector<cairo_glyph_t> glyphs;
        std::vector<cairo_text_cluster_t> clusters;
        std::string text;
    };

    void show_run(const printed_cell* line, std::size_t from, std::size_t to, const cell_font& font, double baseline) {
        glyph_run& run = &font == &bold_ ? bold_run_ : regular_run_;
        for (std::size_t c = from; c < to; ++c) {
            const unsigned char b = line[c].byte == 0 ? ' ' : line[c].byte;
            const cell_font::character& ch = font.characters[b];
            run.glyphs.push_back({ch.glyph, x_of(c), baseline});
            run.clusters.push_back({ch.size, 1});
            run.text.append(ch.utf8, static_cast<std::size_t>(ch.size));
        }
    }

    void show_page_runs() {
        for (glyph_run* run : {&regular_run_, &bold_run_}) {
            if (run->glyphs.empty()) continue;
            cairo_set_scaled_font(cr_, run == &bold_run_ ? bold_.scaled : regular_.scaled);
            cairo_show_text_glyphs(cr_, run->text.data(), static_cast<int>(run->text.size()), run->glyphs.data(),
                                   static_cast<int>(run->glyphs.size()), run->clusters.data(),
                                   static_cast<int>(run->clusters.size()), cairo_text_cluster_flags_t(0));
            run->glyphs.clear();
            run->clusters.clear();
            run->text.clear();
        }
    }

    cairo_t* cr_;
    const page_plan& plan_;
    const cell_font& regular_;
    const cell_font& bold_;
    long pages_ = 0;
    glyph_run regular_run_, bold_run_;
};

// The bytes the layout's own control sequences use, which an entry's text
// may hold as the characters code page 437 shows for them (◙ ♀ ♪ ←): in the
// stream they would move the paper, so they print as '?'.
void printable(char* text, std::size_t n) {
    for (std::size_t i = 0; i < n && text[i] != '\0'; ++i) {
        const char c = text[i];
        if (c == line_feed || c == form_feed || c == carriage_return || c == esc) text[i] = '?';
    }
}

failure draw_report(const pdf_options& options, const byte_sink& write) {
    // The printout as an Epson-compatible printer gets it, whatever the
    // printer type (the disk file too), its margin as blanks; every other
    // setting as the file has it.
    scrivo.settings.printer_disk = 0;
    scrivo.settings.printer_hp = 0;
    scrivo.settings.printer_epson = 1;
    scrivo.settings.condensed = 0;
    sort_entries();
    prepare_entries();
    const page_plan plan = plan_pages(scrivo.settings, scrivo.rows, options.paper);
    scrivo.report_date = options.date.empty() ? date_text() : options.date;
    for (long i = 0; i < scrivo.entry_count; ++i) {
        print_entry& e = scrivo.entry_table[static_cast<std::size_t>(i)];
        printable(e.last_name, sizeof e.last_name);
        printable(e.first_name, sizeof e.first_name);
        printable(e.phone_ext, sizeof e.phone_ext);
        printable(&e.highlight_flag, 1);  // printed in front of the name, whatever it holds
    }

    owned<cairo_surface_t, cairo_surface_destroy> surface(cairo_pdf_surface_create_for_stream(
        write_piece, const_cast<byte_sink*>(&write), plan.page.width, plan.page.height));
    cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_TITLE, "Staff directory");
    cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_CREATOR, "Ringwell");
    owned<cairo_t, cairo_destroy> cr(cairo_create(surface.get()));

    std::unique_ptr<PangoFontMap, object_freer> map(pango_cairo_font_map_new());
    std::unique_ptr<PangoContext, object_freer> context(pango_font_map_create_context(map.get()));
    // Unhinted, so that every advance is the font's own.
    owned<cairo_font_options_t, cairo_font_options_destroy> font_options(cairo_font_options_create());
    cairo_font_options_set_hint_metrics(font_options.get(), CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(font_options.get(), CAIRO_HINT_STYLE_NONE);
    pango_cairo_context_set_font_options(context.get(), font_options.get());
    cell_font regular, bold;
    if (failure f = load_font(map.get(), context.get(), plan.type_size, false, regular)) return f;
    if (failure f = load_font(map.get(), context.get(), plan.type_size, true, bold)) return f;

    pdf_pages pages(cr.get(), plan, regular, bold);
    printed_sheets sheets(plan.lines_per_sheet, [&pages](const printed_sheet& sheet) { pages.draw(sheet); });
    scrivo.report_stream.text_mode = false;
    scrivo.report_stream.sink = [&sheets](std::string_view piece) { sheets.feed(piece); };
    print_report();
    scrivo.report_stream.hand_on();
    scrivo.report_stream.sink = nullptr;
    sheets.finish();
    // A report with nothing on it still has its page.
    if (pages.pages() == 0) cairo_show_page(cr.get());
    cr.reset();
    cairo_surface_finish(surface.get());
    const cairo_status_t status = cairo_surface_status(surface.get());
    if (status == CAIRO_STATUS_WRITE_ERROR) return piece_refused();
    if (status != CAIRO_STATUS_SUCCESS)
        return not_made(std::string("the PDF could not be made: ") + cairo_status_to_string(status));
    return {};
}

}  // namespace

#if defined(__SANITIZE_ADDRESS__)
// Fontconfig keeps its configuration for the life of the process, and the C
// library the search path of a locale read from LOCPATH, which the leak
// checker of a sanitized build would report at exit.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\nleak:__argz_add_sep\n"; }
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
#endif

bool paper_named(std::string_view name, paper_size& paper) {
    std::string lower;
    for (char c : name) lower += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    if (lower == "a4") {
        paper = paper_size::a4;
        return true;
    }
    if (lower == "letter") {
        paper = paper_size::letter;
        return true;
    }
    return false;
}

paper_size locale_paper() {
    locale_t locale = newlocale(LC_PAPER_MASK, "", static_cast<locale_t>(0));
    if (locale == static_cast<locale_t>(0)) return paper_size::a4;
    // glibc gives each size in millimetres as a word in the low half of
    // the pointer's value, the rest of it undefined.
    const auto word = [locale](nl_item item) {
        return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(nl_langinfo_l(item, locale)));
    };
    const std::uint32_t width = word(_NL_PAPER_WIDTH);
    const std::uint32_t height = word(_NL_PAPER_HEIGHT);
    freelocale(locale);
    return width == 216 && height == 279 ? paper_size::letter : paper_size::a4;
}

failure make_pdf_report(const pdf_options& options, const byte_sink& write) {
    failure f = draw_report(options, write);
    scrivo.reset();
    return f;
}

std::string render_pdf_report(const printer_settings& s, const std::vector<employee_record>& records,
                              const std::string& selection, const pdf_options& options) {
    scrivo.reset();
    scrivo.settings = s;
    for (const employee_record& rec : records) take_record(rec, selection);
    std::string bytes;
    make_pdf_report(options, [&bytes](std::string_view piece) {
        bytes.append(piece);
        return true;
    });
    return bytes;
}

directory_form pdf_form(const pdf_options& options) {
    return [options](const byte_sink& write) { return make_pdf_report(options, write); };
}
