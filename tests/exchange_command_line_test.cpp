// The shell's conventions: getopt_long's options, "--" ending them, the
// short -h and -V, and what --help and --version say.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "common/version.h"
#include "tests/support/shell_command.h"

namespace {

// The shell runs the line because the callers need its redirections. std::system returns a wait
// status, from which the exit code has to be taken; a run that did not exit normally gives -1,
// which no exit code equals.
int run(const std::string& command_line) {
    const int rc = std::system(command_line.c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

// Two records, one per department: "-xu" occurs only in Smith-Xu, which makes Baker the record
// that must stay out.
class CommandLine : public ::testing::Test {
protected:
    temp_work_dir dir;
    void SetUp() override {
        write_file_bytes("emplist.dat",
                         bytes_of({entry("Smith-Xu", "Ann", "4100", "SALES"), entry("Baker", "Carol", "4102", "ENG")}));
    }
};

// The exit status tells the outcomes apart: 0 for a match, 1 for a search that ran and found
// nothing, 2 for a usage error. "-xu" finds Smith-Xu, so letter case does not count.
TEST_F(CommandLine, DoubleDashEndsTheOptionsSoTextMayStartWithADash) {
    const shell_result r = run_shell({"--find", "--", "-xu"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Smith-Xu"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Baker"), std::string::npos) << r.out;

    // Options before "--" still count; what follows it is all text.
    const shell_result dept = run_shell({"--find", "--dept", "ENG", "--", "--dept"});
    // The second --dept is searched for within ENG and not found. Read as an option it would lack
    // its value, which is a usage error with status 2 and a message.
    EXPECT_EQ(dept.status, 1) << dept.err;
    EXPECT_EQ(dept.err, "");
    // The text "a" alone occurs in both records, so status 1 means that "--help" was taken as a
    // further word to find.
    EXPECT_EQ(run_shell({"--find", "a", "--", "--help"}).status, 1);

    // Without "--" a word that starts with '-' is an unknown option.
    const shell_result unknown = run_shell({"--find", "-xu"});
    EXPECT_EQ(unknown.status, 2);
    // getopt_long reads -xu as a group of one-letter options and stops at the first unknown one,
    // so the message names -x and not -xu.
    EXPECT_EQ(unknown.err, "ringwell: unknown option '-x'\nTry 'ringwell --help' for more information.\n");
}

// getopt_long lets words stand among the options, so "ann" is found even when it comes before
// --find. "--dept=SALES" is the joined form of the same option.
TEST_F(CommandLine, WordsAndOptionsMayComeInAnyOrder) {
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"--find", "ann", "--dept", "SALES"},
                                               {"--dept", "SALES", "--find", "ann"},
                                               {"--find", "--dept=SALES", "ann"},
                                               {"ann", "--find", "--dept", "SALES"}}) {
        const shell_result r = run_shell(args);
        EXPECT_EQ(r.status, 0) << args[0] << " " << r.err;
        EXPECT_NE(r.out.find("Smith-Xu"), std::string::npos) << args[0];
    }
}

TEST_F(CommandLine, ShortHelpAndVersionAreTheLongOnes) {
    const shell_result help = run_shell({"--help"});
    const shell_result version = run_shell({"--version"});
    // getopt_long accepts a shortened long option when it fits only one: --he can only be --help,
    // and --vers only --version.
    for (const char* option : {"-h", "--he"}) {
        const shell_result r = run_shell({option});
        EXPECT_EQ(r.status, 0) << option;
        EXPECT_EQ(r.out, help.out) << option;
    }
    for (const char* option : {"-V", "--vers"}) {
        const shell_result r = run_shell({option});
        EXPECT_EQ(r.status, 0) << option;
        EXPECT_EQ(r.out, version.out) << option;
    }
    // The short options count only as words of their own: -h and -V pass, and the two joined as
    // -hV do not.
    EXPECT_TRUE(is_shell_command({"-h"}));
    EXPECT_TRUE(is_shell_command({"-V"}));
    EXPECT_TRUE(is_shell_command({"--"}));
    EXPECT_FALSE(is_shell_command({"-"}));
    EXPECT_FALSE(is_shell_command({"-hV"}));
    EXPECT_FALSE(is_shell_command({"-v"}));
    EXPECT_FALSE(is_shell_command({"WORD"}));
}

TEST_F(CommandLine, UsageErrorsNameWhatWasWrong) {
    // The brackets at the end of the "only one of" message hold the option that came second, by
    // its long name: -h with -V ends in (--version). The same command given twice clashes as well.
    struct {
        std::vector<std::string> args;
        const char* says;
    } const cases[] = {
        {{"--frobnicate=1"}, "unknown option '--frobnicate'"},
        {{"-q"}, "unknown option '-q'"},
        {{"--help=yes"}, "option '--help' takes no value"},
        {{"--export"}, "option '--export' needs a value"},
        {{"--export", "xml"}, "--export takes csv, vcard, ldif, pdf or html, not 'xml'"},
        {{"--output", "x"}, "--output goes with --export"},
        {{"--find", "a", "--all-fields"}, "--all-fields goes with --export"},
        {{"--import", "a.csv", "--dept", "X"}, "--dept goes with --find or --export or --publish"},
        {{"--find", "a", "--find", "b"},
         "only one of --find, --export, --import, --publish, --help, --version at a time (--find)"},
        {{"-h", "-V"}, "only one of --find, --export, --import, --publish, --help, --version at a time (--version)"},
        {{"--export", "csv", "stray"}, "unexpected argument 'stray'"},
        {{"--find"}, "--find needs the text to find"},
        {{"--"}, "no command: one of --find, --export, --import and --publish, or --help"},
    };
    for (const auto& c : cases) {
        const shell_result r = run_shell(c.args);
        EXPECT_EQ(r.status, 2) << c.says;
        EXPECT_EQ(r.out, "") << c.says;
        EXPECT_EQ(r.err, std::string("ringwell: ") + c.says + "\nTry 'ringwell --help' for more information.\n");
    }
}

TEST_F(CommandLine, HelpNamesEveryOptionInItsColumn) {
    const std::string help = run_shell({"--help"}).out;
    // The line break put in front ties each entry to the start of a line, so the text cannot match
    // in the middle of another.
    for (const char* line :
         {"  --find TEXT...    list", "  --dept CODE       only", "  --export FORMAT   write",
          "  --all-fields      also", "  --paper SIZE      the PDF's paper", "  --output FILE     write",
          "  --import FILE     append", "  -h, --help        show this help", "  -V, --version     show the version"})
        EXPECT_NE(help.find(std::string("\n") + line), std::string::npos) << line;
    EXPECT_NE(help.find("       ringwell --export csv|vcard|ldif|pdf|html [--dept CODE] [--paper SIZE]\n"
                        "                         [--all-fields] [--output FILE] [--base DN]\n"),
              std::string::npos)
        << help;
    EXPECT_NE(help.find("       ringwell --help | --version\n"), std::string::npos) << help;
    // Every line fits a terminal of 80 columns.
    std::size_t start = 0;
    for (std::size_t end; (end = help.find('\n', start)) != std::string::npos; start = end + 1)
        EXPECT_LE(end - start, 79u) << help.substr(start, end - start);
}

TEST(Version, SaysTheCopyrightOfTheLicenceAndTheLicence) {
    const std::string licence = read_file_bytes(std::string(RINGWELL_SOURCE_DIR) + "/LICENSE");
    const std::size_t at = licence.find("Copyright (c) ");
    ASSERT_NE(at, std::string::npos);
    const std::string holder = licence.substr(at + 14, licence.find('\n', at) - at - 14);
    for (const char* program : {"ringwell", "scrivo"}) {
        const std::string text = version_text(program);
        // rfind with position 0 can only match at the very start, so this checks how the text
        // begins.
        EXPECT_EQ(text.rfind(std::string(program) + " " + RINGWELL_TEST_VERSION + "\n", 0), 0u) << text;
        EXPECT_NE(text.find("\nCopyright (C) " + holder + ".\n"), std::string::npos) << text;
        EXPECT_NE(text.find("\nLicense MIT: "), std::string::npos) << text;
        EXPECT_NE(text.find("\nThere is NO WARRANTY, to the extent permitted by law.\n"), std::string::npos);
    }
    EXPECT_EQ(run_shell({"--version"}).out, version_text("ringwell"));
}

// In a new directory, -h and -V used to start the full screen, which opens
// System Setup and writes the settings file.
TEST(BuiltProgram, ShortOptionsAnswerWithoutATerminalAndWriteNothing) {
    temp_work_dir dir;
    const std::string ringwell = built_program("ringwell");
    const std::string scrivo = built_program("scrivo");
    // Without TERM and with /dev/null as input the program has no terminal to use. This run
    // creates err.txt and the two later ones append to it, so one check at the end covers all
    // three.
    EXPECT_EQ(run("env -u TERM " + ringwell + " -h < /dev/null > help.txt 2> err.txt"), 0);
    EXPECT_EQ(read_file_bytes("help.txt").rfind("Usage: ringwell [WORD]\n", 0), 0u);
    EXPECT_EQ(run("env -u TERM " + ringwell + " -V < /dev/null > version.txt 2>> err.txt"), 0);
    EXPECT_EQ(read_file_bytes("version.txt"), version_text("ringwell"));
    EXPECT_EQ(run("env -u TERM " + scrivo + " --version < /dev/null > version.txt 2>> err.txt"), 0);
    EXPECT_EQ(read_file_bytes("version.txt"), version_text("scrivo"));
    EXPECT_EQ(read_file_bytes("err.txt"), "");
    EXPECT_FALSE(file_exists("printer.cfg"));
    EXPECT_FALSE(file_exists("emplist.dat"));
}

}  // namespace
