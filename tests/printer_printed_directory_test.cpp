// The printed forms' reading of the directory's files (write_directory_form):
// what failed, on which file and why, in the words both programs say it in,
// and a refused piece told apart from a file that could not be read.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "common/lock.h"
#include "printer/printed_directory.h"
#include "tests/support/data_files.h"
#include "tests/support/published_directory.h"
#include "tests/support/settings_values.h"
#include "tests/support/test_dir.h"

namespace {

// Checks the failure that write_directory_form returns: its code, its file and the sentence made
// from it. The fixture lays good data files in a temporary directory, and a test then spoils a
// file, holds the lock or refuses the pieces before it looks at the result. The helper gathers the
// pieces in a string and answers with take_pieces. It uses no_lock_wait, so a held lock ends the
// attempt instead of stalling the test.
failure written(const directory_form& form, bool take_pieces = true) {
    directory_request request;
    request.wait_for_lock = no_lock_wait;
    std::string bytes;
    return write_directory_form(request, form, [&](std::string_view piece) {
        bytes.append(piece);
        return take_pieces;
    });
}

class PrintedDirectory : public ::testing::Test {
protected:
    void SetUp() override {
        write_settings(epson_base);
        write_employees(published_directory());
    }
    temp_work_dir work;
};

TEST_F(PrintedDirectory, AFileThatCannotBeReadIsSaidWithItsName) {
    const struct {
        const char* change;
        failed what;
        const char* text;
    } cases[] = {
        {"rm emplist.dat", failed::open, "emplist.dat: No such file or directory"},
        {"rm emplist.dat && mkdir emplist.dat", failed::open, "emplist.dat: Is a directory"},
        {"rm emplist.dat && mkfifo emplist.dat", failed::open, "emplist.dat: Not a regular file"},
        // As scrivo's printing run says it.
        {"rm printer.cfg && mkfifo printer.cfg", failed::open, "printer.cfg: Not a regular file"},
        {"rm printer.cfg && mkdir printer.cfg", failed::open, "printer.cfg: Is a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        // Both names are cleared with rm -rf because an earlier case may have left a directory or
        // a FIFO there, and opening a FIFO for writing would block with no reader.
        ASSERT_EQ(std::system("rm -rf emplist.dat printer.cfg"), 0);
        write_settings(epson_base);
        write_employees(published_directory());
        ASSERT_EQ(std::system(c.change), 0);
        // Both forms run on the same spoiled directory, so the code and text may not depend on the
        // form.
        for (const directory_form& form : {web_page_form("ALL", "03/05/91"), pdf_form({})}) {
            const failure f = written(form);
            EXPECT_EQ(f.what, c.what);
            EXPECT_EQ(printed_directory_failure_text(f), c.text);
        }
    }
}

TEST_F(PrintedDirectory, AWriterHoldingTheLockIsSaidAsABusyDirectory) {
    directory_lock writer;
    ASSERT_EQ(writer.acquire("emplist.dat", lock_mode::exclusive), failed::nothing);
    const failure f = written(web_page_form("ALL", ""));
    EXPECT_EQ(f.what, failed::busy);
    EXPECT_EQ(printed_directory_failure_text(f), "emplist.dat: another manager is changing the directory");
}

TEST_F(PrintedDirectory, ARefusedPieceIsAWriteOfNoFile) {
    for (const directory_form& form : {web_page_form("ALL", "03/05/91"), pdf_form({})}) {
        // A failure converts to false when nothing failed. This shows the form can be written, so
        // the next failure comes from the refusal alone.
        EXPECT_FALSE(written(form));
        const failure f = written(form, false);
        EXPECT_EQ(f.what, failed::write);
        // The empty name is what tells a refused piece from an unreadable file.
        EXPECT_EQ(f.file, "");
    }
}

}  // namespace
