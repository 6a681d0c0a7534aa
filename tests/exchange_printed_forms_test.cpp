// --export pdf and html: the printed directory's PDF and web page from the
// manager's shell options, made by the printer's own code (the PDF's text
// is scrivo --pdf's) and written by the export's rules.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/data_files.h"
#include "tests/support/published_directory.h"
#include "tests/support/settings_values.h"
#include "tests/support/test_dir.h"

namespace {

// A built program run in the working directory: status and standard
// output, standard error in "err.txt".
command_result program(const std::string& name, const std::string& args) {
    // The shell empties err.txt at the start of each run, so errors() tells of the latest call
    // only, and a quiet run leaves it empty. The args are not quoted, so one string can hold
    // several options.
    return run_command(quoted(built_program(name)) + " " + args + " 2>err.txt");
}

std::string errors() { return read_file_bytes("err.txt"); }

// With -layout the text keeps its columns, so comparing two texts also compares where things stand
// on the page. The exit status is dropped; callers look for a name as well, since two empty texts
// would be equal.
std::string pdf_text(const std::string& file) {
    return run_command("pdftotext -layout -enc UTF-8 " + quoted(file) + " -").out;
}

class PrintedForms : public ::testing::Test {
protected:
    // Both programs read these same two files, so a difference between their outputs cannot come
    // from different settings or employees.
    void SetUp() override {
        write_settings(changed(epson_base, {.rows_per_page = 9, .pad_char = '.'}));
        write_employees(published_directory());
    }
    temp_work_dir work;
};

TEST_F(PrintedForms, PdfIsThePrintersOwn) {
    // The same selection, pages and text as scrivo's PDF of the same day.
    const struct {
        // The option for ringwell and the selection for scrivo that must mean the same. An empty
        // dept gives no option at all, and "--dept all" in small letters must select as ALL does.
        std::string dept, selection;
    } cases[] = {{"", "ALL"}, {"--dept SALES", "SALES"}, {"--dept all", "ALL"}, {"--dept OPS", "OPS"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.selection);
        ASSERT_EQ(program("ringwell", "--export pdf --output staff.pdf " + c.dept).status, 0) << errors();
        EXPECT_EQ(errors(), "");
        ASSERT_EQ(program("scrivo", "--pdf printed.pdf " + c.selection).status, 0) << errors();
        const std::string text = pdf_text("staff.pdf");
        EXPECT_EQ(text, pdf_text("printed.pdf"));
        // Baker is in SALES and Müller in OPS, so ALL must show both names and the other
        // selections just one. Each case therefore demands at least one name.
        EXPECT_EQ(text.find("Baker") != std::string::npos, c.selection != "OPS");
        EXPECT_EQ(text.find("Müller, Jürgen") != std::string::npos, c.selection != "SALES");
    }
    // This is the file of the last case, made without --paper: A4, 210 mm x 72 / 25.4 = 595.276
    // points wide.
    EXPECT_NE(run_command("pdfinfo staff.pdf").out.find("595.276 x 841.89"), std::string::npos);
    ASSERT_EQ(program("ringwell", "--export pdf --paper letter --output staff.pdf").status, 0) << errors();
    // Letter is 8.5 x 11 inches, at 72 points an inch 612 x 792.
    EXPECT_NE(run_command("pdfinfo staff.pdf").out.find("612 x 792"), std::string::npos);
}

// Without --paper, the locale's: a locale of Letter paper, made for the
// test (localedef, Debian's locales), gives Letter pages.
TEST_F(PrintedForms, PaperFromTheLocale) {
    // The slash in the output name makes localedef write a directory there and not add to the
    // system's locale archive. It can exit nonzero for mere warnings, so the test below is for the
    // file and not the status.
    const command_result made = run_command("mkdir locales && localedef -i en_US -c -f UTF-8 " +
                                            quoted(work.path() + "/locales/en_US.utf8") + " 2>&1");
    ASSERT_TRUE(file_exists("locales/en_US.utf8/LC_PAPER"))
        << "localedef (Debian's locales) made no locale: " << made.out;
    // LC_ALL would override LC_PAPER, so it is unset. LOCPATH sends glibc to the test's own
    // locales, where it finds en_US.UTF-8 under the normalized name en_US.utf8.
    const std::string letter = "env -u LC_ALL LOCPATH=" + quoted(work.path() + "/locales") + " LC_PAPER=en_US.UTF-8 ";
    ASSERT_EQ(run_command(letter + quoted(built_program("ringwell")) + " --export pdf --output us.pdf").status, 0);
    ASSERT_EQ(run_command(letter + quoted(built_program("scrivo")) + " --pdf scrivo.pdf").status, 0);
    // The counterpart: a locale whose paper is A4, looked up without LOCPATH.
    ASSERT_EQ(run_command("env -u LC_ALL LC_PAPER=C.UTF-8 " + quoted(built_program("scrivo")) + " --pdf c.pdf").status,
              0);
    EXPECT_NE(run_command("pdfinfo us.pdf").out.find("612 x 792 pts (letter)"), std::string::npos);
    EXPECT_NE(run_command("pdfinfo scrivo.pdf").out.find("612 x 792 pts (letter)"), std::string::npos);
    EXPECT_NE(run_command("pdfinfo c.pdf").out.find("595.276 x 841.89 pts (A4)"), std::string::npos);
}

TEST_F(PrintedForms, PageOfOneDepartment) {
    ASSERT_EQ(program("ringwell", "--export html --dept SALES --output sales.html").status, 0) << errors();
    const std::string page = read_file_bytes("sales.html");
    EXPECT_EQ(page.rfind("<!DOCTYPE html>\n", 0), 0u);
    EXPECT_NE(page.find("<title>Staff directory: SALES</title>"), std::string::npos);
    // A name made of markup characters must come out as character references, or the browser would
    // take part of it for a tag.
    EXPECT_NE(page.find("&lt;b&gt;&amp;&quot;&#39;, Tést"), std::string::npos);
    EXPECT_EQ(page.find("Müller"), std::string::npos);  // OPS
    // Standard output without --output, as the other exports.
    const command_result out = program("ringwell", "--export html");
    EXPECT_EQ(out.status, 0);
    EXPECT_NE(out.out.find("Müller, Jürgen"), std::string::npos);
    // With strict=True html5lib raises at the first parse error, which makes python exit nonzero
    // with the reason in the output.
    const command_result strict = run_command(
        "/usr/bin/python3 -c 'import html5lib,sys; "
        "html5lib.HTMLParser(strict=True).parse(open(\"sales.html\",\"rb\").read())' 2>&1");
    EXPECT_EQ(strict.status, 0) << strict.out;
}

TEST_F(PrintedForms, WrittenByTheExportsRules) {
    for (const std::string format : {"pdf", "html"}) {
        SCOPED_TRACE(format);
        const std::string file = "staff." + format;
        ASSERT_EQ(program("ringwell", "--export " + format + " --output " + file).status, 0) << errors();
        EXPECT_EQ(mode_of(file), 0600u);
        // A mode other than the 0600 of a new file, so that the second run shows whether the mode
        // is kept or set afresh.
        ASSERT_EQ(run_command("chmod 0640 " + file).status, 0);
        ASSERT_EQ(program("ringwell", "--export " + format + " --output " + file).status, 0) << errors();
        EXPECT_EQ(mode_of(file), 0640u);  // replaced, keeping its mode
        const std::string employees = read_file_bytes("emplist.dat");
        const std::string settings = read_file_bytes("printer.cfg");
        // The lock and cut files are refused by name too, whether or not they exist at that
        // moment.
        for (const std::string own : {"emplist.dat", "printer.cfg", "emplist.lck", "emplist.cut"}) {
            EXPECT_EQ(program("ringwell", "--export " + format + " --output " + own).status, 1) << own;
            EXPECT_NE(errors().find("one of the directory's own files"), std::string::npos) << errors();
        }
        EXPECT_EQ(read_file_bytes("emplist.dat"), employees);
        EXPECT_EQ(read_file_bytes("printer.cfg"), settings);
    }
    EXPECT_EQ(program("ringwell", "--export pdf --output -").out.rfind("%PDF-", 0), 0u);
}

TEST_F(PrintedForms, UsageErrors) {
    // In the last of these the word after --paper is --output, so no paper is named. Usage errors
    // exit with 2, failures of a run with 1.
    for (const std::string args : {"--export html --paper a4", "--export pdf --paper a5", "--export pdf --all-fields",
                                   "--export html --all-fields", "--export pdf --paper"}) {
        EXPECT_EQ(program("ringwell", args + " --output x").status, 2) << args;
        EXPECT_NE(errors().find("Try 'ringwell --help'"), std::string::npos) << errors();
    }
    // All five runs named the same output, so one look covers them.
    EXPECT_FALSE(file_exists("x"));
    ASSERT_EQ(std::remove("emplist.dat"), 0);
    EXPECT_EQ(program("ringwell", "--export pdf --output x.pdf").status, 1);
    EXPECT_EQ(errors(), "ringwell: emplist.dat: No such file or directory\n");
    EXPECT_FALSE(file_exists("x.pdf"));
}

TEST_F(PrintedForms, SettingsThatAreNotARegularFileAreSaidAsScrivoSaysThem) {
    ASSERT_EQ(std::remove("printer.cfg"), 0);
    // Opening a pipe for reading normally waits for a writer, and there is none here, so the
    // programs must see what it is and not wait on it.
    ASSERT_EQ(std::system("mkfifo printer.cfg"), 0);
    for (const std::string format : {"pdf", "html"}) {
        EXPECT_EQ(program("ringwell", "--export " + format + " --output staff." + format).status, 1) << format;
        EXPECT_EQ(errors(), "ringwell: printer.cfg: Not a regular file\n");
        EXPECT_FALSE(file_exists("staff." + format));
    }
    EXPECT_EQ(program("scrivo", "--pdf staff.pdf").status, 1);
    EXPECT_EQ(errors(), "scrivo: printer.cfg: Not a regular file\n");
    EXPECT_EQ(program("scrivo", "ALL").status, 1);
    EXPECT_EQ(errors(), "scrivo: printer.cfg: Not a regular file\n");
}

}  // namespace
