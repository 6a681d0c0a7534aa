// The helper programs: scrivo and ringwell link none of cairo, pango and
// libldap, so that their usual runs start without them; the commands that
// need them (scrivo --pdf, ringwell --export pdf, --export ldif and
// --publish) are run by the helpers, and a missing helper is said, naming
// it, with status 1.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "common/helper_program.h"
#include "tests/support/data_files.h"
#include "tests/support/published_directory.h"
#include "tests/support/settings_values.h"
#include "tests/support/test_dir.h"

namespace {

TEST(HelperPrograms, TheProgramsNeedNoneOfTheLargeLibraries) {
    for (const char* program : {"ringwell", "scrivo"}) {
        SCOPED_TRACE(program);
        const command_result needed = run_command("readelf -d " + quoted(built_program(program)));
        ASSERT_EQ(needed.status, 0);
        ASSERT_NE(needed.out.find("(NEEDED)"), std::string::npos) << needed.out;
        for (const char* library : {"libcairo", "libpango", "libldap", "liblber"})
            EXPECT_EQ(needed.out.find(library), std::string::npos) << library << " in\n" << needed.out;
    }
}

class MissingHelper : public ::testing::Test {
protected:
    // The programs copied into a directory of their own, with no helpers
    // where they look for them.
    void SetUp() override {
        std::filesystem::create_directory("bin");
        for (const char* program : {"ringwell", "scrivo"})
            std::filesystem::copy_file(built_program(program), std::string("bin/") + program);
        write_settings(disk_base);
        write_employees(published_directory());
    }
    command_result run(const std::string& program, const std::string& args) {
        return run_command("bin/" + program + " " + args + " 2>err.txt");
    }
    std::string helper_path(const std::string& name) {
        return (std::filesystem::path(work.path()) / "bin" / RINGWELL_TEST_HELPER_DIR / name).lexically_normal();
    }
    temp_work_dir work;
};

TEST_F(MissingHelper, IsSaidByNameWithStatusOne) {
    const struct {
        const char* program;
        const char* args;
        const char* what;
        const char* helper;
    } cases[] = {
        {"scrivo", "--pdf staff.pdf", "PDF writer", "scrivo-pdf"},
        {"scrivo", "--paper letter --pdf=staff.pdf OPS", "PDF writer", "scrivo-pdf"},
        {"ringwell", "--export pdf --output staff.pdf", "PDF writer", "ringwell-pdf"},
        {"ringwell", "--export ldif --base dc=example,dc=com --output staff.pdf", "LDAP helper", "ringwell-ldap"},
        {"ringwell", "--publish ldapi:///x --base dc=example,dc=com", "LDAP helper", "ringwell-ldap"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.program) + " " + c.args);
        const command_result r = run(c.program, c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(read_file_bytes("err.txt"), std::string(c.program) + ": the " + c.what + " " + helper_path(c.helper) +
                                                  " could not be started: No such file or directory\n");
        EXPECT_FALSE(file_exists("staff.pdf"));
    }
}

TEST(HelperPrograms, AHelperThatCannotBeStartedOrFoundIsSaid) {
    // Where the program's own directory is unknown, no path can be named.
    const struct {
        failure f;
        const char* text;
    } cases[] = {
        {failure_of(failed::start, "/usr/lib/ringwell/ringwell-pdf", EACCES),
         "the PDF writer /usr/lib/ringwell/ringwell-pdf could not be started: Permission denied"},
        {{failed::open, "ringwell-pdf", 0, "the program's own directory is unknown"},
         "the PDF writer ringwell-pdf could not be found: the program's own directory is unknown"},
    };
    for (const auto& c : cases) EXPECT_EQ(helper_failure_text("PDF writer", c.f), c.text);
}

TEST_F(MissingHelper, TheOtherRunsNeedNone) {
    // What the programs do themselves: the printout, the web page, the
    // look-up, and the usage errors of the helpers' own commands.
    EXPECT_EQ(run("scrivo", "ALL").status, 0);
    EXPECT_TRUE(file_exists("directry.prn"));
    EXPECT_EQ(run("ringwell", "--export html --output staff.html").status, 0);
    EXPECT_NE(read_file_bytes("staff.html").find("<html"), std::string::npos);
    EXPECT_EQ(run("ringwell", "--find Baker").status, 0);
    EXPECT_EQ(run("ringwell", "--export pdf --output x.pdf --colour").status, 2);
    EXPECT_NE(read_file_bytes("err.txt").find("--colour"), std::string::npos);
    EXPECT_EQ(run("ringwell", "--publish ldapi:///x").status, 2);
    EXPECT_EQ(read_file_bytes("err.txt").rfind("ringwell: --publish needs --base DN", 0), 0u);
}

}  // namespace
