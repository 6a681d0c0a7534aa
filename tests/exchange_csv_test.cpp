// Reading and writing CSV: the RFC 4180 cases, line numbers of rows, and
// what is not CSV.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exchange/csv.h"

namespace {

using rows_t = std::vector<std::vector<std::string>>;

// Leaves out the line numbers, which lines_of gives, so a failing case shows whether the cells or
// the numbering went wrong.
rows_t cells_of(const csv_document& d) {
    rows_t rows;
    for (const csv_row& r : d.rows) rows.push_back(r.cells);
    return rows;
}

std::vector<std::size_t> lines_of(const csv_document& d) {
    std::vector<std::size_t> lines;
    for (const csv_row& r : d.rows) lines.push_back(r.line);
    return lines;
}

struct read_case {
    const char* what;
    std::string bytes;
    rows_t rows;
    std::vector<std::size_t> lines;
};

TEST(ExchangeCsv, ReadsWhatRfc4180Allows) {
    const read_case cases[] = {
        {"plain rows, LF", "a,b\nc,d\n", {{"a", "b"}, {"c", "d"}}, {1, 2}},
        {"CR LF", "a,b\r\nc,d\r\n", {{"a", "b"}, {"c", "d"}}, {1, 2}},
        {"no final line break", "a,b\nc,d", {{"a", "b"}, {"c", "d"}}, {1, 2}},
        {"quoted comma", "\"Baker, Carol\",x\n", {{"Baker, Carol", "x"}}, {1}},
        {"doubled quotes", "\"say \"\"hi\"\"\",x\n", {{"say \"hi\"", "x"}}, {1}},
        {"line break in quotes",
         "h\n\"one\r\ntwo\",x\nlast,y\n",
         {{"h"}, {"one\r\ntwo", "x"}, {"last", "y"}},
         {1, 2, 4}},
        {"empty cells", "a,,c\n,,\n", {{"a", "", "c"}, {"", "", ""}}, {1, 2}},
        {"empty quoted cell", "\"\",b\n", {{"", "b"}}, {1}},
        {"blank lines are no rows", "a\n\n\r\nb\n", {{"a"}, {"b"}}, {1, 4}},
        {"byte-order mark", "\xEF\xBB\xBFName\nx\n", {{"Name"}, {"x"}}, {1, 2}},
        {"blanks kept", " a , b \n", {{" a ", " b "}}, {1}},
        {"UTF-8 passes", "Novák,É\n", {{"Novák", "É"}}, {1}},
    };
    for (const read_case& c : cases) {
        const csv_document d = parse_csv(c.bytes);
        EXPECT_TRUE(d.ok) << c.what << ": " << d.error;
        EXPECT_EQ(cells_of(d), c.rows) << c.what;
        EXPECT_EQ(lines_of(d), c.lines) << c.what;
    }
}

TEST(ExchangeCsv, SaysWhereTheTextStopsBeingCsv) {
    struct bad_case {
        const char* what;
        std::string bytes;
        std::size_t line;
    } cases[] = {
        {"quote never closed", "h\nok\n\"open,\nstill\n", 3},
        {"quote inside an unquoted cell", "h\nab\"c,d\n", 2},
        {"text after a closing quote", "h\nx\n\"a\"b,c\n", 3},
    };
    for (const bad_case& c : cases) {
        const csv_document d = parse_csv(c.bytes);
        EXPECT_FALSE(d.ok) << c.what;
        EXPECT_EQ(d.error_line, c.line) << c.what;
        EXPECT_FALSE(d.error.empty()) << c.what;
    }
}

// A comma, a quote, a line break or blanks at the ends bring on the quotes; an empty cell and
// UTF-8 text go without.
TEST(ExchangeCsv, WritesCellsQuotedOnlyWhereNeededAndReadsThemBack) {
    const struct {
        std::string cell;
        std::string written;
    } cases[] = {
        {"plain", "plain"},
        {"", ""},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"two\r\nlines", "\"two\r\nlines\""},
        {" padded ", "\" padded \""},
        {"Müller", "Müller"},
    };
    for (const auto& c : cases) {
        std::string out;
        append_csv_cell(out, c.cell);
        EXPECT_EQ(out, c.written) << c.cell;
        // The second cell keeps an empty first one readable: alone, it would be written as a blank
        // line, and a blank line is no row.
        const csv_document d = parse_csv(out + ",end\r\n");
        ASSERT_TRUE(d.ok) << c.cell;
        // Stops the test before rows[0] is used if no row came back.
        ASSERT_EQ(d.rows.size(), 1u) << c.cell;
        EXPECT_EQ(d.rows[0].cells[0], c.cell);
    }
}

}  // namespace
