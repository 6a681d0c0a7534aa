// The printed directory as a PDF (scrivo --pdf), read back by poppler's
// tools: the text page by page against the disk report, the embedded font,
// the paper, and a page turned into a picture for the bold and underline.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "printer/pdf_report.h"
#include "printer/scrivo.h"
#include "tests/support/data_files.h"
#include "tests/support/failing_disk.h"
#include "tests/support/published_directory.h"
#include "tests/support/settings_values.h"
#include "tests/support/test_dir.h"

namespace {

const std::string report_date = "03/05/91";

struct scrivo_run {
    int status;
    std::string errors;
};

scrivo_run scrivo_with(std::vector<std::string> args) {
    args.insert(args.begin(), "scrivo");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    scrivo_context context;
    context.console = std::tmpfile();
    context.out = std::tmpfile();
    context.errors = std::tmpfile();
    context.date = report_date;
    context.wait_for_lock = no_lock_wait;
    scrivo_run r;
    r.status = scrivo_main(static_cast<int>(args.size()), argv.data(), context);
    std::fclose(context.console);
    std::fclose(context.out);
    std::rewind(context.errors);
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, context.errors)) > 0) r.errors.append(buf, n);
    std::fclose(context.errors);
    return r;
}

long page_count(const std::string& pdf) {
    const command_result info = run_command("pdfinfo " + quoted(pdf));
    std::smatch m;
    if (!std::regex_search(info.out, m, std::regex("Pages: +([0-9]+)"))) return -1;
    return std::stol(m[1]);
}

std::string page_text(const std::string& pdf, long page) {
    const std::string n = std::to_string(page);
    return run_command("pdftotext -layout -enc UTF-8 -f " + n + " -l " + n + " " + quoted(pdf) + " -").out;
}

// The disk report's pages as UTF-8 text (the NUL of an empty slot a blank),
// those with nothing on them left out.
std::vector<std::string> disk_pages(const std::string& report) {
    std::vector<std::string> pages;
    std::size_t from = 0;
    const std::string page_end = "\x0c\r\n\r";
    for (;;) {
        const std::size_t end = report.find(page_end, from);
        std::string page = cp437_to_utf8(report.substr(from, end == std::string::npos ? end : end - from));
        std::replace(page.begin(), page.end(), '\0', ' ');
        if (!words_of(page).empty()) pages.push_back(page);
        if (end == std::string::npos) break;
        from = end + page_end.size();
    }
    return pages;
}

class PdfReport : public ::testing::Test {
protected:
    temp_work_dir work;
};

// Every entry, in order and on the same page as the disk report has it, for
// each layout with pages; the header of page 1 shows the date, the others
// their number.
TEST_F(PdfReport, TextGivesTheDiskReportsEntriesPageByPage) {
    const printer_settings layouts[] = {
        changed(epson_base, {.rows_per_page = 8}),
        changed(hp_base, {.columns_per_page = 3, .rows_per_page = 5, .landscape = 1, .portrait = 0}),
        changed(generic_base, {.rows_per_page = 20, .left_margin = 4}),
        // The disk file's settings: the PDF is the printout all the same.
        changed(disk_base, {.columns_per_page = 3, .rows_per_page = 7}),
    };
    write_employees(published_directory());
    for (const printer_settings& layout : layouts) {
        SCOPED_TRACE(format_settings(layout));
        write_settings(changed(layout, {.printer_hp = 0, .printer_epson = 0, .printer_disk = 1}));
        ASSERT_EQ(scrivo_with({"ALL"}).status, 0);
        const std::vector<std::string> disk = disk_pages(read_file_bytes("directry.prn"));
        write_settings(layout);
        const scrivo_run made = scrivo_with({"--pdf", "staff.pdf", "ALL"});
        ASSERT_EQ(made.status, 0) << made.errors;
        EXPECT_EQ(made.errors, "");
        // Where the entries fill the last page, the printout goes on to a
        // page with its header alone, as a printer's does.
        const long pages = page_count("staff.pdf");
        const bool filled = pages == static_cast<long>(disk.size()) + 1;
        ASSERT_TRUE(pages == static_cast<long>(disk.size()) || filled) << pages;
        if (filled) {
            EXPECT_EQ(words_of(page_text("staff.pdf", pages)),
                      (std::vector<std::string>{"Page:", std::to_string(pages)}));
        }
        for (std::size_t p = 0; p < disk.size(); ++p) {
            SCOPED_TRACE("page " + std::to_string(p + 1));
            std::vector<std::string> words = words_of(page_text("staff.pdf", static_cast<long>(p + 1)));
            const std::vector<std::string> header = p == 0 ? std::vector<std::string>{report_date}
                                                           : std::vector<std::string>{"Page:", std::to_string(p + 1)};
            ASSERT_GE(words.size(), header.size());
            EXPECT_EQ(std::vector<std::string>(words.begin(), words.begin() + static_cast<long>(header.size())),
                      header);
            words.erase(words.begin(), words.begin() + static_cast<long>(header.size()));
            EXPECT_EQ(words, words_of(disk[p]));
        }
    }
    // The accented names and the markup come back as typed.
    const std::string all = run_command("pdftotext -enc UTF-8 staff.pdf -").out;
    for (const std::string& name :
         {std::string("Ångströmsdottir, Åsa"), std::string("Müller, Jürgen"), markup_name + ", Tést"})
        EXPECT_NE(all.find(name), std::string::npos) << name;
}

TEST_F(PdfReport, PadCharacterRunsToTheExtensionAsOnThePrintout) {
    write_settings(changed(epson_base, {.pad_char = '.'}));
    write_employees({employee("Baker", "Tom", "7", "SALES")});
    ASSERT_EQ(scrivo_with({"--pdf", "staff.pdf"}).status, 0);
    EXPECT_NE(page_text("staff.pdf", 1).find("Baker, Tom.........................7"), std::string::npos)
        << page_text("staff.pdf", 1);
}

TEST_F(PdfReport, DejaVuIsEmbeddedWithItsUnicodeMap) {
    write_settings(changed(epson_base, {.rows_per_page = 22, .pad_char = '.'}));
    write_employees(published_directory());
    ASSERT_EQ(scrivo_with({"--pdf", "staff.pdf"}).status, 0);
    const command_result fonts = run_command("pdffonts staff.pdf");
    ASSERT_EQ(fonts.status, 0);
    // name, type, encoding, then emb, sub and uni: yes.
    for (const std::string font : {"DejaVuSansMono", "DejaVuSansMono-Bold"})
        EXPECT_TRUE(std::regex_search(fonts.out, std::regex("\\+" + font + " .* yes +yes +yes "))) << font << "\n"
                                                                                                   << fonts.out;
    // The README's picture of a page is made by this command.
    if (const char* keep = std::getenv("RINGWELL_KEEP_PICTURES"); keep && *keep) {
        const std::string picture = quoted(std::string(keep) + "/pdf-page");
        EXPECT_EQ(run_command("pdftoppm -png -r 80 -f 1 -l 1 -singlefile staff.pdf " + picture).status, 0);
    }
}

TEST_F(PdfReport, PaperAndOrientation) {
    struct paper_case {
        printer_settings settings;
        std::vector<std::string> paper;
        std::string size;
    } cases[] = {
        {epson_base, {"--paper", "a4"}, "595.276 x 841.89"},
        {epson_base, {"--paper=Letter"}, "612 x 792"},
        {changed(hp_base, {.columns_per_page = 3, .landscape = 1, .portrait = 0}),
         {"--paper", "A4"},
         "841.89 x 595.276"},
        {changed(hp_base, {.landscape = 1, .portrait = 0}), {"--paper", "letter"}, "792 x 612"},
        // Without --paper, the C locale's: A4.
        {epson_base, {}, "595.276 x 841.89"},
    };
    write_employees(published_directory());
    for (const paper_case& c : cases) {
        SCOPED_TRACE(c.size);
        write_settings(c.settings);
        std::vector<std::string> args = {"--pdf", "staff.pdf"};
        args.insert(args.end(), c.paper.begin(), c.paper.end());
        ASSERT_EQ(scrivo_with(args).status, 0);
        EXPECT_NE(run_command("pdfinfo staff.pdf").out.find("Page size:       " + c.size + " pts"), std::string::npos)
            << run_command("pdfinfo staff.pdf").out;
    }
}

// A page as a grey picture (PGM), and the darkness of its places.
struct picture {
    long width = 0, height = 0;
    std::string pixels;
    double dpi = 0;

    // 0 for white, 1 for black, at a place given in points.
    double darkness(double x, double y) const {
        const long px = static_cast<long>(x * dpi / 72), py = static_cast<long>(y * dpi / 72);
        if (px < 0 || py < 0 || px >= width || py >= height) return 0;
        return 1 - static_cast<unsigned char>(pixels[static_cast<std::size_t>(py * width + px)]) / 255.0;
    }
    double mean_darkness(double x0, double y0, double x1, double y1) const {
        double sum = 0;
        long n = 0;
        for (double y = y0; y < y1; y += 72 / dpi)
            for (double x = x0; x < x1; x += 72 / dpi, ++n) sum += darkness(x, y);
        return n ? sum / static_cast<double>(n) : 0;
    }
};

picture page_picture(const std::string& pdf, long page, double dpi) {
    const std::string n = std::to_string(page);
    const std::string file = "page-" + n;
    run_command("pdftoppm -gray -r " + std::to_string(static_cast<int>(dpi)) + " -f " + n + " -l " + n +
                " -singlefile " + quoted(pdf) + " " + file);
    const std::string bytes = read_file_bytes(file + ".pgm");
    picture p;
    p.dpi = dpi;
    std::smatch m;
    if (!std::regex_search(bytes.begin(), bytes.begin() + static_cast<long>(std::min<std::size_t>(bytes.size(), 64)), m,
                           std::regex("^P5\\s+([0-9]+)\\s+([0-9]+)\\s+255\\s")))
        return p;
    p.width = std::stol(m[1]);
    p.height = std::stol(m[2]);
    p.pixels = bytes.substr(static_cast<std::size_t>(m.length(0)));
    return p;
}

struct word_box {
    double x0, y0, x1, y1;
    std::string text;
};

std::vector<word_box> word_boxes(const std::string& pdf, long page) {
    const std::string n = std::to_string(page);
    const std::string html =
        run_command("pdftotext -bbox -enc UTF-8 -f " + n + " -l " + n + " " + quoted(pdf) + " -").out;
    std::vector<word_box> words;
    const std::regex word(
        "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>");
    for (auto it = std::sregex_iterator(html.begin(), html.end(), word); it != std::sregex_iterator(); ++it)
        words.push_back({std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4]), (*it)[5]});
    return words;
}

// Whether a line of pixels between the word's middle and a little below
// it is dark from x0 to x1: the rule under a letter group's first line.
bool ruled(const picture& p, const word_box& w, double x0, double x1) {
    for (double y = (w.y0 + w.y1) / 2; y < w.y1 + 2; y += 72 / p.dpi) {
        long dark = 0, all = 0;
        for (double x = x0; x < x1; x += 72 / p.dpi, ++all) dark += p.darkness(x, y) > 0.5;
        if (all > 0 && dark >= all * 95 / 100) return true;
    }
    return false;
}

// What only a picture shows: the highlighted entry's text is bold, and the
// first line of each letter group is underlined from its letter to the end
// of its extension, the other lines not.
TEST_F(PdfReport, PictureShowsBoldHighlightsAndUnderlinedGroups) {
    write_settings(changed(epson_base, {.rows_per_page = 10}));
    write_employees({employee("Aaron", "Ann", "4100"), employee("Abel", "Ann", "4101", "", '*'),
                     employee("Abel", "Ann", "4102"), employee("Bates", "Bob", "4103")});
    ASSERT_EQ(scrivo_with({"--pdf", "staff.pdf"}).status, 0);
    const picture p = page_picture("staff.pdf", 1, 200);
    ASSERT_GT(p.width, 0);
    const std::vector<word_box> words = word_boxes("staff.pdf", 1);
    const auto find = [&](const std::string& text, std::size_t nth = 0) -> const word_box& {
        for (const word_box& w : words)
            if (w.text == text && nth-- == 0) return w;
        ADD_FAILURE() << "no word " << text;
        return words.front();
    };
    const auto ink = [&](const word_box& w) { return p.mean_darkness(w.x0, w.y0, w.x1, (w.y0 + w.y1) / 2); };
    // "Ann" of the highlighted Abel and of the other one.
    const word_box& bold = find("Ann", 1);
    const word_box& plain = find("Ann", 2);
    EXPECT_GT(ink(bold), 1.2 * ink(plain)) << ink(bold) << " " << ink(plain);
    EXPECT_LT(ink(find("Ann", 0)), 1.1 * ink(plain));  // Aaron's, not highlighted

    // Each group's first line, from its letter to the end of its extension.
    for (const auto& [letter, ext] : {std::pair{"A", "4100"}, std::pair{"B", "4103"}}) {
        const word_box& l = find(letter);
        EXPECT_TRUE(ruled(p, find(ext), l.x0, find(ext).x1)) << letter;
    }
    for (const char* ext : {"4101", "4102"}) {
        const word_box& e = find(ext);
        EXPECT_FALSE(ruled(p, e, find("A").x0, e.x1)) << ext;
    }
}

TEST_F(PdfReport, OneColumnRunsOnFromPageToPage) {
    // The 1-column printout has no page ends: the PDF's pages end where the
    // paper does, and each entry comes once, in order.
    write_settings(changed(epson_base, {.columns_per_page = 1, .lines_per_inch = 8}));
    write_employees(numbered_entries(150, 'N', 3));
    ASSERT_EQ(scrivo_with({"--pdf", "staff.pdf"}).status, 0);
    const long pages = page_count("staff.pdf");
    EXPECT_GE(pages, 2);
    std::vector<std::string> names;
    for (long page = 1; page <= pages; ++page)
        for (const std::string& w : words_of(page_text("staff.pdf", page)))
            if (w.size() == 4 && w[0] == 'N') names.push_back(w);
    ASSERT_EQ(names.size(), 150u);
    for (int i = 0; i < 150; ++i) EXPECT_EQ(names[static_cast<std::size_t>(i)], numbered_name('N', 3, i));
}

TEST_F(PdfReport, DepartmentSelectsAsThePrinterDoes) {
    write_settings(epson_base);
    write_employees(published_directory());
    ASSERT_EQ(scrivo_with({"--pdf", "ops.pdf", "OPS"}).status, 0);
    const std::string text = run_command("pdftotext -enc UTF-8 ops.pdf -").out;
    EXPECT_NE(text.find("Müller"), std::string::npos);
    EXPECT_NE(text.find("Novák"), std::string::npos);
    EXPECT_EQ(text.find("Baker"), std::string::npos);
    // "ops" is another department, as for the printer.
    ASSERT_EQ(scrivo_with({"--pdf", "none.pdf", "ops"}).status, 0);
    EXPECT_EQ(page_count("none.pdf"), 1);
    EXPECT_EQ(words_of(run_command("pdftotext none.pdf -").out), std::vector<std::string>{report_date});
    // A code with a letter beyond ASCII, typed in UTF-8.
    write_employees({employee(stored("Groß"), stored("Jörg"), "1",
                              "S\x8E"
                              "LES"),
                     employee("Baker", "Tom", "2", "SALES")});
    ASSERT_EQ(scrivo_with({"--pdf", "sales.pdf", "S\xC3\x84LES"}).status, 0);
    EXPECT_EQ(words_of(run_command("pdftotext -enc UTF-8 sales.pdf -").out),
              (std::vector<std::string>{report_date, "G", "Groß,", "Jörg", "1"}));
}

TEST_F(PdfReport, ControlBytesInANamePrintAsText) {
    write_settings(epson_base);
    write_employees({employee(std::string("A\x01") + "b\rc", "D"), employee("Eve", "F", "", "", '\r')});
    ASSERT_EQ(scrivo_with({"--pdf", "staff.pdf"}).status, 0);
    // The layout's own line and carriage bytes in a name print as '?', the
    // others as the code page shows them.
    EXPECT_NE(page_text("staff.pdf", 1).find("A☺b?c, D"), std::string::npos) << page_text("staff.pdf", 1);
    // So does a highlight byte, which prints in front of the name.
    EXPECT_NE(page_text("staff.pdf", 1).find("?Eve, F"), std::string::npos) << page_text("staff.pdf", 1);
}

TEST_F(PdfReport, FileIsReplacedWholeAndTheDirectorysOwnFilesAreRefused) {
    write_settings(epson_base);
    write_employees(published_directory());
    const std::string employees = read_file_bytes("emplist.dat");
    ASSERT_EQ(scrivo_with({"--pdf", "staff.pdf"}).status, 0);
    EXPECT_EQ(mode_of("staff.pdf"), 0600u);
    EXPECT_EQ(read_file_bytes("staff.pdf").rfind("%PDF-", 0), 0u);
    ASSERT_EQ(std::system("chmod 0644 staff.pdf"), 0);
    ASSERT_EQ(scrivo_with({"--pdf", "staff.pdf"}).status, 0);
    EXPECT_EQ(mode_of("staff.pdf"), 0644u);  // a file replaced keeps its mode

    for (const std::string own : {"emplist.dat", "printer.cfg", "emplist.lck", "./emplist.tmp", "emplist.cut"}) {
        const scrivo_run r = scrivo_with({"--pdf", own});
        EXPECT_EQ(r.status, scrivo_exit_failure) << own;
        EXPECT_NE(r.errors.find("one of the directory's own files"), std::string::npos) << r.errors;
    }
    EXPECT_EQ(read_file_bytes("emplist.dat"), employees);
    EXPECT_FALSE(file_exists("emplist.tmp"));
    EXPECT_FALSE(file_exists("emplist.cut"));
}

// A PDF holds the directory's people: a new one is its owner's alone even
// in a directory set up for a group.
TEST_F(PdfReport, ANewFileIsPrivateInAGroupDirectory) {
    write_settings(epson_base);
    write_employees(published_directory());
    ASSERT_EQ(chmod(".", 02770), 0);
    const mode_t old = umask(002);
    const int status = scrivo_with({"--pdf", "staff.pdf"}).status;
    umask(old);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(mode_of("staff.pdf"), 0600u) << std::oct << mode_of("staff.pdf");
}

TEST_F(PdfReport, AFailedWriteLeavesThePreviousFileWhole) {
    write_settings(epson_base);
    write_employees(published_directory());
    ASSERT_EQ(scrivo_with({"--pdf", "staff.pdf"}).status, 0);
    const std::string before = read_file_bytes("staff.pdf");
    // A disk that fills part way through the new PDF: cairo is told, and
    // the scratch file goes.
    write_employees(numbered_entries(3000, 'N', 4));
    scrivo_run r;
    {
        const failing_disk full(failing_disk::fails::writes, 20000, ENOSPC);
        r = scrivo_with({"--pdf", "staff.pdf"});
    }
    EXPECT_EQ(r.status, scrivo_exit_failure);
    EXPECT_EQ(r.errors, "scrivo: staff.pdf: No space left on device\n");
    EXPECT_EQ(read_file_bytes("staff.pdf"), before);
    EXPECT_EQ(run_command("ls").out, "emplist.dat\nemplist.lck\nprinter.cfg\nstaff.pdf\n");
}

TEST_F(PdfReport, UsageErrorsAndMissingFiles) {
    const std::vector<std::vector<std::string>> usage = {{"--pdf"},
                                                         {"--pdf", "x.pdf", "--paper", "a5"},
                                                         {"--pdf", "x.pdf", "--paper"},
                                                         {"--pdf", "x.pdf", "ALL", "OPS"},
                                                         {"--pdf", "x.pdf", "--colour"}};
    for (const auto& args : usage) {
        const scrivo_run r = scrivo_with(args);
        EXPECT_EQ(r.status, scrivo_exit_usage) << args.back();
        EXPECT_NE(r.errors.find("Try 'scrivo --help'"), std::string::npos) << r.errors;
    }
    EXPECT_FALSE(file_exists("x.pdf"));
    const scrivo_run missing = scrivo_with({"--pdf", "x.pdf"});
    EXPECT_EQ(missing.status, scrivo_exit_failure);
    EXPECT_EQ(missing.errors, "scrivo: emplist.dat: No such file or directory\n");
    EXPECT_FALSE(file_exists("x.pdf"));
}

}  // namespace
