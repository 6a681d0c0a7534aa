// The printer control sequences: the HP and Epson set-up, the bold pairs,
// the end-of-job bytes, and the date text of the first page header.
#include <gtest/gtest.h>

#include <ctime>
#include <ostream>
#include <string>

#include "printer/control_codes.h"
#include "printer/layout.h"
#include "printer/scrivo.h"
#include "printer/scrivo_state.h"
#include "tests/support/printer_bytes.h"

namespace {

using namespace printer_bytes;

// Returns just what send_printer_setup writes for these settings. scrivo is one global shared with
// the printer code, so it is reset before the call, to start from an empty stream, and again
// afterwards, to leave nothing for the next test.
std::string setup_bytes(const printer_settings& s) {
    scrivo.reset();
    scrivo.settings = s;
    send_printer_setup();
    // Copied before the second reset, which would otherwise take the bytes with it.
    std::string bytes = scrivo.report_stream.bytes;
    scrivo.reset();
    return bytes;
}

// The name serves as the test's suffix, so it must be unique in the table and hold only letters,
// digits and underscores, as GoogleTest requires.
struct setup_case {
    const char* name;
    printer_settings settings;
    std::string expected;
};

// Cases show by their names in test output.
void PrintTo(const setup_case& c, std::ostream* os) { *os << c.name; }

// HP cases run in the order orientation, pitch and typeface, line spacing, margin. Condensed print
// sends the typeface before the pitch, the reverse of normal print, and three normal columns in
// landscape add one more sequence that ends in a blank. Epson spacing has sequences for 6, 8 and 4
// lines per inch only, so 5 sends nothing; for 4 the byte 0x12 is 18, in units of 1/72 inch.
// Literals are split after \x1b where a hex digit follows, because C++ would read that digit as
// part of the escape.
const setup_case setup_cases[] = {
    {"HpThreeColumnsLandscape", changed(hp_base, {.columns_per_page = 3, .landscape = 1, .portrait = 0}),
     "\x1b&l1O"
     "\x1b(s10H"
     "\x1b(s4T"
     "\x1b&k10.3H "
     "\x1b&l6D"
     "\x1b&a0L"},
    {"HpThreeColumnsLandscapeCondensed",
     changed(
         hp_base,
         {.columns_per_page = 3, .landscape = 1, .portrait = 0, .condensed = 1, .lines_per_inch = 8, .left_margin = 2}),
     "\x1b&l1O"
     "\x1b(s0T"
     "\x1b(s12H"
     "\x1b&l8D"
     "\x1b&a2L"},
    {"HpOneColumnPortrait", changed(hp_base, {.columns_per_page = 1, .left_margin = 5}),
     "\x1b&l0O"
     "\x1b(s10H"
     "\x1b(s4T"
     "\x1b&l6D"
     "\x1b&a5L"},
    {"HpTwoColumnsLandscape", changed(hp_base, {.landscape = 1, .portrait = 0, .lines_per_inch = 4}),
     "\x1b&l1O"
     "\x1b(s10H"
     "\x1b(s4T"
     "\x1b&l4D"
     "\x1b&a0L"},
    {"HpTwoColumnsCondensed", changed(hp_base, {.condensed = 1}),
     "\x1b&l0O"
     "\x1b(s0T"
     "\x1b(s12H"
     "\x1b&l6D"
     "\x1b&a0L"},
    {"HpThreeColumnsPortraitCondensed", changed(hp_base, {.columns_per_page = 3, .condensed = 1}),
     "\x1b&l0O"
     "\x1b(s0T"
     "\x1b(s12H"
     "\x1b&l6D"
     "\x1b&a0L"},
    // 3 columns in portrait without condensed print: no pitch or typeface.
    {"HpThreeColumnsPortraitNotCondensed", changed(hp_base, {.columns_per_page = 3}),
     "\x1b&l0O"
     "\x1b&l6D"
     "\x1b&a0L"},
    // Neither orientation: no orientation sequence; 3 columns then get no
    // pitch either.
    {"HpNeitherOrientationTwoColumns", changed(hp_base, {.portrait = 0}),
     "\x1b(s10H"
     "\x1b(s4T"
     "\x1b&l6D"
     "\x1b&a0L"},
    {"HpNeitherOrientationThreeColumns", changed(hp_base, {.columns_per_page = 3, .portrait = 0}),
     "\x1b&l6D"
     "\x1b&a0L"},
    // Landscape wins over portrait when both are set.
    {"HpBothOrientations", changed(hp_base, {.columns_per_page = 1, .landscape = 1}),
     "\x1b&l1O"
     "\x1b(s10H"
     "\x1b(s4T"
     "\x1b&l6D"
     "\x1b&a0L"},
    // Any number goes out as its decimal text.
    {"HpOddSpacingAndNegativeMargin", changed(hp_base, {.columns_per_page = 1, .lines_per_inch = 5, .left_margin = -3}),
     "\x1b&l0O"
     "\x1b(s10H"
     "\x1b(s4T"
     "\x1b&l5D"
     "\x1b&a-3L"},
    {"HpLargeSpacingAndMargin", changed(hp_base, {.columns_per_page = 1, .lines_per_inch = 12, .left_margin = 99}),
     "\x1b&l0O"
     "\x1b(s10H"
     "\x1b(s4T"
     "\x1b&l12D"
     "\x1b&a99L"},
    {"HpFourColumnsNotCondensed", changed(hp_base, {.columns_per_page = 4}),
     "\x1b&l0O"
     "\x1b&l6D"
     "\x1b&a0L"},
    {"HpFourColumnsCondensed", changed(hp_base, {.columns_per_page = 4, .condensed = 1}),
     "\x1b&l0O"
     "\x1b(s0T"
     "\x1b(s12H"
     "\x1b&l6D"
     "\x1b&a0L"},
    // Epson: the line spacing, and condensed print after it; no margin.
    {"EpsonSix", changed(epson_base, {.left_margin = 7}),
     "\x1b"
     "2"},
    {"EpsonEight", changed(epson_base, {.lines_per_inch = 8}),
     "\x1b"
     "0"},
    {"EpsonFour", changed(epson_base, {.lines_per_inch = 4}),
     std::string("\x1b"
                 "A\x12")},
    {"EpsonFive", changed(epson_base, {.lines_per_inch = 5}), ""},
    {"EpsonSixCondensed", changed(epson_base, {.columns_per_page = 3, .condensed = 1}),
     "\x1b"
     "2"
     "\x1b\x0f"},
    {"EpsonFiveCondensed", changed(epson_base, {.columns_per_page = 1, .condensed = 1, .lines_per_inch = 5}),
     "\x1b\x0f"},
    // Both printer types: the HP steps first, then the Epson steps.
    {"HpAndEpson", changed(epson_base, {.printer_hp = 1, .condensed = 1, .lines_per_inch = 8, .left_margin = 1}),
     "\x1b&l0O"
     "\x1b(s0T"
     "\x1b(s12H"
     "\x1b&l8D"
     "\x1b&a1L"
     "\x1b"
     "0"
     "\x1b\x0f"},
    {"Generic",
     changed(generic_base, {.columns_per_page = 3, .landscape = 1, .portrait = 0, .condensed = 1, .left_margin = 4}),
     ""},
};

// An empty fixture is enough: setup_bytes resets the shared state itself, and each table row runs
// as a test of its own.
class PrinterSetup : public ::testing::TestWithParam<setup_case> {};

TEST_P(PrinterSetup, SendsTheSequencesInOrder) {
    EXPECT_TRUE(same_bytes(setup_bytes(GetParam().settings), GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(Printers, PrinterSetup, ::testing::ValuesIn(setup_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// on and off hold the bytes of bold_on and bold_off, and end those of send_end_of_job. For a disk
// case end is not compared.
struct bold_case {
    const char* name;
    printer_settings settings;
    std::string on, off, end;
};

// Cases show by their names in test output.
void PrintTo(const bold_case& c, std::ostream* os) { *os << c.name; }

// The rows fix which printer type wins when several are set: disk over Epson, and Epson over HP.
// Normal Epson bold is a pair of sequences, E with G and F with H; condensed print keeps only G
// and H. Only condensed Epson puts 0x12 before the final form feed, while condensed HP and Generic
// end with the form feed alone.
const bold_case bold_cases[] = {
    {"Disk", disk_base, "", "", ""},
    {"DiskBesideEpsonAndHp", changed(epson_base, {.printer_hp = 1, .printer_disk = 1, .condensed = 1}), "", "", ""},
    {"Epson", epson_base,
     "\x1b"
     "E\x1b"
     "G",
     "\x1b"
     "F\x1b"
     "H",
     "\x0c"},
    {"EpsonCondensed", changed(epson_base, {.condensed = 1}),
     "\x1b"
     "G",
     "\x1b"
     "H",
     "\x12\x0c"},
    {"EpsonAndHp", changed(epson_base, {.printer_hp = 1}),
     "\x1b"
     "E\x1b"
     "G",
     "\x1b"
     "F\x1b"
     "H",
     "\x0c"},
    {"Hp", hp_base, "\x1b(s3B", "\x1b(s0B", "\x0c"},
    {"HpCondensed", changed(hp_base, {.columns_per_page = 3, .condensed = 1}), "\x1b(s3B", "\x1b(s0B", "\x0c"},
    {"Generic", changed(generic_base, {.condensed = 1}), "", "", "\x0c"},
};

class BoldAndEnd : public ::testing::TestWithParam<bold_case> {};

TEST_P(BoldAndEnd, UseTheSelectedPrintersSequences) {
    const bold_case& c = GetParam();
    scrivo.reset();
    scrivo.settings = c.settings;
    bold_on();
    EXPECT_TRUE(same_bytes(scrivo.report_stream.bytes, c.on));
    // The stream accumulates, so it is emptied between calls to compare each call's bytes alone.
    // The settings stay as they are.
    scrivo.report_stream.bytes.clear();
    bold_off();
    EXPECT_TRUE(same_bytes(scrivo.report_stream.bytes, c.off));
    // The end-of-job call is made for printers only; with printer_disk set the test stops after
    // the bold pair.
    if (!c.settings.printer_disk) {
        scrivo.report_stream.bytes.clear();
        send_end_of_job();
        EXPECT_TRUE(same_bytes(scrivo.report_stream.bytes, c.end));
    }
    // Keeps this case's settings and bytes out of the tests that run after it in the same process.
    scrivo.reset();
}

INSTANTIATE_TEST_SUITE_P(Printers, BoldAndEnd, ::testing::ValuesIn(bold_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// The whole report with no entry shows where the set-up, the header and the
// end bytes go, for each printer (1 column: a header without a date).
TEST(ReportFrame, SetUpHeaderRowAndEnd) {
    // An empty slot has a NUL where an entry has its highlight byte, and no name text, so the pad
    // character '.' set in both cases must not appear in it.
    const std::string empty = slot('\0', "", "");
    struct frame_case {
        printer_settings s;
        std::string expected;
    };
    // In both cases the order is set-up, header between bold on and bold off, one row holding the
    // empty slot, then the end bytes. The row's own LF CR comes after bold off. The HP margin of 2
    // appears only as the sequence ending in 2L, never as blanks, and the Epson job ends with 0x12
    // before the form feed.
    const frame_case cases[] = {
        {changed(epson_base, {.columns_per_page = 1, .condensed = 1, .lines_per_inch = 4, .pad_char = '.'}),
         std::string("\x1b"
                     "A\x12"
                     "\x1b\x0f") +
             "\x1bG"
             "\n\r"
             "\r"
             "\x1bH"
             "\n\r"
             " " +
             empty + "\x12\x0c"},
        {changed(hp_base, {.columns_per_page = 1, .left_margin = 2, .pad_char = '.'}),
         std::string("\x1b&l0O\x1b(s10H\x1b(s4T\x1b&l6D\x1b&a2L") +
             "\x1b(s3B"
             "\n\r"
             "\r"
             "\x1b(s0B"
             "\n\r"
             " " +
             empty + "\x0c"},
    };
    // A date is passed in although neither expected text contains it, which shows that the
    // 1-column header leaves it out.
    for (const auto& c : cases) EXPECT_TRUE(same_bytes(render_report(c.s, {}, "ALL", "12/31/99"), c.expected));
}

// The year is written in full and the month counts from 1, unlike the fields of std::tm.
struct date_case {
    int year, month, day;
    const char* text;
};

// Covers zero padding of month and day, and years whose last two digits are 00: both 2000 and 2100
// must give 00.
const date_case date_cases[] = {
    {1991, 3, 5, "03/05/91"},  {2000, 1, 1, "01/01/00"},   {2001, 12, 31, "12/31/01"},
    {2026, 11, 9, "11/09/26"}, {1999, 10, 10, "10/10/99"}, {2100, 7, 4, "07/04/00"},
};

TEST(DateText, IsMonthDayAndTwoDigitYear) {
    for (const auto& c : date_cases) {
        EXPECT_EQ(date_text(c.year, c.month, c.day), c.text);
        std::tm tm{};
        // tm_year counts from 1900 and tm_mon from 0, so March 1991 becomes 91 and 2. For 2100
        // tm_year is 200, which must still come out as two digits.
        tm.tm_year = c.year - 1900;
        tm.tm_mon = c.month - 1;
        tm.tm_mday = c.day;
        EXPECT_EQ(date_text(tm), c.text);
    }
}

TEST(DateText, ComesFromTheClockAndTheHeaderShowsTheReportDate) {
    // The clock is read before and after date_text(), and either day is accepted, so the test does
    // not fail when midnight passes between the calls.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const std::string before = date_text(local);
    const std::string today = date_text();
    const std::time_t later = std::time(nullptr);
    localtime_r(&later, &local);
    EXPECT_TRUE(today == before || today == date_text(local)) << today;
    ASSERT_EQ(today.size(), 8u);

    // The first page header of a 2-column report shows the report's date,
    // right-justified in ten characters.
    const printer_settings s = generic_base;
    scrivo.reset();
    scrivo.settings = s;
    // A fixed date makes the expected header independent of the day the test runs.
    scrivo.report_date = "03/05/91";
    prepare_entries();
    print_page_header();
    // Seventy blanks and the ten-character date field fill 80 columns. No bold sequences surround
    // them because the printer is Generic.
    EXPECT_TRUE(same_bytes(scrivo.report_stream.bytes, "\n\r\r" + blanks(70) + "  03/05/91\n\r"));
    // Printing the header moves the counter on, so the next header would carry page 2.
    EXPECT_EQ(scrivo.page_number, 2);
    scrivo.reset();
}

}  // namespace
