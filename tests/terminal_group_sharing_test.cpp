// Two real users of one group sharing a directory with the programs
// themselves: the directory set up for the group alone (set-group-ID and
// group-writable) is enough for both to read and write it from empty, and
// a link one of them plants at a data file's name is never followed for
// the other.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "tests/support/group_users.h"
#include "tests/support/test_dir.h"

namespace {

std::string ringwell() { return built_program("ringwell"); }
std::string scrivo() { return built_program("scrivo"); }

struct stat stat_of(const std::string& path) {
    struct stat st {};
    lstat(path.c_str(), &st);
    return st;
}

class GroupSharing : public ::testing::Test {
protected:
    void SetUp() override {
        if (!users.ready()) GTEST_SKIP() << "two users of a group are needed (tests run as root)";
        // The test's own directory is open to all to pass through; the
        // office in it is the group's, set up as the README says.
        ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
        office = dir.path() + "/office";
        ASSERT_EQ(mkdir(office.c_str(), 0700), 0);
        ASSERT_EQ(chown(office.c_str(), static_cast<uid_t>(-1), users.gid), 0);
        ASSERT_EQ(chmod(office.c_str(), 02770), 0);
        write_file_bytes(office + "/staff.csv", "Last Name,First Name,Extension\nBaker,Carol,4102\n");
        write_file_bytes(office + "/more.csv", "Last Name,First Name,Extension\nCole,Dan,4103\n");
        ASSERT_EQ(chmod((office + "/staff.csv").c_str(), 0644), 0);
        ASSERT_EQ(chmod((office + "/more.csv").c_str(), 0644), 0);
    }

    temp_work_dir dir;
    group_users users;
    std::string office;
};

TEST_F(GroupSharing, AGroupDirectoryIsSharedFromEmpty) {
    std::string out;
    ASSERT_EQ(users.run_as(users.alice, office, ringwell() + " --import staff.csv", &out), 0) << out;
    for (const char* name : {"emplist.dat", "emplist.lck"}) {
        SCOPED_TRACE(name);
        const struct stat st = stat_of(office + "/" + name);
        EXPECT_EQ(st.st_mode & 07777, 0660u);
        EXPECT_EQ(st.st_gid, users.gid);
        EXPECT_EQ(st.st_uid, users.alice_uid);
    }
    // Bob reads and writes what Alice made, and she reads what he added.
    ASSERT_EQ(users.run_as(users.bob, office, ringwell() + " --find baker", &out), 0) << out;
    EXPECT_NE(out.find("Baker"), std::string::npos) << out;
    ASSERT_EQ(users.run_as(users.bob, office, ringwell() + " --import more.csv", &out), 0) << out;
    ASSERT_EQ(users.run_as(users.alice, office, ringwell() + " --find cole", &out), 0) << out;
    EXPECT_NE(out.find("Cole"), std::string::npos) << out;
    // The printer reads them too, Bob's report in the directory his own.
    write_file_bytes(office + "/printer.cfg", " 0  0  1  1 50  0  1  0  6  0  0  ");
    ASSERT_EQ(chown((office + "/printer.cfg").c_str(), users.alice_uid, users.gid), 0);
    ASSERT_EQ(chmod((office + "/printer.cfg").c_str(), 0660), 0);
    ASSERT_EQ(users.run_as(users.bob, office, scrivo() + " ALL", &out), 0) << out;
    const std::string report = read_file_bytes(office + "/directry.prn");
    EXPECT_NE(report.find("Baker"), std::string::npos);
    EXPECT_NE(report.find("Cole"), std::string::npos);
}

// In a sticky directory Bob may write Alice's file in place but not put a
// new one in its place: his import says so, as the shell says it, and
// changes nothing.
TEST_F(GroupSharing, AnImportInAStickyDirectoryOnAColleaguesFileSaysWhy) {
    ASSERT_EQ(chmod(office.c_str(), 03770), 0);
    std::string out;
    ASSERT_EQ(users.run_as(users.alice, office, ringwell() + " --import staff.csv", &out), 0) << out;
    const std::string before = read_file_bytes(office + "/emplist.dat");
    ASSERT_EQ(before.size(), 221u);
    EXPECT_EQ(users.run_as(users.bob, office, ringwell() + " --import more.csv", &out), 1);
    EXPECT_EQ(out,
              "ringwell: emplist.dat: another user's file in a sticky directory, which this user may not replace; "
              "nothing changed\nringwell: more.csv: nothing imported\n");
    EXPECT_EQ(read_file_bytes(office + "/emplist.dat"), before);
    EXPECT_EQ(stat_of(office + "/emplist.dat").st_uid, users.alice_uid);
    EXPECT_FALSE(file_exists(office + "/emplist.tmp"));
}

// Bob replaces emplist.dat by a link to a private file in Alice's home: her
// programs refuse it with a clear message and leave the file, and her
// home, as they were. A link of her own, or of the directory's owner, is
// followed.
TEST_F(GroupSharing, AColleaguesLinkAtADataFileNameIsNotFollowed) {
    const std::string home = dir.path() + "/alice-home";
    ASSERT_EQ(mkdir(home.c_str(), 0700), 0);
    ASSERT_EQ(chown(home.c_str(), users.alice_uid, users.gid), 0);
    const std::string secret = home + "/private.txt";
    const std::string secret_bytes = "Alice's own notes, not an employee file: " + std::string(300, 'n') + "\n";
    write_file_bytes(secret, secret_bytes);
    ASSERT_EQ(chown(secret.c_str(), users.alice_uid, users.gid), 0);
    ASSERT_EQ(chmod(secret.c_str(), 0600), 0);

    std::string out;
    for (const std::string& to : {secret, std::string("/proc/self/environ")}) {
        SCOPED_TRACE(to);
        ASSERT_EQ(users.run_as(users.bob, office, "rm -f emplist.dat && ln -s " + to + " emplist.dat", &out), 0) << out;
        const std::string refused = "emplist.dat: a link that belongs to another user, not followed";
        for (const std::string& command :
             {ringwell() + " --import staff.csv", ringwell() + " --find n", ringwell() + " --export csv"}) {
            SCOPED_TRACE(command);
            EXPECT_NE(users.run_as(users.alice, office, "RINGWELL_SECRET=shown " + command, &out), 0) << out;
            EXPECT_NE(out.find(refused), std::string::npos) << out;
            EXPECT_EQ(out.find("RINGWELL_SECRET"), std::string::npos) << out;
        }
        write_file_bytes(office + "/printer.cfg", " 0  0  1  1 50  0  1  0  6  0  0  ");
        ASSERT_EQ(chmod((office + "/printer.cfg").c_str(), 0666), 0);
        users.run_as(users.alice, office, "RINGWELL_SECRET=shown " + scrivo() + " ALL", &out);
        EXPECT_NE(out.find("not followed"), std::string::npos) << out;
        EXPECT_EQ(read_file_bytes(office + "/directry.prn").find("RINGWELL_SECRET"), std::string::npos);
        EXPECT_EQ(read_file_bytes(secret), secret_bytes);
        EXPECT_EQ(stat_of(secret).st_mode & 07777, 0600u);
        EXPECT_FALSE(file_exists(home + "/private.lck"));
        EXPECT_FALSE(file_exists(home + "/private.tmp"));
    }

    // Her own link into her own folder, and one of the directory's owner,
    // are followed.
    const std::string staff = home + "/staff.dat";
    ASSERT_EQ(unlink((office + "/emplist.dat").c_str()), 0);
    ASSERT_EQ(users.run_as(users.alice, office,
                           "ln -s " + staff + " emplist.dat && " + ringwell() + " --import staff.csv && " + ringwell() +
                               " --find baker",
                           &out),
              0)
        << out;
    EXPECT_NE(out.find("Baker"), std::string::npos) << out;
    ASSERT_EQ(unlink((office + "/emplist.dat").c_str()), 0);
    ASSERT_EQ(mkdir((office + "/data").c_str(), 02770), 0);
    ASSERT_EQ(chmod((office + "/data").c_str(), 02770), 0);
    ASSERT_EQ(symlink("data/staff.dat", (office + "/emplist.dat").c_str()), 0);  // root's, as the office is
    ASSERT_EQ(users.run_as(users.alice, office, ringwell() + " --import staff.csv", &out), 0) << out;
    EXPECT_EQ(read_file_bytes(office + "/data/staff.dat").size(), 221u);
}

}  // namespace
