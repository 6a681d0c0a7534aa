/*
 * Checks the text form of printer_settings and how it is kept in printer.cfg. format_settings
 * writes eleven numbers, each two columns wide with a blank after it, and then the pad character.
 * parse_settings reads such text into settings that already hold values, so whatever the text does
 * not supply stays as it was. save_settings_file and load_settings_file carry that text to and
 * from disk, and their results test true on failure. The file tests use relative names, so each
 * makes its temp_work_dir first.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "common/settings.h"
#include "tests/support/case_names.h"
#include "tests/support/failing_disk.h"
#include "tests/support/settings_values.h"
#include "tests/support/test_dir.h"

namespace {

// Compares the written form, so two settings are the same when they would store the same bytes,
// pad character included.
bool same(const printer_settings& a, const printer_settings& b) { return format_settings(a) == format_settings(b); }

// Eleven numbers of two columns and a blank make 33 bytes, and the pad makes 34. The pad here is
// itself a blank, so the text ends in two.
TEST(PrinterSettings, InitialValuesAreWrittenAsThe34ByteExample) {
    const std::string text = format_settings(manager_initial_settings);
    EXPECT_EQ(text, std::string(" 0  1  0  2 50  0  1  0  6  0  0  "));
    EXPECT_EQ(text.size(), 34u);
}

TEST(PrinterSettings, EveryInRangeValueKeepsItsTwoColumns) {
    printer_settings s = changed(hp_base, {.columns_per_page = 3,
                                           .rows_per_page = -9,
                                           .landscape = 1,
                                           .portrait = 0,
                                           .condensed = 1,
                                           .lines_per_inch = 8,
                                           .left_margin = 99,
                                           .display_color = 1,
                                           .pad_char = '.'});
    EXPECT_EQ(format_settings(s), " 1  0  0  3 -9  1  0  1  8 99  1 .");
}

struct read_case {
    const char* name;
    std::string bytes;
    printer_settings expected;
};

class SettingsReading : public ::testing::TestWithParam<read_case> {};

TEST_P(SettingsReading, FollowsTheFormattedInputRules) {
    printer_settings s = manager_initial_settings;
    parse_settings(GetParam().bytes, s);
    EXPECT_EQ(format_settings(s), format_settings(GetParam().expected));
    // The pad is also compared directly, so a tab or line end kept as the pad shows up whatever
    // format_settings writes for it.
    EXPECT_EQ(s.pad_char, GetParam().expected.pad_char);
}

// A number takes at most two characters, sign included: "123 " gives 12 and then 3, "-12" gives -1
// and then 2. The first thing that is no number ends the reading: in " 1  0  x  3 20" the 1 and 0
// are stored, while columns and rows keep their initial 2 and 50. The pad may follow the last
// number directly, as in "0#".
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsReading,
    ::testing::Values(
        read_case{"RoundTrip", " 1  0  0  3 -9  1  0  1  8 99  1 .",
                  changed(hp_base, {.columns_per_page = 3,
                                    .rows_per_page = -9,
                                    .landscape = 1,
                                    .portrait = 0,
                                    .condensed = 1,
                                    .lines_per_inch = 8,
                                    .left_margin = 99,
                                    .display_color = 1,
                                    .pad_char = '.'})},
        read_case{"SpacePadReadsBack", " 0  0  1  1 10  0  1  0  4  5  1  ",
                  changed(disk_base, {.columns_per_page = 1,
                                      .rows_per_page = 10,
                                      .lines_per_inch = 4,
                                      .left_margin = 5,
                                      .display_color = 1})},
        read_case{"TabPadReadsAsSpace", " 0  0  1  1 10  0  1  0  4  5  1 \t",
                  changed(disk_base, {.columns_per_page = 1,
                                      .rows_per_page = 10,
                                      .lines_per_inch = 4,
                                      .left_margin = 5,
                                      .display_color = 1})},
        read_case{"NewlinePadReadsAsSpace", " 0  0  1  1 10  0  1  0  4  5  1 \n",
                  changed(disk_base, {.columns_per_page = 1,
                                      .rows_per_page = 10,
                                      .lines_per_inch = 4,
                                      .left_margin = 5,
                                      .display_color = 1})},
        read_case{"EmptyFileLeavesEverything", "", manager_initial_settings},
        read_case{"ShortFileSetsWhatConverts", " 1  0  0  3", changed(hp_base, {.columns_per_page = 3})},
        read_case{"DamageStopsTheRest", " 1  0  x  3 20", hp_base},
        read_case{"LongNumberIsCutAfterTwo", "123 ", changed(epson_base, {.printer_hp = 12, .printer_epson = 3})},
        read_case{"SignCountsInTheWidth", "-12", changed(epson_base, {.printer_hp = -1, .printer_epson = 2})},
        read_case{"AnyWhiteSpaceSeparates", "1\n0\r\n0\t2 50 0 1 0 6 0 0#", changed(hp_base, {.pad_char = '#'})},
        read_case{"PadIsTheNextByteWhateverItIs", std::string(" 0  1  0  2 50  0  1  0  6  0  0 \xDB", 34),
                  changed(epson_base, {.pad_char = '\xDB'})}),
    by_case_name);

// The old file is 48 bytes long, so writing 34 over its start would leave a tail that the
// comparison catches.
TEST(PrinterSettingsFile, WriterReplacesTheFileWhole) {
    temp_work_dir dir;
    write_file_bytes("printer.cfg", "old contents that are longer than 34 bytes......");
    printer_settings s = manager_initial_settings;
    s.pad_char = '.';
    ASSERT_FALSE(save_settings_file("printer.cfg", s));
    EXPECT_EQ(read_file_bytes("printer.cfg"), " 0  1  0  2 50  0  1  0  6  0  0 .");
    EXPECT_FALSE(file_exists("printer.cfg.new"));

    printer_settings back = printer_initial_settings;
    ASSERT_FALSE(load_settings_file("printer.cfg", back));
    EXPECT_TRUE(same(back, s));
    EXPECT_EQ(back.pad_char, '.');
}

TEST(PrinterSettingsFile, AFailedWriteLeavesTheOldFile) {
    temp_work_dir dir;
    write_file_bytes("printer.cfg", " 1  0  0  3 50  0  1  1  6  0  1 *");
    {
        // The block ends the life of the failing_disk before the checks below open the file.
        failing_disk disk(failing_disk::fails::writes, 10);
        EXPECT_TRUE(save_settings_file("printer.cfg", manager_initial_settings));
    }
    EXPECT_EQ(read_file_bytes("printer.cfg"), " 1  0  0  3 50  0  1  1  6  0  1 *");
    EXPECT_FALSE(file_exists("printer.cfg.new"));
}

TEST(PrinterSettingsFile, UnwritableLocationIsAFailure) {
    temp_work_dir dir;
    EXPECT_TRUE(save_settings_file("no-such-directory/printer.cfg", manager_initial_settings));
}

TEST(PrinterSettingsFile, ValuesBehindAnyRunOfWhiteSpaceAreRead) {
    // Far past any buffer: each value behind a long run of blanks and line
    // ends, and a pad character at the very end.
    temp_work_dir dir;
    // One gap is 5000 + 3000 + 1 = 8001 bytes. Eleven values and the pad each have one before
    // them, so the file runs to 96026 bytes and still reads as one ordinary set of values.
    const std::string gap = std::string(5000, ' ') + std::string(3000, '\n') + "\t";
    std::string bytes;
    for (const char* v : {"1", "0", "0", "3", "-9", "1", "0", "1", "8", "99", "1"}) bytes += gap + v;
    write_file_bytes("printer.cfg", bytes + gap + ".");
    printer_settings s = printer_initial_settings;
    ASSERT_FALSE(load_settings_file("printer.cfg", s));
    EXPECT_EQ(format_settings(s), " 1  0  0  3 -9  1  0  1  8 99  1 .");
}

// A short text gives up the values it has, but a read error must store nothing, not even what came
// before it. The file says 1 0 0 3 where the initial settings say 0 1 0 2, so a partial load would
// show.
TEST(PrinterSettingsFile, AReadErrorIsAFailureAndChangesNothing) {
    temp_work_dir dir;
    write_file_bytes("printer.cfg", " 1  0  0  3 50  0  1  1  6  0  1 *");
    printer_settings s = manager_initial_settings;
    failing_disk disk(failing_disk::fails::reads, 5);
    EXPECT_TRUE(load_settings_file("printer.cfg", s));
    EXPECT_EQ(errno, EIO);
    EXPECT_TRUE(same(s, manager_initial_settings));
}

// A missing file is a failure, whereas empty text is read and merely changes nothing; either way
// the caller keeps the values it had.
TEST(PrinterSettingsFile, MissingFileCannotBeRead) {
    temp_work_dir dir;
    printer_settings s = manager_initial_settings;
    EXPECT_TRUE(load_settings_file("printer.cfg", s));
    EXPECT_TRUE(same(s, manager_initial_settings));
}

}  // namespace
