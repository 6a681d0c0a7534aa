// The report byte for byte in each of the six layouts: rows, gutters, rules,
// bold passages, page ends, page headers and the final bytes, for HP, Epson
// and Generic printers and for the disk file.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "printer/scrivo.h"
#include "tests/support/printer_bytes.h"

namespace {

using namespace printer_bytes;

// A fixed date keeps the expected bytes independent of the clock. Its 8 characters, after 70
// blanks and 2 more, end a 2-column header at 80, the width of two 39-character columns and the 2
// blanks between them.
const std::string date = "01/02/03";
// This is a char, so it may be added to a std::string but not directly to a literal: "\x12" + FF
// would be pointer arithmetic. That is why DC2 and FF are appended in separate statements, or
// after a string.
const char FF = '\x0c';

// The bold sequences of each printer.
const std::string hp_on = ESC + "(s3B", hp_off = ESC + "(s0B";
const std::string ep_on = ESC + "E" + ESC + "G", ep_off = ESC + "F" + ESC + "H";
// Condensed Epson print keeps just the ESC G and ESC H half of the bold pair.
const std::string epc_on = ESC + "G", epc_off = ESC + "H";

struct layout_case {
    const char* name;
    printer_settings settings;
    std::vector<employee_record> records;
    std::string selection;
    // Empty slots put NUL bytes into this text, so it has to be built and compared as a
    // std::string with its length.
    std::string expected;
};

// Cases show by their names in test output.
void PrintTo(const layout_case& c, std::ostream* os) { *os << c.name; }

// Five entries in a mixed file order: every letter starts a group but the
// second A, and B and C are highlighted.
std::vector<employee_record> five_entries() {
    // Printed in sorted order these are Adams, Anders, Baker, Carter and Dunn, in slots 0 to 4.
    // Adams has no first name, so no comma follows the name, and Dunn has no extension, so that
    // field stays blank.
    return {employee("Carter", "Ann", "44", "OPS", '*'), employee("Adams", "", "12", "OPS"),
            employee("Dunn", "Lee", "", "OPS"), employee("Baker", "Tom", "7", "OPS", '*'),
            employee("Anders", "Eva", "101", "OPS")};
}

std::vector<layout_case> layout_cases() {
    std::vector<layout_case> cases;

    // --- 1 column -----------------------------------------------------------
    {
        // Epson, margin 2, one row a page (which the 1-column layout ignores).
        const std::string M = blanks(2);
        const char pad = '-';
        std::string e = ESC + "2";
        e += ep_on + row_start + M + "\r" + M + ep_off;
        e += row_start + ep_on + M + "A\r" + M + rule() + "\r" + M + " " + ep_off +
             slot(' ', filled("Adams", pad), "12");
        e += row_start + M + " " + slot(' ', filled("Anders, Eva", pad), "101");
        e += row_start + ep_on + M + "B\r" + M + rule() + "\r" + M + " " + ep_off + ep_on +
             slot('*', filled("Baker, Tom", pad), "7") + ep_off;
        e += row_start + M + " " + empty_slot();
        e += FF;
        cases.push_back(
            {"OneColumnEpsonNeverEndsAPageEarly",
             changed(epson_base, {.columns_per_page = 1, .rows_per_page = 1, .left_margin = 2, .pad_char = pad}),
             {employee("Baker", "Tom", "7", "X", '*'), employee("Anders", "Eva", "101", "X"),
              employee("Adams", "", "12", "X")},
             "ALL",
             e});
    }
    {
        // HP: the margin is a set-up sequence, never blanks.
        const char pad = '.';
        std::string e = ESC + "&l0O" + ESC + "(s10H" + ESC + "(s4T" + ESC + "&l8D" + ESC + "&a5L";
        e += hp_on + row_start + "\r" + hp_off;
        e += row_start + hp_on + "A\r" + rule() + "\r" + " " + hp_off + slot(' ', filled("Adams", pad), "12");
        e += row_start + " " + slot(' ', filled("Anders, Eva", pad), "101");
        e += row_start + hp_on + "B\r" + rule() + "\r" + " " + hp_off + hp_on +
             slot('*', filled("Baker, Tom", pad), "7") + hp_off;
        e += row_start + hp_on + "C\r" + rule() + "\r" + " " + hp_off + hp_on +
             slot('*', filled("Carter, Ann", pad), "44") + hp_off;
        e += row_start + hp_on + "D\r" + rule() + "\r" + " " + hp_off + slot(' ', filled("Dunn, Lee", pad), "");
        e += row_start + " " + empty_slot();
        e += FF;
        cases.push_back(
            {"OneColumnHp",
             changed(hp_base, {.columns_per_page = 1, .lines_per_inch = 8, .left_margin = 5, .pad_char = pad}),
             five_entries(), "ALL", e});
    }
    {
        // Generic: no sequence at all; margin 3 as blanks.
        const std::string M = blanks(3);
        std::string e = row_start + M + "\r" + M;
        e += row_start + M + "A\r" + M + rule() + "\r" + M + " " + slot(' ', filled("Adams", ' '), "12");
        e += row_start + M + " " + slot(' ', filled("Anders, Eva", ' '), "101");
        e += row_start + M + "B\r" + M + rule() + "\r" + M + " " + slot('*', filled("Baker, Tom", ' '), "7");
        e += row_start + M + "C\r" + M + rule() + "\r" + M + " " + slot('*', filled("Carter, Ann", ' '), "44");
        e += row_start + M + "D\r" + M + rule() + "\r" + M + " " + slot(' ', filled("Dunn, Lee", ' '), "");
        e += row_start + M + " " + empty_slot();
        e += FF;
        cases.push_back({"OneColumnGeneric", changed(generic_base, {.columns_per_page = 1, .left_margin = 3}),
                         five_entries(), "ALL", e});
    }
    {
        // Disk: last, first and extension as stored; no pad, no margin, no
        // gutter, no header, no final form feed.
        std::string e = disk_line("Adams", "", "12") + disk_line("Anders", "Eva", "101") +
                        disk_line("Baker", "Tom", "7") + disk_line("Carter", "Ann", "44") +
                        disk_line("Dunn", "Lee", "");
        cases.push_back(
            {"OneColumnDisk",
             changed(disk_base, {.columns_per_page = 1, .rows_per_page = 2, .left_margin = 4, .pad_char = '.'}),
             five_entries(), "ALL", e});
    }

    // --- 2 columns ----------------------------------------------------------
    {
        // HP, 2 rows a page: page 1 holds slots 0 to 3, page 2 slots 4 to 7.
        const char pad = '.';
        std::string e = ESC + "&l0O" + ESC + "(s10H" + ESC + "(s4T" + ESC + "&l6D" + ESC + "&a0L";
        e += hp_on + row_start + "\r" + blanks(70) + "  " + date + row_start + hp_off;
        // Adams | Baker: both group starts, Baker highlighted.
        e += row_start + hp_on + "A\r" + rule() + "\r" + " " + hp_off + slot(' ', filled("Adams", pad), ".......12") +
             "  ";
        e += hp_on + "B\r" + blanks(41) + rule() + "\r" + blanks(42) + hp_off + hp_on +
             slot('*', filled("Baker, Tom", pad), "........7") + hp_off;
        // Anders | Carter.
        e += row_start + " " + slot(' ', filled("Anders, Eva", pad), "......101") + "  ";
        e += hp_on + "C\r" + blanks(41) + rule() + "\r" + blanks(42) + hp_off + hp_on +
             slot('*', filled("Carter, Ann", pad), ".......44") + hp_off;
        e += FF + hp_on + row_start + "\r" + blanks(72) + "Page:  2" + row_start + hp_off;
        // Dunn | empty; then a row of empty slots, and no page end after it.
        e += row_start + hp_on + "D\r" + rule() + "\r" + " " + hp_off + slot(' ', filled("Dunn, Lee", pad), "") + "  " +
             " " + empty_slot();
        e += row_start + " " + empty_slot() + "  " + " " + empty_slot();
        e += FF;
        cases.push_back({"TwoColumnsHpTwoPages", changed(hp_base, {.rows_per_page = 2, .pad_char = pad}),
                         five_entries(), "ALL", e});
    }
    for (const std::int16_t margin : {std::int16_t{2}, std::int16_t{99}}) {
        // Epson condensed with a margin: the second column's gutter writes
        // the margin once more; bold is double-strike only; DC2 before the
        // FF. The widest margin makes a row of more than 1,000 bytes.
        const std::string M = blanks(margin);
        const char pad = '-';
        std::string e = ESC + "0" + ESC + "\x0f";
        e += epc_on + row_start + M + "\r" + M + blanks(70) + "  " + date + row_start + epc_off;
        e += row_start + epc_on + M + "A\r" + M + rule() + "\r" + M + " " + epc_off +
             slot(' ', filled("Abel, Al", pad), "--------1") + "  ";
        e += epc_on + M + "C\r" + M + blanks(41) + M + rule() + "\r" + M + blanks(42) + M + epc_off +
             slot(' ', filled("Cole", pad), "");
        e += row_start + epc_on + M + "B\r" + M + rule() + "\r" + M + " " + epc_off + epc_on +
             slot('*', filled("Baker, Tom", pad), "-------22") + "  " + epc_off;
        e += M + " " + empty_slot();
        e += "\x12";
        e += FF;
        cases.push_back(
            {margin == 2 ? "TwoColumnsEpsonCondensedWithMargin" : "TwoColumnsEpsonCondensedWidestMargin",
             changed(epson_base,
                     {.rows_per_page = 2, .condensed = 1, .lines_per_inch = 8, .left_margin = margin, .pad_char = pad}),
             {employee("Baker", "Tom", "22", "", '*'), employee("Cole", "", "9-", ""), employee("Abel", "Al", "1", "")},
             "ALL",
             e});
    }
    {
        // Epson not condensed, Generic-like rows with the Epson bold pair.
        const char pad = '.';
        std::string e = ESC + "A\x12";
        e += ep_on + row_start + "\r" + blanks(70) + "  " + date + row_start + ep_off;
        e += row_start + ep_on + "A\r" + rule() + "\r" + " " + ep_off + slot(' ', filled("Abel", pad), "") + "  ";
        e += ep_on + "B\r" + blanks(41) + rule() + "\r" + blanks(42) + ep_off + ep_on +
             slot('*', filled("Bell", pad), "....12345") + ep_off;
        e += FF + ep_on + row_start + "\r" + blanks(72) + "Page:  2" + row_start + ep_off;
        e += row_start + " " + empty_slot() + "  " + " " + empty_slot();
        e += FF;
        cases.push_back({"TwoColumnsEpsonLastSlotOfAPageFilled",
                         changed(epson_base, {.rows_per_page = 1, .lines_per_inch = 4, .pad_char = pad}),
                         {employee("Bell", "", "12345", "", '*'), employee("Abel", "", "", "")},
                         "ALL",
                         e});
    }
    {
        // Disk, 2 rows a page: the first column of page 2 is filled, the
        // page is not, and the file still ends with the page-end bytes.
        const char pad = '.';
        std::string e;
        e += "A" + slot(' ', filled("Adams", pad), "12") + "  " + "B" + slot('*', filled("Baker, Tom", pad), "7") +
             "\r\n";
        e += " " + slot(' ', filled("Anders, Eva", pad), "101") + "  " + "C" +
             slot('*', filled("Carter, Ann", pad), "44") + "\r\n";
        e += disk_page_end;
        e += "D" + slot(' ', filled("Dunn, Lee", pad), "") + "  " + " " + empty_slot() + "\r\n";
        e += " " + empty_slot() + "  " + " " + empty_slot() + "\r\n";
        e += disk_page_end;
        cases.push_back({"TwoColumnsDisk", changed(disk_base, {.rows_per_page = 2, .left_margin = 3, .pad_char = pad}),
                         five_entries(), "ALL", e});
        // The disk wins over printer types set beside it.
        cases.push_back({"TwoColumnsDiskBesideHpAndEpson",
                         changed(epson_base, {.printer_hp = 1,
                                              .printer_disk = 1,
                                              .rows_per_page = 2,
                                              .landscape = 1,
                                              .portrait = 0,
                                              .condensed = 1,
                                              .lines_per_inch = 8,
                                              .left_margin = 3,
                                              .pad_char = pad}),
                         five_entries(), "ALL", e});
    }
    {
        // Disk, entries that fill the last page exactly: the page-end bytes
        // and then one row of empty slots.
        std::string e =
            "A" + slot(' ', filled("Abel", ' '), "1") + "  " + "B" + slot(' ', filled("Bell", ' '), "2") + "\r\n";
        e += " " + slot(' ', filled("Abner", ' '), "3") + "  " + " " + slot(' ', filled("Bond", ' '), "4") + "\r\n";
        e += disk_page_end;
        e += " " + empty_slot() + "  " + " " + empty_slot() + "\r\n";
        cases.push_back({"TwoColumnsDiskLastPageFull",
                         changed(disk_base, {.rows_per_page = 2}),
                         {employee("Bond", "", "4"), employee("Abner", "", "3"), employee("Bell", "", "2"),
                          employee("Abel", "", "1")},
                         "ALL",
                         e});
    }

    // --- 3 columns ----------------------------------------------------------
    {
        // HP landscape, one row a page.
        const char pad = '.';
        std::string e = ESC + "&l1O" + ESC + "(s10H" + ESC + "(s4T" + ESC + "&k10.3H " + ESC + "&l6D" + ESC + "&a0L";
        e += hp_on + row_start + "\r" + blanks(111) + "  " + date + row_start + hp_off;
        e += row_start + hp_on + "A\r" + rule() + "\r" + " " + hp_off + slot(' ', filled("Abel", pad), "........1") +
             "  ";
        e += hp_on + "B\r" + blanks(41) + rule() + "\r" + blanks(42) + hp_off + hp_on +
             slot('*', filled("Baker", pad), "........2") + "  " + hp_off;
        e += hp_on + "C\r" + blanks(82) + rule() + "\r" + blanks(83) + hp_off +
             slot(' ', filled("Cole", pad), "........3") + "  ";
        e += FF + hp_on + row_start + "\r" + blanks(113) + "Page:  2" + row_start + hp_off;
        e += row_start + hp_on + "D\r" + rule() + "\r" + " " + hp_off + slot(' ', filled("Dunn", pad), "........4") +
             "  " + " " + empty_slot() + "  " + " " + empty_slot() + "  ";
        e += FF;
        cases.push_back(
            {"ThreeColumnsHpLandscape",
             changed(hp_base,
                     {.columns_per_page = 3, .rows_per_page = 1, .landscape = 1, .portrait = 0, .pad_char = pad}),
             {employee("Dunn", "", "4"), employee("Cole", "", "3"), employee("Baker", "", "2", "", '*'),
              employee("Abel", "", "1")},
             "ALL",
             e});
    }
    {
        // Generic, margin 2: the margin stands in front of each line and
        // after each CR, and never between the columns.
        const std::string M = blanks(2);
        std::string e = row_start + M + "\r" + M + blanks(111) + "  " + date + row_start;
        e += row_start + M + "A\r" + M + rule() + "\r" + M + " " + slot(' ', filled("Abel", ' '), "1") + "  ";
        e += "C\r" + M + blanks(41) + rule() + "\r" + M + blanks(42) + slot('*', filled("Cole, Cy", ' '), "3") + "  ";
        e += "E\r" + M + blanks(82) + rule() + "\r" + M + blanks(83) + slot(' ', filled("Eve", ' '), "5") + "  ";
        e += row_start + M + "B\r" + M + rule() + "\r" + M + " " + slot(' ', filled("Bell", ' '), "2") + "  ";
        e += "D\r" + M + blanks(41) + rule() + "\r" + M + blanks(42) + slot(' ', filled("Dunn", ' '), "4") + "  ";
        e += " " + empty_slot() + "  ";
        e += FF;
        cases.push_back({"ThreeColumnsGenericWithMargin",
                         changed(generic_base, {.columns_per_page = 3, .rows_per_page = 2, .left_margin = 2}),
                         {employee("Eve", "", "5"), employee("Dunn", "", "4"), employee("Cole", "Cy", "3", "", '*'),
                          employee("Bell", "", "2"), employee("Abel", "", "1")},
                         "ALL",
                         e});
    }
    {
        // Disk, one row a page: a page end after every row.
        std::string e = "A" + slot(' ', filled("Abel", '-'), "1") + "  " + "B" + slot('*', filled("Bell", '-'), "2") +
                        "  " + " " + empty_slot() + "\r\n" + disk_page_end;
        cases.push_back({"ThreeColumnsDisk",
                         changed(disk_base, {.columns_per_page = 3, .rows_per_page = 1, .pad_char = '-'}),
                         {employee("Bell", "", "2", "", '*'), employee("Abel", "", "1")},
                         "ALL",
                         e});
    }

    // --- Nothing selected ---------------------------------------------------
    {
        std::string e = ESC + "&l0O" + ESC + "(s10H" + ESC + "(s4T" + ESC + "&l6D" + ESC + "&a0L";
        e += hp_on + row_start + "\r" + blanks(70) + "  " + date + row_start + hp_off;
        e += row_start + " " + empty_slot() + "  " + " " + empty_slot();
        e += FF;
        cases.push_back(
            {"NothingSelectedHpTwoColumns", changed(hp_base, {.pad_char = '.'}), five_entries(), "NONE", e});
    }
    {
        const std::string M = blanks(1);
        std::string e = ESC + "2" + ESC + "\x0f" + epc_on + row_start + M + "\r" + M + epc_off;
        e += row_start + M + " " + empty_slot() + "\x12" + FF;
        cases.push_back(
            {"NothingSelectedEpsonOneColumnCondensed",
             changed(epson_base, {.columns_per_page = 1, .condensed = 1, .left_margin = 1, .pad_char = '.'}),
             five_entries(), "NONE", e});
    }
    {
        std::string e = row_start + "\r" + blanks(111) + "  " + date + row_start;
        e += row_start + " " + empty_slot() + "  " + " " + empty_slot() + "  " + " " + empty_slot() + "  ";
        e += FF;
        cases.push_back({"NothingSelectedGenericThreeColumns",
                         changed(generic_base, {.columns_per_page = 3, .rows_per_page = 1, .pad_char = '.'}),
                         {},
                         "ALL",
                         e});
    }
    cases.push_back({"NothingSelectedDiskOneColumn", changed(disk_base, {.columns_per_page = 1, .pad_char = '.'}),
                     five_entries(), "NONE", ""});
    cases.push_back({"NothingSelectedDiskTwoColumns",
                     changed(disk_base, {.pad_char = '.'}),
                     {},
                     "ALL",
                     " " + empty_slot() + "  " + " " + empty_slot() + "\r\n"});
    cases.push_back(
        {"NothingSelectedDiskThreeColumnsOneRow",
         changed(disk_base, {.columns_per_page = 3, .rows_per_page = 1, .pad_char = '.'}),
         {},
         "ALL",
         " " + empty_slot() + "  " + " " + empty_slot() + "  " + " " + empty_slot() + "\r\n" + disk_page_end});

    // --- Columns other than 1 to 3 ------------------------------------------
    {
        // No entry is written: one LF CR for each entry and one more.
        std::string e = ESC + "&l0O" + ESC + "&l6D" + ESC + "&a0L" + hp_on + row_start + "\r" + hp_off;
        for (int i = 0; i < 6; ++i) e += row_start;
        e += FF;
        cases.push_back({"FourColumnsHp",
                         changed(hp_base, {.columns_per_page = 4, .rows_per_page = 2, .pad_char = '.'}), five_entries(),
                         "ALL", e});
    }
    {
        const std::string M = blanks(3);
        std::string e = ESC + "2" + ep_on + row_start + M + "\r" + M + ep_off;
        for (int i = 0; i < 6; ++i) e += row_start;
        e += FF;
        cases.push_back({"NoColumnsEpson",
                         changed(epson_base, {.columns_per_page = 0, .left_margin = 3, .pad_char = '.'}),
                         five_entries(), "ALL", e});
    }
    cases.push_back(
        {"NoColumnsDisk", changed(disk_base, {.columns_per_page = 0, .pad_char = '.'}), five_entries(), "ALL", ""});
    cases.push_back(
        {"NineColumnsDisk", changed(disk_base, {.columns_per_page = 9, .pad_char = '.'}), five_entries(), "ALL", ""});

    // --- Rows per page 0, and below 0 (taken as 1) -------------------------
    const std::vector<employee_record> two = {employee("Bell", "", "2", "", '*'), employee("Abel", "", "1")};
    const std::string hp_setup = ESC + "&l0O" + ESC + "(s10H" + ESC + "(s4T" + ESC + "&l6D" + ESC + "&a0L";
    const std::string hp_header1 = hp_on + row_start + "\r" + blanks(70) + "  " + date + row_start + hp_off;
    auto hp_header = [](const char* page) {
        return FF + hp_on + row_start + "\r" + blanks(72) + "Page:  " + page + row_start + hp_off;
    };
    {
        // 0: every row ends a page, and both columns show the same entry.
        const std::string abel = slot(' ', filled("Abel", '.'), "........1");
        const std::string bell = slot('*', filled("Bell", '.'), "........2");
        std::string e = hp_setup + hp_header1;
        e += row_start + hp_on + "A\r" + rule() + "\r" + " " + hp_off + abel + "  " + hp_on + "A\r" + blanks(41) +
             rule() + "\r" + blanks(42) + hp_off + abel;
        e += hp_header("2");
        e += row_start + hp_on + "B\r" + rule() + "\r" + " " + hp_off + hp_on + bell + "  " + hp_off + hp_on + "B\r" +
             blanks(41) + rule() + "\r" + blanks(42) + hp_off + hp_on + bell + hp_off;
        e += hp_header("3");
        e += row_start + " " + empty_slot() + "  " + " " + empty_slot();
        e += FF;
        cases.push_back(
            {"TwoColumnsHpRowsZero", changed(hp_base, {.rows_per_page = 0, .pad_char = '.'}), two, "ALL", e});
    }
    {
        // Below 0: one row a page, the columns holding consecutive entries.
        std::string e = hp_setup + hp_header1;
        e += row_start + hp_on + "A\r" + rule() + "\r" + " " + hp_off + slot(' ', filled("Abel", '.'), "........1") +
             "  " + hp_on + "B\r" + blanks(41) + rule() + "\r" + blanks(42) + hp_off + hp_on +
             slot('*', filled("Bell", '.'), "........2") + hp_off;
        e += hp_header("2");
        e += row_start + " " + empty_slot() + "  " + " " + empty_slot();
        e += FF;
        cases.push_back(
            {"TwoColumnsHpRowsMinusOne", changed(hp_base, {.rows_per_page = -1, .pad_char = '.'}), two, "ALL", e});
        cases.push_back(
            {"TwoColumnsHpRowsMinusNine", changed(hp_base, {.rows_per_page = -9, .pad_char = '.'}), two, "ALL", e});
    }
    {
        const std::string abel = slot(' ', filled("Abel", '.'), "1");
        const std::string bell = slot('*', filled("Bell", '.'), "2");
        std::string zero;
        zero += "A" + abel + "  " + "A" + abel + "  " + "A" + abel + "\r\n" + disk_page_end;
        zero += "B" + bell + "  " + "B" + bell + "  " + "B" + bell + "\r\n" + disk_page_end;
        zero += " " + empty_slot() + "  " + " " + empty_slot() + "  " + " " + empty_slot() + "\r\n" + disk_page_end;
        cases.push_back({"ThreeColumnsDiskRowsZero",
                         changed(disk_base, {.columns_per_page = 3, .rows_per_page = 0, .pad_char = '.'}), two, "ALL",
                         zero});
        const std::string negative =
            "A" + abel + "  " + "B" + bell + "  " + " " + empty_slot() + "\r\n" + disk_page_end;
        cases.push_back({"ThreeColumnsDiskRowsMinusTwo",
                         changed(disk_base, {.columns_per_page = 3, .rows_per_page = -2, .pad_char = '.'}), two, "ALL",
                         negative});
    }

    // --- Printer types set together, margins below 1, odd highlight bytes ---
    {
        // HP and Epson both set: the HP set-up and then the Epson one; the
        // margin is the HP sequence alone; bold is Epson double-strike; the
        // job ends with DC2.
        const char pad = '.';
        std::string e =
            ESC + "&l0O" + ESC + "(s0T" + ESC + "(s12H" + ESC + "&l6D" + ESC + "&a3L" + ESC + "2" + ESC + "\x0f";
        e += epc_on + row_start + "\r" + blanks(70) + "  " + date + row_start + epc_off;
        e += row_start + epc_on + "A\r" + rule() + "\r" + " " + epc_off + epc_on +
             slot('*', filled("Abel", pad), "........1") + "  " + epc_off;
        e += epc_on + "B\r" + blanks(41) + rule() + "\r" + blanks(42) + epc_off +
             slot(' ', filled("Bell", pad), "........2");
        e += FF + epc_on + row_start + "\r" + blanks(72) + "Page:  2" + row_start + epc_off;
        e += row_start + " " + empty_slot() + "  " + " " + empty_slot();
        e += "\x12";
        e += FF;
        cases.push_back(
            {"TwoColumnsHpAndEpsonCondensed",
             changed(epson_base,
                     {.printer_hp = 1, .rows_per_page = 1, .condensed = 1, .left_margin = 3, .pad_char = pad}),
             {employee("Bell", "", "2"), employee("Abel", "", "1", "", '*')},
             "ALL",
             e});
    }
    {
        // Epson with a negative margin: no blanks anywhere. A highlight byte
        // other than '*' is printed as it is, and not in bold.
        std::string e = ESC + "2" + ep_on + row_start + "\r" + ep_off;
        e += row_start + ep_on + "A\r" + rule() + "\r" + " " + ep_off + slot('X', filled("Abel", '.'), "1");
        e += row_start + " " + slot('\0', filled("Abner", '.'), "2");
        e += row_start + " " + empty_slot();
        e += FF;
        employee_record nul_flag = employee("Abner", "", "2");
        nul_flag.highlight_flag = '\0';
        cases.push_back({"OneColumnEpsonNegativeMarginOddHighlightBytes",
                         changed(epson_base, {.columns_per_page = 1, .left_margin = -4, .pad_char = '.'}),
                         {nul_flag, employee("Abel", "", "1", "", 'X')},
                         "ALL",
                         e});
    }
    {
        // Epson, 3 columns, rows 0, margin 1: the row shows the one entry in
        // every column, each gutter a group start, each text in bold; the
        // margin only at the line start and after each CR.
        const std::string M = blanks(1);
        const std::string abel = slot('*', filled("Abel", '.'), "........1");
        std::string e = ESC + "0";
        e += ep_on + row_start + M + "\r" + M + blanks(111) + "  " + date + row_start + ep_off;
        e += row_start + ep_on + M + "A\r" + M + rule() + "\r" + M + " " + ep_off + ep_on + abel + "  " + ep_off;
        e += ep_on + "A\r" + M + blanks(41) + rule() + "\r" + M + blanks(42) + ep_off + ep_on + abel + "  " + ep_off;
        e += ep_on + "A\r" + M + blanks(82) + rule() + "\r" + M + blanks(83) + ep_off + ep_on + abel + "  " + ep_off;
        e += FF + ep_on + row_start + M + "\r" + M + blanks(113) + "Page:  2" + row_start + ep_off;
        e += row_start + M + " " + empty_slot() + "  " + " " + empty_slot() + "  " + " " + empty_slot() + "  ";
        e += FF;
        cases.push_back(
            {"ThreeColumnsEpsonRowsZeroWithMargin",
             changed(
                 epson_base,
                 {.columns_per_page = 3, .rows_per_page = 0, .lines_per_inch = 8, .left_margin = 1, .pad_char = '.'}),
             {employee("Abel", "", "1", "", '*')},
             "ALL",
             e});
    }
    {
        // A line feed inside a name: the disk file stores it as CR LF, like
        // every other line feed; a printer gets it unchanged.
        const employee_record odd = employee("Ab\ncd", "", "1");
        cases.push_back({"DiskStoresALineFeedInANameAsCrLf",
                         changed(disk_base, {.columns_per_page = 1, .pad_char = '.'}),
                         {odd},
                         "ALL",
                         "Ab\r\ncd" + blanks(10) + blanks(15) + blanks(8) + "1\r\n"});
        std::string e = row_start + "\r";
        e += row_start + "A\r" + rule() + "\r" + " " + slot(' ', filled("Ab\ncd", ' '), "1");
        e += row_start + " " + empty_slot() + FF;
        cases.push_back(
            {"PrinterGetsALineFeedInANameUnchanged", changed(generic_base, {.columns_per_page = 1}), {odd}, "ALL", e});
    }

    return cases;
}

class ReportLayout : public ::testing::TestWithParam<layout_case> {};

// The report date is passed in, so the comparison covers the complete stream from the first set-up
// byte to the last form feed.
TEST_P(ReportLayout, IsTheExactByteStream) {
    const layout_case& c = GetParam();
    EXPECT_TRUE(same_bytes(render_report(c.settings, c.records, c.selection, date), c.expected));
}

// The cases are built by a function call and copied by ValuesIn, so the temporary vector may go
// away. Two cases with the same name would clash here.
INSTANTIATE_TEST_SUITE_P(Layouts, ReportLayout, ::testing::ValuesIn(layout_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The worked example: HP, 2 columns, pad '.', Anders at slot s and Baker,
// highlighted, at slot s + R, each the first entry of its group.
TEST(WorkedExample, RowOfAndersAndBaker) {
    const printer_settings s = changed(hp_base, {.rows_per_page = 1, .pad_char = '.'});
    const std::string report = render_report(
        s, {employee("Baker", "Tom", "7", "SALES", '*'), employee("Anders", "Eva", "101", "SALES")}, "ALL", date);
    const std::string B1 = hp_on, B0 = hp_off;
    const std::string row = "\n\r" + B1 + "A" + "\r" + std::string(39, '_') + "\r" + " " + B0 + " " + " " +
                            "Anders, Eva" + std::string(16, '.') + "......101" + "  " + B1 + "B" + "\r" +
                            std::string(41, ' ') + std::string(39, '_') + "\r" + std::string(42, ' ') + B0 + B1 + " " +
                            "*" + "Baker, Tom" + std::string(17, '.') + "........7" + B0;
    const std::string setup = ESC + "&l0O" + ESC + "(s10H" + ESC + "(s4T" + ESC + "&l6D" + ESC + "&a0L";
    const std::string header1 = B1 + "\n\r" + "\r" + std::string(70, ' ') + "  01/02/03" + "\n\r" + B0;
    // The row fills the last slot of page 1: a form feed and the header of
    // page 2 follow, then a row of empty slots and the final form feed.
    const std::string header2 = B1 + "\n\r" + "\r" + std::string(72, ' ') + "Page:  2" + "\n\r" + B0;
    const std::string empty = std::string(" ") + '\0' + std::string(36, ' ');
    const std::string expected =
        setup + header1 + row + "\x0c" + header2 + "\n\r" + " " + empty + "  " + " " + empty + "\x0c";
    EXPECT_TRUE(same_bytes(report, expected));
}

// A name text longer than 27 characters is written whole and pushes the rest
// of its row to the right by the excess.
TEST(LongNames, ArePrintedWholeAndPushTheRowRight) {
    const printer_settings s = changed(generic_base, {.rows_per_page = 2, .pad_char = '.'});
    const std::string report = render_report(s,
                                             {employee("Zed", "", "1"), employee("Castellanos-Ri", "Maximilianus", "9"),
                                              employee("Abcdefghijklmno", "Pqrstuvwxyzabcd", "")},
                                             "ALL", date);
    std::string e = row_start + "\r" + blanks(70) + "  " + date + row_start;
    // Row 1: Abcdefghijklmno, Pqrstuvwxyzabcd (32 characters) | Zed.
    e += row_start + "A\r" + rule() + "\r" + " " + "  " + "Abcdefghijklmno, Pqrstuvwxyzabcd" + blanks(9) + "  ";
    e += "Z\r" + blanks(41) + rule() + "\r" + blanks(42) + slot(' ', filled("Zed", '.'), "........1");
    // Row 2: Castellanos-Ri, Maximilianus (28 characters) | empty.
    e += row_start + "C\r" + rule() + "\r" + " " + "  " + "Castellanos-Ri, Maximilianus" + "........9" + "  ";
    e += " " + empty_slot();
    e += "\x0c";
    EXPECT_TRUE(same_bytes(report, e));

    // On disk, 1 column: each field is left-justified in 15, nothing cut.
    const printer_settings d = changed(disk_base, {.columns_per_page = 1, .rows_per_page = 2, .pad_char = '.'});
    EXPECT_TRUE(same_bytes(render_report(d, {employee("Castellanos-Rio", "Maximilianus-Jo", "123456789")}, "ALL", date),
                           "Castellanos-RioMaximilianus-Jo123456789\r\n"));
}

// Page numbers from 100 up take three characters. A Generic 2-column report
// with one row a page and 201 entries has 101 pages; each page end whose last
// slot holds an entry gets a form feed and a header with the next number.
TEST(PageHeaders, NumberEveryPageAndReachOneFurtherRightFrom100) {
    // The count is odd, so the last page has an entry in the first column and an empty second one.
    const int count = 201;
    const std::vector<employee_record> records = numbered_entries(count, 'N', 3);
    const printer_settings s = changed(generic_base, {.rows_per_page = 1});
    const std::string report = render_report(s, records, "ALL", date);

    // The pad character is a blank here, so the bare number is enough for the extension field.
    auto text_of = [](int i) { return slot(' ', filled(numbered_name('N', 3, i), ' '), std::to_string(i)); };
    std::string e = row_start + "\r" + blanks(70) + "  " + date + row_start;
    for (int page = 1; page <= 101; ++page) {
        // Page p shows entries 2p - 2 and 2p - 1. Page 1 has 0 and 1, and page 101 has 200 and the
        // missing 201.
        const int a = 2 * page - 2, b = 2 * page - 1;
        e += row_start;
        // The names all start with N, so just the first entry opens a group and has the letter and
        // the rule.
        e += a == 0 ? "N\r" + rule() + "\r" + " " : std::string(" ");
        e += text_of(a) + "  " + " " + (b < count ? text_of(b) : empty_slot());
        // Page 100 ends with entry 199 and is followed by the header of page 101. Page 101 has no
        // entry in its last slot, so no header for a page 102 is expected.
        if (b < count) {
            char number[16];
            // The width of 2 gives "Page:  2" with 8 characters, but 101 needs 3 digits and makes
            // 9. After 72 blanks the line then ends at 81 and not at 80.
            std::snprintf(number, sizeof number, "Page: %2d", page + 1);
            e += "\x0c" + row_start + "\r" + blanks(72) + number + row_start;
        }
    }
    e += "\x0c";
    EXPECT_TRUE(same_bytes(report, e));
    // These two searches use literal texts, so they do not depend on the number format used in the
    // loop above.
    EXPECT_NE(report.find(blanks(72) + "Page:  9" + row_start), std::string::npos);
    EXPECT_NE(report.find(blanks(72) + "Page: 101" + row_start), std::string::npos);
}

// A Generic printer gets no escape sequence at all, whatever it prints.
TEST(GenericPrinter, GetsNoEscapeSequence) {
    for (int columns : {1, 2, 3}) {
        const printer_settings s = changed(generic_base, {.columns_per_page = columns,
                                                          .rows_per_page = 2,
                                                          .condensed = 1,
                                                          .lines_per_inch = 8,
                                                          .left_margin = 4,
                                                          .pad_char = '.'});
        const std::string report = render_report(s, five_entries(), "ALL", date);
        EXPECT_EQ(report.find('\x1b'), std::string::npos) << columns;
        EXPECT_EQ(report.back(), '\x0c');
    }
}

}  // namespace

namespace {

// Below 0 rows a page, every layout still ends and prints each entry once.
TEST(NegativeRows, EveryEntryIsPrintedExactlyOnce) {
    std::vector<employee_record> records;
    for (int i = 0; i < 10; ++i) records.push_back(employee("Name" + std::to_string(i), "", std::to_string(i)));
    for (int disk : {0, 1})
        for (int columns : {2, 3})
            for (int rows : {-1, -9}) {
                const std::string report = render_report(changed(epson_base, {.printer_epson = 1 - disk,
                                                                              .printer_disk = disk,
                                                                              .columns_per_page = columns,
                                                                              .rows_per_page = rows,
                                                                              .pad_char = '.'}),
                                                         records, "ALL", date);
                for (int i = 0; i < 10; ++i) {
                    const std::string name = filled("Name" + std::to_string(i), '.');
                    const auto at = report.find(name);
                    ASSERT_NE(at, std::string::npos) << disk << columns << rows << i;
                    EXPECT_EQ(report.find(name, at + 1), std::string::npos) << disk << columns << rows << i;
                }
            }
}

}  // namespace
