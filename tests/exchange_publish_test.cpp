// Publishing to a real slapd started by each test: the first publish, an
// added, changed and deleted entry with only their operations sent and a
// second run that sends none, entries of others left alone, the failures'
// messages, StartTLS, and a publish while another manager deletes marked
// entries.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>

#include <algorithm>
#include <chrono>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "exchange/ldif.h"
#include "exchange/publish.h"
#include "tests/support/shell_command.h"
#include "tests/support/slapd_server.h"

namespace {

using slapd_env::people_base;

std::string base64_decoded(const std::string& text) {
    static const std::string digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    unsigned bits = 0, n = 0;
    for (char c : text) {
        const std::size_t d = digits.find(c);
        if (d == std::string::npos) continue;  // '=' and anything else
        // Bits already used are never cleared: they move up and off the top, which is well defined
        // for an unsigned, and the 0xFF mask below hides the rest. At most 12 bits are ever
        // waiting.
        bits = bits << 6 | static_cast<unsigned>(d);
        n += 6;
        if (n >= 8) {
            n -= 8;
            out += static_cast<char>((bits >> n) & 0xFF);
        }
    }
    return out;
}

// ldapsearch -LLL's unwrapped LDIF as one attribute-to-value map for each
// entry (one value each), base64 values decoded.
std::vector<std::map<std::string, std::string>> ldif_entries(const std::string& ldif) {
    // There is always a last map to fill, so back() is valid from the first line on.
    std::vector<std::map<std::string, std::string>> entries(1);
    std::istringstream lines(ldif);
    for (std::string line; std::getline(lines, line);) {
        if (line.empty()) {
            // A new map is begun only after one that holds something, so several blank lines in a
            // row make no empty entries.
            if (!entries.back().empty()) entries.emplace_back();
            continue;
        }
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        // "cn: Ann" has its value 2 past the colon, "cn:: Sm9z" 3 past it. ldapsearch uses the
        // second form for values that are not plain ASCII, such as José's name.
        const bool base64 = line.compare(colon, 2, "::") == 0;
        const std::string value = line.substr(colon + (base64 ? 3 : 2));
        entries.back()[line.substr(0, colon)] = base64 ? base64_decoded(value) : value;
    }
    // The spare map after the last blank line goes before the dn is erased. In the other order, an
    // entry with none of the attributes asked for would look empty too and could be lost from the
    // count.
    if (entries.back().empty()) entries.pop_back();
    for (auto& e : entries) e.erase("dn");
    return entries;
}

class Publish : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test's body from running, so no test goes on without
        // a server.
        ASSERT_TRUE(slapd_env::available()) << "slapd and ldap-utils are needed (./dev installs them)";
        // No ldap.conf or ldaprc of this machine's in the way of the
        // in-process runs.
        setenv("LDAPNOINIT", "1", 1);
        ASSERT_TRUE(server.start()) << server.error();
    }

    // Runs the shell inside the test's process over the local socket, with no --bind given. What
    // is in more comes after the usual arguments, so a test can add a department or another
    // identity.
    shell_result publish(std::vector<std::string> more = {}) {
        std::vector<std::string> args = {"--publish", server.ldapi_uri(), "--base", people_base};
        args.insert(args.end(), more.begin(), more.end());
        return run_shell(args);
    }

    // The entries under the base as "cn telephoneNumber departmentNumber"
    // lines, sorted, from ldapsearch's LDIF.
    std::vector<std::string> people(const std::string& filter = "(objectClass=inetOrgPerson)") {
        // The order of the words in a row, which the expected strings of the tests follow.
        const char* const shown[] = {"cn", "telephoneNumber", "departmentNumber"};
        std::vector<std::string> rows;
        for (const std::map<std::string, std::string>& e :
             ldif_entries(server.search(filter, {shown[0], shown[1], shown[2]}))) {
            std::string row;
            for (const char* a : shown) {
                const auto v = e.find(a);
                // An attribute the entry lacks leaves no gap: José, who has no department, gives a
                // row that ends with 4210.
                if (v != e.end()) row += (row.empty() ? "" : " ") + v->second;
            }
            rows.push_back(row);
        }
        // The order in which a server returns entries is not fixed, so the rows are sorted to be
        // compared as a whole.
        std::sort(rows.begin(), rows.end());
        return rows;
    }

    // Members are destroyed in reverse order, so the working directory goes before the server
    // does.
    slapd_env::slapd_server server;
    temp_work_dir dir;
};

// The bytes A0 and 82 are á and é in the directory's own character set; on the server they must be
// the UTF-8 pairs C3 A1 and C3 A9. José has no department, and the two Ann Smiths differ only in
// number and department.
const std::vector<employee_record> staff = {
    entry("Baker", "Carol", "4102", "SALES"),
    entry("Smith", "Ann", "4103", "ADMIN"),
    entry("Smith", "Ann", "4104", "SALES"),  // another Ann Smith
    entry("Nov\xA0k", "Jos\x82", "4210", ""),
};

TEST_F(Publish, TheFirstPublishAddsEveryoneAndPhonesAndMailClientsFindThem) {
    write_employees(staff);
    const shell_result r = publish();
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, server.ldapi_uri() + ": 4 added, 0 changed, 0 deleted, 0 unchanged under " + people_base + "\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(people(), (std::vector<std::string>{"Ann Smith 4103 ADMIN", "Ann Smith 4104 SALES",
                                                  "Carol Baker 4102 SALES", "Jos\xC3\xA9 Nov\xC3\xA1k 4210"}));
    EXPECT_EQ(server.count_operations().adds, 2 + 4);  // the suffix and base, then the people
    // What a desk phone and a mail client ask.
    EXPECT_EQ(people("(telephoneNumber=4102)"), std::vector<std::string>{"Carol Baker 4102 SALES"});
    // The filter is in small letters and the name has a capital: these attributes are matched
    // without regard to case.
    EXPECT_EQ(people("(|(cn=jos*)(sn=jos*)(givenName=jos*))"),
              std::vector<std::string>{"Jos\xC3\xA9 Nov\xC3\xA1k 4210"});
}

TEST_F(Publish, OnlyWhatChangedIsSentAndASecondRunSendsNothing) {
    write_employees(staff);
    ASSERT_EQ(publish().status, 0);
    // "1.1" asks for no attributes, so the answer is the DN alone. It is compared at the end to
    // show that Carol's entry was modified in place, not deleted and added under another name.
    const std::string carol_dn = server.search("(cn=Carol Baker)", {"1.1"});

    // Carol has a new extension, the first Ann Smith left, Dan came.
    write_employees({entry("Baker", "Carol", "4199", "SALES"), entry("Smith", "Ann", "4104", "SALES"),
                     entry("Nov\xA0k", "Jos\x82", "4210", ""), entry("Young", "Dan", "4300", "IT")});
    const slapd_env::slapd_server::operations before = server.count_operations();
    // The log grows through the whole test; from this length on it holds only what the next
    // publish sent.
    const std::size_t log_before = server.log().size();
    const shell_result r = publish();
    ASSERT_EQ(r.status, 0) << r.err;
    const slapd_env::slapd_server::operations after = server.count_operations();
    // Ann Smith's second entry is now the first of her name: the entry of
    // the first takes her values, and the second's is deleted.
    EXPECT_EQ(r.out, server.ldapi_uri() + ": 1 added, 2 changed, 1 deleted, 1 unchanged under " + people_base + "\n");
    // Dan is added, Carol and the first Ann Smith are modified, the second Ann Smith is deleted,
    // and José needs no operation: 4 entries before, 4 - 1 + 1 = 4 after.
    EXPECT_EQ(after.adds - before.adds, 1);
    EXPECT_EQ(after.modifies - before.modifies, 2);
    EXPECT_EQ(after.deletes - before.deletes, 1);
    // Only the attributes that changed were sent.
    const std::string sent = server.log().substr(log_before);
    EXPECT_NE(sent.find("MOD attr=telephoneNumber"), std::string::npos) << sent;
    // The names and identities are as they were, so a modify that carried them would have sent the
    // whole entry and not the difference.
    EXPECT_EQ(sent.find("MOD attr=cn"), std::string::npos) << sent;
    EXPECT_EQ(sent.find("MOD attr=uid"), std::string::npos) << sent;
    EXPECT_EQ(people(), (std::vector<std::string>{"Ann Smith 4104 SALES", "Carol Baker 4199 SALES", "Dan Young 4300 IT",
                                                  "Jos\xC3\xA9 Nov\xC3\xA1k 4210"}));
    // Carol's entry is the one it was.
    EXPECT_EQ(server.search("(cn=Carol Baker)", {"1.1"}), carol_dn);

    const shell_result again = publish();
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.out,
              server.ldapi_uri() + ": 0 added, 0 changed, 0 deleted, 4 unchanged under " + people_base + "\n");
    // The total is unchanged although searches were made since it was taken, so it counts writes
    // and not reads.
    EXPECT_EQ(server.count_operations().total(), after.total());
}

TEST_F(Publish, AnEntryChangedOnTheServerIsPutBackAndWhatIsNotOursStays) {
    write_employees(staff);
    ASSERT_EQ(publish().status, 0);
    ldap_person carol, ann;
    // Neither number nor department is given, yet the DN must be that of the published entry: it
    // rests on the name and on the place among people of that name, 0 for the first.
    ASSERT_TRUE(make_ldap_person(entry("Baker", "Carol"), 0, carol));
    ASSERT_TRUE(make_ldap_person(entry("Smith", "Ann"), 0, ann));
    // Carol's number taken away, a second name and a description given to
    // Ann.
    const std::string edits = "dn: " + person_dn(carol, people_base) +
                              "\nchangetype: modify\ndelete: telephoneNumber\n-\n\n"
                              "dn: " +
                              person_dn(ann, people_base) +
                              "\nchangetype: modify\nadd: cn\ncn: Annie Smith\n-\nadd: description\n"
                              "description: on leave\n-\n";
    // The edits are made with the ordinary LDAP tool, so the publisher has no part in them and can
    // learn of them only from the server.
    const slapd_env::run_result edited = server.ldap_tool("ldapmodify", {}, edits);
    ASSERT_TRUE(edited.exited && edited.exit_code == 0) << edited.err;
    const std::size_t log_before = server.log().size();
    const shell_result r = publish();
    ASSERT_EQ(r.status, 0) << r.err;
    // Carol gets her number back and Ann loses the second cn, which makes 2 changed. An attribute
    // that publishing manages is set to the directory's value even where the server merely has one
    // value too many.
    EXPECT_EQ(r.out, server.ldapi_uri() + ": 0 added, 2 changed, 0 deleted, 2 unchanged under " + people_base + "\n");
    const std::string sent = server.log().substr(log_before);
    EXPECT_NE(sent.find("MOD attr=telephoneNumber"), std::string::npos) << sent;
    EXPECT_NE(sent.find("MOD attr=cn"), std::string::npos) << sent;
    // The description is not one of the published attributes, so it is neither sent nor removed;
    // the search at the end still finds Ann by it.
    EXPECT_EQ(sent.find("MOD attr=description"), std::string::npos) << sent;
    EXPECT_EQ(people(), (std::vector<std::string>{"Ann Smith 4103 ADMIN", "Ann Smith 4104 SALES",
                                                  "Carol Baker 4102 SALES", "Jos\xC3\xA9 Nov\xC3\xA1k 4210"}));
    EXPECT_NE(server.search("(description=on leave)", {"cn"}).find("cn: Ann Smith"), std::string::npos);
}

TEST_F(Publish, AServerThatStopsPartWaySaysHowManyChangesWereMadeAndTheNextRunFinishes) {
    // Enough additions that the kill can land while many are still to come.
    constexpr int count = 5000;
    std::vector<employee_record> records;
    for (int i = 0; i < count; ++i) records.push_back(entry("Person" + std::to_string(i), "Test", std::to_string(i)));
    write_employees(records);
    const std::string uri = server.ldapi_uri();
    // Written by the thread below and read only after join(), which is what makes the plain
    // variable sufficient.
    slapd_env::run_result stopped;
    std::thread publishing([&] {
        stopped = spooler_env::run_process(built_program("ringwell"), {"--publish", uri, "--base", people_base},
                                           server.client_environment());
    });
    // Killed once it has taken some of the additions.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The suffix and the base are 2 additions of their own, so 52 means 50 people. The deadline
    // keeps a publish that never gets that far from holding the test for ever; the checks below
    // then tell.
    while (server.count_operations().adds < 2 + 50 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // SIGKILL cannot be caught, so slapd gets no chance to answer what it has already received.
    kill(server.pid(), SIGKILL);
    publishing.join();
    server.stop();
    EXPECT_EQ(stopped.exit_code, 1);
    const std::string made = "ringwell: the server stopped answering (Can't contact LDAP server)\nringwell: ";
    ASSERT_EQ(stopped.err.rfind(made, 0), 0u) << stopped.err;
    // "N of 5000 changes made (N added, 0 changed, 0 deleted)", and the
    // number sent whose answer never came.
    std::smatch said;
    // The first message is fixed and checked above; only the tally after it depends on the moment
    // of the kill.
    const std::string rest = stopped.err.substr(made.size());
    // The \1 demands that the number of changes made and the number added be the same, since
    // nothing but additions was to be done. The part about unanswered changes may be absent.
    ASSERT_TRUE(std::regex_match(rest, said,
                                 std::regex("([0-9]+) of 5000 changes made \\(\\1 added, 0 changed, 0 deleted\\)"
                                            "(, ([0-9]+) more sent without an answer)?; run again to finish\n")))
        << rest;
    const std::size_t confirmed = std::stoul(said[1]);
    const std::size_t unanswered = said[3].matched ? std::stoul(said[3]) : 0;
    // Together fewer than 5000, or the publish would have sent everything and the test would not
    // have cut it short.
    EXPECT_LT(confirmed + unanswered, static_cast<std::size_t>(count));

    // Started again on its database, the next run adds the rest.
    ASSERT_TRUE(server.start()) << server.error();
    // A change sent without an answer may or may not have been made. With 60 confirmed and 40
    // unanswered the server may hold 60 to 100 people, and the next run then adds 4940 to 4900.
    // That run must go by what it finds on the server.
    const std::size_t held = people().size();
    EXPECT_GE(held, confirmed);
    EXPECT_LE(held, confirmed + unanswered);
    const shell_result again = publish();
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.out, uri + ": " + std::to_string(count - held) + " added, 0 changed, 0 deleted, " +
                             std::to_string(held) + " unchanged under " + people_base + "\n");
    EXPECT_EQ(people().size(), static_cast<std::size_t>(count));
}

TEST_F(Publish, OneDepartmentKeepsTheIdentitiesOfTheWholeDirectory) {
    write_employees(staff);
    // Carol and one Ann Smith are in SALES. That Ann is the first of her name in the selection but
    // the second in the whole directory.
    const shell_result sales = publish({"--dept", "SALES"});
    ASSERT_EQ(sales.status, 0) << sales.err;
    EXPECT_EQ(people(), (std::vector<std::string>{"Ann Smith 4104 SALES", "Carol Baker 4102 SALES"}));
    // The second Ann Smith is the second of her name in either run: the
    // whole directory published next adds the others and changes nothing.
    const shell_result all = publish();
    ASSERT_EQ(all.status, 0) << all.err;
    // Were the place counted within the selection, the Ann Smith of SALES would have taken the
    // first one's identity, and this run would report her as changed.
    EXPECT_EQ(all.out, server.ldapi_uri() + ": 2 added, 0 changed, 0 deleted, 2 unchanged under " + people_base + "\n");
}

TEST_F(Publish, EntriesThatOthersPutUnderTheBaseAreLeftAlone) {
    write_employees(staff);
    ASSERT_EQ(publish().status, 0);
    // Four kinds of entry to leave alone: a person with another sort of uid, one with no uid, an
    // entry that is not a person, and one whose uid looks like a published one but which lies a
    // level below the base. The unit comes before the entry inside it, as a parent must exist
    // first.
    const std::string ldif = std::string("dn: uid=jdoe,") + people_base +
                             "\nobjectClass: inetOrgPerson\nuid: jdoe\ncn: John Doe\nsn: Doe\ntelephoneNumber: 9999\n\n"
                             "dn: cn=Printer Room," +
                             people_base +
                             "\nobjectClass: inetOrgPerson\ncn: Printer Room\nsn: Room\ntelephoneNumber: 9998\n\n"
                             "dn: ou=contractors," +
                             people_base +
                             "\nobjectClass: organizationalUnit\nou: contractors\n\n"
                             "dn: uid=urn:uuid:00000000-0000-8000-8000-000000000000,ou=contractors," +
                             people_base +
                             "\nobjectClass: inetOrgPerson\nuid: urn:uuid:00000000-0000-8000-8000-000000000000\n"
                             "cn: Deep Down\nsn: Down\n";
    const slapd_env::run_result added = server.ldap_tool("ldapadd", {}, ldif);
    ASSERT_TRUE(added.exited && added.exit_code == 0) << added.err;

    // Everyone left the directory.
    write_employees({});
    // An empty directory is a valid one and not a failure to read it: all 4 published people go.
    const shell_result r = publish();
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, server.ldapi_uri() + ": 0 added, 0 changed, 4 deleted, 0 unchanged under " + people_base + "\n");
    // The contractors unit is not listed because the filter of people() asks for persons. Its
    // entry still is, as the search goes below the first level.
    EXPECT_EQ(people(), (std::vector<std::string>{"Deep Down", "John Doe 9999", "Printer Room 9998"}));
}

// The password file's failures, as the shell says them after "ringwell: ".
TEST(PublishPassword, FailuresNameTheFileAndWhy) {
    // No server is needed here, so this is a plain test with a working directory of its own.
    temp_work_dir dir;
    // A file with nothing but a line end counts as holding no password, the same as a pipe that
    // gives no bytes.
    write_file_bytes("empty.pw", "\r\n");
    write_file_bytes("two.pw", "secret\r\nnext\n");
    ASSERT_EQ(mkfifo("nobody.fifo", 0600), 0);
    ASSERT_EQ(mkdir("folder", 0700), 0);
    // The expected kind of failure is kept beside the text, since a directory can be opened on
    // POSIX systems and fails only when read: its kind is read, not open.
    struct {
        const char* file;
        failed what;
        std::string says;
    } const cases[] = {
        {"none.pw", failed::open, "none.pw: No such file or directory"},
        {"empty.pw", failed::read, "empty.pw: holds no password"},
        {"nobody.fifo", failed::read, "nobody.fifo: holds no password"},
        {"folder", failed::read, "folder: Is a directory"},
    };
    for (const auto& c : cases) {
        std::string password;
        const failure f = load_password(c.file, password);
        EXPECT_TRUE(f == c.what) << c.file;
        EXPECT_EQ(f.file, c.file);
        EXPECT_EQ(shell_failure_text(f), c.says);
        // A failed load must leave nothing behind that a caller could go on to use.
        EXPECT_EQ(password, "") << c.file;
    }
    std::string password;
    // A failure is false when nothing failed, so this line expects success.
    EXPECT_FALSE(load_password("two.pw", password));
    // Only the first line counts, and its carriage return goes with the line feed:
    // "secret\r\nnext\n" gives the 6 letters of secret.
    EXPECT_EQ(password, "secret");
}

TEST_F(Publish, FailuresSayWhatAndWhereWithStatus1AndNoPasswordShown) {
    write_employees(staff);
    write_file_bytes("wrong.pw", "not-the-password\n");
    write_file_bytes("empty.pw", "\n");
    ASSERT_EQ(mkfifo("nobody.fifo", 0600), 0);  // a pipe no one writes to: no wait for ever
    const std::string ldap = server.ldap_uri();
    // Each text is the whole of standard error: first the cause, then the line that says the
    // server was left as it was. Exact comparison also catches anything extra.
    struct {
        std::vector<std::string> args;
        std::string says;
    } const cases[] = {
        {{"--publish", ldap, "--base", people_base, "--bind", slapd_env::root_dn, "--password-file", "wrong.pw"},
         "ringwell: " + ldap + ": bind as " + slapd_env::root_dn +
             " refused: Invalid credentials\n"
             "ringwell: nothing changed on " +
             ldap + "\n"},
        {{"--publish", ldap, "--base", people_base, "--bind", slapd_env::root_dn, "--password-file", "empty.pw"},
         "ringwell: empty.pw: holds no password\nringwell: nothing changed on " + ldap + "\n"},
        {{"--publish", ldap, "--base", people_base, "--bind", slapd_env::root_dn, "--password-file", "nobody.fifo"},
         "ringwell: nobody.fifo: holds no password\nringwell: nothing changed on " + ldap + "\n"},
        {{"--publish", ldap, "--base", people_base, "--bind", slapd_env::root_dn, "--password-file", "none.pw"},
         "ringwell: none.pw: No such file or directory\nringwell: nothing changed on " + ldap + "\n"},
        {{"--publish", server.ldapi_uri(), "--base", "ou=staff,dc=example,dc=org"},
         "ringwell: ou=staff,dc=example,dc=org: no such entry on " + server.ldapi_uri() +
             "; the base must be added first\nringwell: nothing changed on " + server.ldapi_uri() + "\n"},
        // Without a client certificate, SASL EXTERNAL over TCP has no identity.
        {{"--publish", ldap, "--base", people_base},
         "ringwell: " + ldap +
             ": SASL EXTERNAL bind refused: Authentication method not supported (SASL(-4): no mechanism "
             "available: )\nringwell: nothing changed on " +
             ldap + "\n"},
        {{"--publish", "http://example.org/", "--base", people_base},
         "ringwell: http://example.org/: not an LDAP URI (ldapi://, ldap:// or ldaps://)\n"
         "ringwell: nothing changed on http://example.org/\n"},
        {{"--publish", server.ldapi_uri(), "--base", people_base, "--starttls"},
         "ringwell: " + server.ldapi_uri() + ": StartTLS is for an ldap:// URI\nringwell: nothing changed on " +
             server.ldapi_uri() + "\n"},
    };
    // Status 1 and an empty standard output hold for each case, whether the password file, the
    // URI, the bind or the base was at fault.
    for (const auto& c : cases) {
        const shell_result r = run_shell(c.args);
        EXPECT_EQ(r.status, 1) << c.says;
        EXPECT_EQ(r.err, c.says);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.find("not-the-password"), std::string::npos);
    }
    // None of the refused runs left an entry, so the statement that nothing changed is checked
    // against the server itself.
    EXPECT_EQ(people(), std::vector<std::string>{});

    // A stopped server.
    const std::string uri = server.ldapi_uri();
    server.stop();
    // The connection fails before anything is sent, so the text differs from that of a server lost
    // part way, which says how many changes were made.
    const shell_result r = publish();
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "ringwell: " + uri +
                         ": cannot reach the server (Can't contact LDAP server)\n"
                         "ringwell: nothing changed on " +
                         uri + "\n");
}

TEST_F(Publish, ASizeLimitThatCutsTheSearchShortChangesNothing) {
    // A DN the server answers with a few entries at most: what it would
    // not list must not be taken for missing and added again.
    const std::string reader = std::string("cn=reader,") + slapd_env::suffix;
    // The entry has a userPassword so that a simple bind as this DN works; it stands under the
    // suffix, outside the people's base.
    const slapd_env::run_result added = server.ldap_tool(
        "ldapadd", {}, "dn: " + reader + "\nobjectClass: person\ncn: reader\nsn: Reader\nuserPassword: letmein\n");
    ASSERT_TRUE(added.exited && added.exit_code == 0) << added.err;
    std::vector<employee_record> records;
    // The <= makes one person more than the limit: with a limit of 10 it would make 11, the
    // smallest number that cannot be listed whole.
    for (int i = 0; i <= slapd_env::slapd_server::size_limit; ++i)
        records.push_back(entry("Person" + std::to_string(i), "Test", std::to_string(i)));
    write_employees(records);
    // Published first with the usual identity, whose search is not cut short. The reader's run
    // then has nothing to do, and only its partial list makes it fail.
    ASSERT_EQ(publish().status, 0);
    write_file_bytes("reader.pw", "letmein\n");
    const shell_result r = publish({"--bind", reader, "--password-file", "reader.pw"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "ringwell: " + std::string(people_base) +
                         ": the server lists only part of the entries under it (Size limit exceeded); bind as a DN "
                         "it sets no size limit for\nringwell: nothing changed on " +
                         server.ldapi_uri() + "\n");
}

TEST_F(Publish, ASchemaRefusalNamesTheEntryAndTheOthersArePublished) {
    // '#' has no place in a telephone number's syntax.
    write_employees({entry("Baker", "Carol", "41#02", "SALES"), entry("Smith", "Ann", "4103", "ADMIN")});
    // One refusal does not end the run: Ann's addition is made, yet the status is 1 so that a
    // script notices. The tally then goes to standard error, and standard output stays empty.
    const shell_result r = publish();
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    ldap_person carol;
    ASSERT_TRUE(make_ldap_person(entry("Baker", "Carol"), 0, carol));
    // The refused entry is named by DN and by the person's name, since the DN alone does not tell
    // a reader who it is.
    EXPECT_EQ(r.err, "ringwell: " + person_dn(carol, people_base) +
                         " (Carol Baker): not added: Invalid syntax (telephoneNumber: value #0 invalid per syntax)\n"
                         "ringwell: 1 of 2 changes made (1 added, 0 changed, 0 deleted)\n");
    EXPECT_EQ(people(), std::vector<std::string>{"Ann Smith 4103 ADMIN"});
}

TEST_F(Publish, EveryEntryRefusedNamesTheFirstTwentyAndCountsTheRest) {
    std::vector<employee_record> records;
    // Every number begins with '#', so the server refuses all 25 additions.
    for (int i = 0; i < 25; ++i)
        records.push_back(entry("Person" + std::to_string(i), "Test", "#" + std::to_string(i)));
    write_employees(records);
    const shell_result r = publish();
    EXPECT_EQ(r.status, 1);
    std::size_t named = 0;
    // The find in the condition moves at to the next match, and ++at steps past its first
    // character, so each message is counted once.
    for (std::size_t at = 0; (at = r.err.find("): not added: Invalid syntax", at)) != std::string::npos; ++at) ++named;
    EXPECT_EQ(named, 20u) << r.err;
    // 20 named and 5 counted make the 25. As not one change was made, the last line says so in
    // words and gives no tally.
    EXPECT_NE(
        r.err.find("\nringwell: 5 more changes refused\nringwell: nothing changed on " + server.ldapi_uri() + "\n"),
        std::string::npos)
        << r.err;
}

TEST_F(Publish, StartTlsWithTheCaFromTheEnvironmentOrLdapConf) {
    // SetUp started the server without certificates; it is stopped and started again so that it
    // runs with those made in between.
    server.stop();
    ASSERT_TRUE(server.make_certificates());
    ASSERT_TRUE(server.start()) << server.error();
    write_employees(staff);
    write_file_bytes("root.pw", std::string(slapd_env::root_password) + "\n");
    write_file_bytes("ldap.conf", "TLS_CACERT " + server.tls().ca + "\n");
    write_file_bytes("empty.conf", "");
    // The runs below are processes of their own, because each needs a different environment and
    // SetUp's LDAPNOINIT makes libldap ignore ldap.conf and the LDAP variables in this one.
    const std::string ringwell = built_program("ringwell");
    const std::vector<std::string> args = {"--publish",        server.ldap_uri(), "--base",  people_base, "--bind",
                                           slapd_env::root_dn, "--password-file", "root.pw", "--starttls"};
    const std::string conf = "LDAPCONF=" + dir.path() + "/";
    // Each run sees the CA its own way; without one the server is not trusted.
    const slapd_env::run_result untrusted =
        spooler_env::run_process(ringwell, args, server.client_environment({conf + "empty.conf"}, true));
    EXPECT_EQ(untrusted.exit_code, 1);
    // StartTLS fails before the bind, so the password is never sent over the connection.
    EXPECT_EQ(untrusted.err, "ringwell: " + server.ldap_uri() +
                                 ": StartTLS failed: Connect error; is the server's certificate signed by the CA of "
                                 "LDAPTLS_CACERT or ldap.conf's TLS_CACERT, for the name in the URI?\n"
                                 "ringwell: nothing changed on " +
                                 server.ldap_uri() + "\n");

    // The configuration file is still the empty one, so the CA can come only from the variable.
    const slapd_env::run_result by_env = spooler_env::run_process(
        ringwell, args, server.client_environment({conf + "empty.conf", "LDAPTLS_CACERT=" + server.tls().ca}, true));
    EXPECT_EQ(by_env.exit_code, 0) << by_env.err;
    EXPECT_EQ(by_env.out,
              server.ldap_uri() + ": 4 added, 0 changed, 0 deleted, 0 unchanged under " + people_base + "\n");
    // The reverse: no variable, and the CA comes only from TLS_CACERT in the file. All 4 entries
    // are already there from the run before, hence 4 unchanged.
    const slapd_env::run_result by_conf =
        spooler_env::run_process(ringwell, args, server.client_environment({conf + "ldap.conf"}, true));
    EXPECT_EQ(by_conf.exit_code, 0) << by_conf.err;
    EXPECT_NE(by_conf.out.find(": 0 added, 0 changed, 0 deleted, 4 unchanged"), std::string::npos) << by_conf.out;
    EXPECT_NE(server.log().find("STARTTLS"), std::string::npos);
}

TEST_F(Publish, WhileAnotherManagerDeletesMarkedEntriesOneWholeStateIsPublished) {
    // Every other entry is marked; the publish runs at the same time as
    // Delete Marked, and must find the whole directory before it or the
    // whole directory after it.
    constexpr int count = 600;
    // Those with an odd i are marked, 300 of the 600, so Delete Marked leaves 300.
    std::vector<employee_record> records;
    for (int i = 0; i < count; ++i)
        records.push_back(entry("Person" + std::to_string(i), "Test", std::to_string(1000 + i), "", false, i % 2 == 1));
    const std::string drive = built_program("ringwell_drive");
    const std::string ringwell = built_program("ringwell");
    const std::vector<std::string> args = {"--publish", server.ldapi_uri(), "--base", people_base};
    // How the two runs overlap differs from time to time; three rounds give the bad moment more
    // chances to show.
    for (int round = 0; round < 3; ++round) {
        write_employees(records);
        // Restores the server to all 600 people, so each round starts from the same state whatever
        // the last one left.
        ASSERT_EQ(publish().status, 0);
        slapd_env::run_result deleted, published;
        // The driven manager does not wait for the lock as a person's
        // does: it is run again while it finds the directory busy.
        std::thread deleting([&] {
            // The number of tries is bounded, so a directory that stays busy ends in a failed
            // check and not in a test that never finishes.
            for (int tries = 0; tries < 100; ++tries) {
                deleted = spooler_env::run_process(drive, {"delete"}, server.client_environment());
                if (deleted.out.find("Busy") == std::string::npos) break;
            }
        });
        published = spooler_env::run_process(ringwell, args, server.client_environment());
        // Both results are looked at only after this, as the thread writes deleted until it ends.
        deleting.join();
        ASSERT_EQ(deleted.exit_code, 0) << deleted.err;
        ASSERT_EQ(published.exit_code, 0) << published.err;
        const std::size_t held = people().size();
        // 600 is the directory before the deletion and 300 the one after it; any number between
        // would mean that the publish read a half-changed directory.
        EXPECT_TRUE(held == count || held == count / 2) << held;
        // And the next publish finds the directory as Delete Marked left it.
        ASSERT_EQ(publish().status, 0);
        EXPECT_EQ(people().size(), static_cast<std::size_t>(count / 2)) << deleted.out;
    }
}

}  // namespace
