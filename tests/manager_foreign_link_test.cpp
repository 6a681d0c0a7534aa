// A data file's name that is a link of another user (not the person's own,
// nor the directory's owner's) is never followed by the manager: each
// function says so, and the file the link leads to stays as it was.
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "tests/support/case_names.h"
#include "tests/support/child_process.h"
#include "tests/support/manager_fixture.h"
#include "tests/support/reader_only.h"
#include "tests/support/settings_values.h"

namespace {

// Neither the test's own user, who owns the directory, nor the user the child turns into, so no
// exemption for an owner applies.
constexpr uid_t colleague = 54321;  // the link's owner, a user of its own

struct link_case {
    const char* name;
    const char* link_name;  // the data file planted as a link
    // Queues the keys before the function runs; a plain pointer is enough because the lambdas
    // below capture nothing.
    void (*type)(wn_test_backend&);
    void (*function)();
    const char* shown;
};

void PrintTo(const link_case& c, std::ostream* os) { *os << c.name; }

class ForeignLink : public manager_test, public ::testing::WithParamInterface<link_case> {};

TEST_P(ForeignLink, IsRefusedAndSaid) {
    // Only root may give the link to another user and change the child's own user.
    if (geteuid() != 0) GTEST_SKIP() << "other users are needed";
    const link_case& c = GetParam();
    // Both flags are starred, so DeleteMarked and ClearHighlights would have something to change
    // if they followed the link.
    const std::string theirs = record_bytes(employee("Secret", "Not", "1", "", '*', '*'));
    ASSERT_EQ(mkdir("private", 0777), 0);
    write_file_bytes("private/file", theirs);
    ASSERT_EQ(chmod("private/file", 0666), 0);
    write_file_bytes("printer.cfg", epson_base_bytes);
    write_file_bytes("emplist.dat", record_bytes(employee("Adams", "Ann", "1")));
    ASSERT_EQ(unlink(c.link_name), 0);
    ASSERT_EQ(symlink("private/file", c.link_name), 0);
    // lchown changes the link itself; chown would follow it and change the owner of private/file
    // instead.
    ASSERT_EQ(lchown(c.link_name, colleague, colleague), 0);
    // With file and directory open to everyone, a refusal can't come from permissions. No sticky
    // bit is set either, so Linux's own guard on links in sticky directories stays out of it.
    ASSERT_EQ(chmod(".", 0777), 0);
    // The change of user can't be undone, so it happens in a child, group first while it still has
    // the right. The verdict returns as a number, 0 for the expected message.
    const int shown =
        child_process::run([] { return setgid(reader_only::other_group) == 0 && setuid(reader_only::other_user) == 0; },
                           [&] {
                               c.type(script);
                               c.function();
                               return !script.waits.empty() && shows_message(script.waits.back(), c.shown) ? 0 : 1;
                           });
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(read_file_bytes("private/file"), theirs);
    EXPECT_FALSE(file_exists("private/file.lck"));
    EXPECT_FALSE(file_exists("private/file.tmp"));
}

INSTANTIATE_TEST_SUITE_P(
    Functions, ForeignLink,
    ::testing::Values(link_case{"AddEmployee", "emplist.dat",
                                [](wn_test_backend& s) { s.text("ann").key(ENTER).text("lee").key(ESC).key('x'); },
                                add_employees, "EMPLIST.DAT Is Another User's Link: Not Followed."},
                      link_case{"DeleteMarked", "emplist.dat",
                                [](wn_test_backend& s) {
                                    s.keys({'Y', 'x'});
                                },
                                delete_marked, "EMPLIST.DAT Is Another User's Link: Not Followed."},
                      link_case{"ClearHighlights", "emplist.dat",
                                [](wn_test_backend& s) {
                                    // Y picks Yes in the list; x answers the key wait of the
                                    // message, which is therefore the last wait.
                                    s.keys({'Y', 'x'});
                                },
                                clear_highlights, "EMPLIST.DAT Is Another User's Link: Not Followed."},
                      link_case{"SetupSystem", "printer.cfg", [](wn_test_backend& s) { s.keys({'x'}); }, setup_system,
                                "PRINTER.CFG Is Another User's Link: Not Followed."}),
    by_case_name);

}  // namespace
