// Each function of the manager on a full disk (a file size limit, as the
// kernel enforces it) and on a disk whose reads or writes fail: the
// function says so, and "emplist.dat" keeps whole records in their places.
#include <string>
#include <vector>

#include "tests/support/failing_disk.h"
#include "tests/support/full_disk.h"
#include "tests/support/manager_fixture.h"

namespace {

// A stored record whose every byte follows a pattern of its own (seed),
// with a name and a department, so that a byte out of place shows.
employee_record stored(char seed, const std::string& first, const std::string& last, const std::string& dept,
                       char highlight = ' ') {
    return patterned_record(
        seed, {.first = first, .last = last, .dept = dept, .highlight = highlight, .group = 0, .mark = 0});
}

const std::vector<employee_record> staff = {stored('a', "Ann", "Lee", "HR", '*'), stored('b', "Bo", "Ray", "HR"),
                                            stored('c', "Cy", "Fox", "QA", '*')};

// Room on the full disk for one record and part of another.
constexpr std::size_t room_for_one_and_a_half = SIZE + SIZE / 2;

class ManagerDiskFaults : public manager_test {
protected:
    void SetUp() override {
        manager_test::SetUp();
        write_file_bytes("emplist.dat", bytes_of(staff));
    }
    // Whether the last screen the function waited on showed the message.
    ::testing::AssertionResult last_message_is(const std::string& text) const {
        if (script.waits.empty()) return ::testing::AssertionFailure() << "no screen was waited on";
        return shows_message(script.waits.back(), text);
    }
    // How many of the screens the function waited on showed the message.
    int times_said(const std::string& text) const {
        int n = 0;
        for (const wn_frame& f : script.waits)
            if (shows_message(f, text)) ++n;
        return n;
    }
    // The function run in a child whose files may not grow past the file
    // as it is and one and a half records; how many times it said
    // `message` there (-1 when the child did not end normally).
    int times_said_on_full_disk(const std::function<void()>& function, const std::string& message) {
        const std::size_t limit = file().size() + room_for_one_and_a_half;
        return run_on_full_disk(limit, [&] {
            function();
            return times_said(message);
        });
    }
    // The function on the staff's file, after what the person types and a
    // key for the message, with the disk's reads or writes failing after
    // good_bytes; every key typed is taken.
    void run_on_failing_disk(failing_disk::fails what, std::size_t good_bytes, void (*type)(wn_test_backend&),
                             void (*function)()) {
        write_file_bytes("emplist.dat", bytes_of(staff));
        script.waits.clear();
        type(script);
        script.key('x');
        {
            failing_disk disk(what, good_bytes);
            function();
        }
        ASSERT_EQ(script.pending(), 0u);
    }
    // Types the six DIRECTORY ENTRY fields of an empty form and accepts it.
    void add_one(const char* first, const char* last) {
        for (const char* f : {first, last, "1", "n", "", "N"}) script.text(f).key(ENTER);
        script.key(ENTER);
    }
};

TEST_F(ManagerDiskFaults, AddEmployeeOnAFullDiskSaysSoAndAppendsNoPartOfTheEntry) {
    // The first entry fits, the second is refused, and Add goes on with a
    // fresh form, left with Escape.
    add_one("dee", "kay");
    add_one("ed", "orr");
    script.keys({'x', ESC});
    EXPECT_EQ(times_said_on_full_disk([] { add_employees(); }, "Can Not Write EMPLIST.DAT File."), 1);
    const std::string after = file();
    ASSERT_EQ(after.size(), 4 * SIZE);
    EXPECT_EQ(after.substr(0, 3 * SIZE), bytes_of(staff));
    EXPECT_EQ(field_text(record_at(after, 3).last_name), "Kay");
}

TEST_F(ManagerDiskFaults, ImportAsciiFileOnAFullDiskSaysSoAndAppendsNoPartOfARecord) {
    write_file_bytes("in.txt", "Dee       Kay       1   \nEd        Orr       2   \n");
    for (const char* t : {"10", "10", "4", "in.txt"}) script.text(t).key(ENTER);
    script.keys({ENTER, 'x'});
    EXPECT_EQ(times_said_on_full_disk([] { ascii_import(); }, "Can Not Write EMPLIST.DAT File."), 1);
    EXPECT_EQ(file(), bytes_of(staff));
}

TEST_F(ManagerDiskFaults, SetupOnAFullDiskSaysSoAndKeepsTheOldSettings) {
    const std::string old = " 0  0  1  2 30  0  1  0  6  0  0 -";
    write_file_bytes("printer.cfg", old);
    script.keys({'L', '8', 'Q', 'x'});
    // No file of the directory may grow at all: the new settings file
    // cannot take a byte.
    const int status = run_on_full_disk(0, [this] {
        setup_system();
        return last_message_is("Can Not Write PRINTER.CFG File.") ? 0 : 1;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(read_file_bytes("printer.cfg"), old);
    EXPECT_FALSE(file_exists("printer.cfg.new"));
}

// The functions that read the directory through, each on a disk whose
// reads fail at the start or part way, after the first record.
struct read_fault {
    const char* name;
    void (*type)(wn_test_backend&);  // what the person types before the message
    void (*function)();
};

// The names of the last record, so that the scan must read past the
// failure before it could find them.
void ask_for_the_last(wn_test_backend& s) { s.text("cy").key(ENTER).text("fox").keys({ENTER, ENTER}); }

TEST_F(ManagerDiskFaults, AReadErrorIsSaidAndNoRecordChanges) {
    const read_fault faults[] = {
        {"Edit Employee", ask_for_the_last, run_edit},
        {"Mark/Unmark", ask_for_the_last, run_mark},
        {"Clear Highlights", [](wn_test_backend& s) { s.key('Y'); }, clear_highlights},
        {"Highlight Dept.", [](wn_test_backend& s) { s.text("qa").key(ENTER); }, highlight_dept},
    };
    for (const read_fault& f : faults) {
        for (const std::size_t good_bytes : {std::size_t{0}, SIZE + 9}) {
            SCOPED_TRACE(std::string(f.name) + ", reads failing after " + std::to_string(good_bytes) + " bytes");
            run_on_failing_disk(failing_disk::fails::reads, good_bytes, f.type, f.function);
            if (HasFatalFailure()) return;
            EXPECT_TRUE(last_message_is("Can Not Read EMPLIST.DAT File."));
            EXPECT_EQ(file(), bytes_of(staff));
        }
    }
}

// The whole-file rewrites on a disk whose writes fail at once or part way
// through the first changed record's run: said, and each record is as it
// was or as the function leaves it, in its place.
TEST_F(ManagerDiskFaults, AFailedRewriteIsSaidAndEachRecordStaysWhole) {
    struct write_fault {
        const char* name;
        void (*type)(wn_test_backend&);
        void (*function)();
        char flag_after[3];  // each record's highlight flag when it succeeds
    } faults[] = {
        {"Clear Highlights", [](wn_test_backend& s) { s.key('Y'); }, clear_highlights, {' ', ' ', ' '}},
        {"Highlight Dept.", [](wn_test_backend& s) { s.text("hr").key(ENTER); }, highlight_dept, {'*', '*', '*'}},
    };
    for (const write_fault& f : faults) {
        for (const std::size_t good_bytes : {std::size_t{0}, SIZE + 9}) {
            SCOPED_TRACE(std::string(f.name) + ", writes failing after " + std::to_string(good_bytes) + " bytes");
            run_on_failing_disk(failing_disk::fails::writes, good_bytes, f.type, f.function);
            if (HasFatalFailure()) return;
            EXPECT_TRUE(last_message_is("Can Not Write EMPLIST.DAT File."));
            const std::string after = file();
            ASSERT_EQ(after.size(), staff.size() * SIZE);
            for (std::size_t i = 0; i < staff.size(); ++i) {
                employee_record done = staff[i];
                done.highlight_flag = f.flag_after[i];
                const std::string now = after.substr(i * SIZE, SIZE);
                EXPECT_TRUE(now == record_bytes(staff[i]) || now == record_bytes(done)) << "record " << i;
            }
        }
    }
}

}  // namespace
