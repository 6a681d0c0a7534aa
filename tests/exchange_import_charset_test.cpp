// A CSV file saved in another character set than UTF-8 (a spreadsheet's
// Windows-1252 "CSV" or its UTF-16 "Unicode text") is named as such, with
// its line, before anything else is said of it; nothing is appended.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/shell_command.h"

namespace {

TEST(ImportCharacterSet, AFileNotInUtf8IsNamedAsSuchAndNothingIsAppended) {
    struct refusal {
        const char* what;
        std::string csv;
        std::string err;  // all of standard error
    } cases[] = {
        {"Windows-1252 (ü is 0xFC)", "First Name,Last Name\r\nCarol,Baker\r\nHans,M\xFCller\r\n",
         "staff.csv:3: not UTF-8 text: save the file as UTF-8\n"},
        {"Windows-1252 in the header (é is 0xE9)", "Pr\xE9nom,Nom\nCarol,Baker\n",
         "staff.csv:1: not UTF-8 text: save the file as UTF-8\n"},
        {"UTF-16, little-endian",
         std::string("\xFF\xFE"
                     "F\0i\0r\0s\0t\0",
                     12),
         "staff.csv:1: UTF-16 text: save the file as UTF-8\n"},
        {"UTF-16, big-endian", std::string("\xFE\xFF\0F\0i\0r\0s\0t", 12),
         "staff.csv:1: UTF-16 text: save the file as UTF-8\n"},
        {"a cut-off character at the end", "Last Name\nBaker\n\xC3",
         "staff.csv:3: not UTF-8 text: save the file as UTF-8\n"},
        // Read in pieces: the lines of every piece before it count, CR, LF
        // and CR LF one each, also where a piece ends between CR and LF.
        {"far into a file of mixed line ends",
         [] {
             std::string csv = "Last Name\r";
             for (int i = 0; i < 20000; ++i) csv += i % 2 ? "Bäker\r\n" : "Baker\r";
             return csv + "M\xFCller\r";
         }(),
         "staff.csv:20002: not UTF-8 text: save the file as UTF-8\n"},
    };
    for (const refusal& c : cases) {
        temp_work_dir dir;
        const std::string existing = record_bytes(entry("Adams", "Ann", "100"));
        write_file_bytes("emplist.dat", existing);
        write_file_bytes("staff.csv", c.csv);
        const shell_result r = run_shell({"--import", "staff.csv"});
        EXPECT_EQ(r.status, 1) << c.what;
        EXPECT_EQ(r.err, c.err + "ringwell: staff.csv: nothing imported\n") << c.what;
        EXPECT_EQ(read_file_bytes("emplist.dat"), existing) << c.what;
    }
}

TEST(ImportCharacterSet, Utf8WithOrWithoutItsByteOrderMarkIsTaken) {
    for (const std::string bom : {"", "\xEF\xBB\xBF"}) {
        temp_work_dir dir;
        write_file_bytes("staff.csv", bom + "First Name,Last Name\r\nHans,Müller\r\n");
        const shell_result r = run_shell({"--import", "staff.csv"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(read_file_bytes("emplist.dat").substr(0, 7), std::string("M\x81ller", 7));
    }
}

}  // namespace
