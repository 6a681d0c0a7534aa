// The directory as LDAP entries: LDIF lines and entries byte for byte, the
// entries' identity, no private field anywhere, --export ldif's options,
// and the export taken as it is by ldapadd into a real slapd and found by
// ldapsearch as a phone or a mail client asks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exchange/ldif.h"
#include "tests/support/shell_command.h"
#include "tests/support/slapd_server.h"

namespace {

// Checks how stored employee records become LDAP entries, starting in memory and ending at a real
// server. A record goes through make_ldap_person to a list of attributes and a uid, and from there
// through append_ldif_entry to LDIF text. Later tests write an employee file and take the same
// text from the export command, and the last one loads it into slapd and searches it. The base is
// the server's own, so that the exported names fit the tree they are added to.
const std::string base = slapd_env::people_base;

// Works on a copy and fills the fields that must not be published. The values differ from one
// another and from the published ones, so that a text search can tell which one leaked. A changed
// value has to be changed in the lists of secrets further down as well.
employee_record with_private_fields(employee_record r) {
    set_field(r.employee_number, "E-17");
    set_field(r.ssn, "123-45-6789");
    set_field(r.home_address, "1 Main St");
    set_field(r.city, "Springfield");
    set_field(r.state, "IL");
    set_field(r.zip_code, "62701");
    set_field(r.home_phone, "(217) 555-0100");
    set_field(r.marital_status, "M");
    set_field(r.spouse_name, "Dan");
    set_field(r.date_hired, "01/02/99");
    set_field(r.date_terminated, "03/04/05");
    return r;
}

// EXPECT_TRUE is used because GoogleTest's ASSERT macros need a function returning void. After a
// failure the person is returned all the same and the caller goes on. Ordinal 0 stands for the
// first record of a name.
ldap_person person_of(const employee_record& r, unsigned long long ordinal = 0) {
    ldap_person p;
    EXPECT_TRUE(make_ldap_person(r, ordinal, p));
    return p;
}

// The person's attributes, "name=value" a line.
std::string attribute_lines(const ldap_person& p) {
    std::string lines;
    // Keeps the order of the values, so a comparison with this text also holds the order of the
    // attributes.
    for (const ldap_value& v : p.values) lines += std::string(v.attribute) + "=" + v.value + "\n";
    return lines;
}

// The LDIF's lines joined again where they were folded.
std::string unfolded(const std::string& ldif) {
    std::string out;
    for (std::size_t i = 0; i < ldif.size(); ++i) {
        // A fold is a line feed followed by one blank, and only that pair is dropped; a second
        // blank would belong to the value. The length is checked first because the last line feed
        // has nothing after it.
        if (ldif[i] == '\n' && i + 1 < ldif.size() && ldif[i + 1] == ' ') {
            ++i;
            continue;
        }
        out += ldif[i];
    }
    return out;
}

TEST(ExchangeLdif, ValuesThatAreNotSafeStringsAreBase64) {
    // A second colon marks a value in base64. The blank, the colon and the < force it only at the
    // ends or the start shown here, while a line feed or a byte outside ASCII does so anywhere. An
    // empty value stays plain.
    struct {
        std::string value;
        const char* line;
    } const cases[] = {
        {"Carol Baker", "cn: Carol Baker\n"},
        {"a:b<c", "cn: a:b<c\n"},           // only a leading colon or '<' matters
        {"Zo\xC3\xAB", "cn:: Wm/Dqw==\n"},  // UTF-8
        {" lead", "cn:: IGxlYWQ=\n"},       // a leading blank
        {"trail ", "cn:: dHJhaWwg\n"},      // a trailing blank
        {":x", "cn:: Ong=\n"},
        {"<x", "cn:: PHg=\n"},
        {"a\nb", "cn:: YQpi\n"},
        {"", "cn: \n"},
    };
    for (const auto& c : cases) {
        // append_ldif_line adds to the string it is given, so each case needs an empty one.
        std::string out;
        append_ldif_line(out, "cn", c.value);
        EXPECT_EQ(out, c.line) << c.value;
    }
}

TEST(ExchangeLdif, LongLinesAreFoldedAt76Octets) {
    // The first value stays plain text, 213 characters with its name. The second ends in é and
    // goes to base64: 92 bytes become 124 characters, so that line has to be folded too.
    for (const std::string& value : {std::string(200, 'x'), std::string(90, 'x') + "\xC3\xA9"}) {
        std::string out;
        append_ldif_line(out, "description", value);
        std::size_t start = 0;
        for (std::size_t end; (end = out.find('\n', start)) != std::string::npos; start = end + 1) {
            // The 76 include the blank that opens a continued line, but not the line feed.
            EXPECT_LE(end - start, 76u);
            if (start > 0) {
                EXPECT_EQ(out[start], ' ');
            }
        }
        const std::string line = unfolded(out);
        // Once joined, the only line feed left is the last character, so no fold was written
        // without its blank.
        EXPECT_EQ(line.find('\n'), line.size() - 1);
        // With a start position of 0, rfind tests for a beginning. The single colon fits both the
        // plain and the base64 form.
        EXPECT_EQ(line.rfind("description:", 0), 0u);
    }
}

TEST(ExchangeLdif, AnEntryHasTheDirectoryFieldsAndNoPrivateOne) {
    // The record is highlighted as well, and the entry below has no trace of that.
    const ldap_person p = person_of(with_private_fields(entry("Baker", "Carol", "4102", "SALES", true)));
    std::string out;
    append_ldif_entry(out, p, base);
    EXPECT_EQ(unfolded(out), "dn: uid=" + p.uid + "," + base +
                                 "\n"
                                 "objectClass: top\nobjectClass: person\nobjectClass: organizationalPerson\n"
                                 "objectClass: inetOrgPerson\n"
                                 "uid: " +
                                 p.uid +
                                 "\n"
                                 "cn: Carol Baker\nsn: Baker\ngivenName: Carol\ndisplayName: Carol Baker\n"
                                 "telephoneNumber: 4102\ndepartmentNumber: SALES\nou: SALES\n\n");
    // The state IL and the marital status M are not in this list; for them the comparison of the
    // whole entry above is the check.
    for (const char* secret :
         {"E-17", "123-45-6789", "Main St", "Springfield", "62701", "555-0100", "Dan", "01/02/99", "03/04/05"})
        EXPECT_EQ(out.find(secret), std::string::npos) << secret;
}

TEST(ExchangeLdif, EntriesOfOneNameOrNoFirstNameOrNoDepartment) {
    // Known by a first name only: that is the surname too (a person must
    // have one). An imported department of blanks is none.
    const ldap_person madonna = person_of(entry("", "Madonna", "7", ""));
    EXPECT_EQ(
        attribute_lines(madonna),
        "uid=" + madonna.uid + "\ncn=Madonna\nsn=Madonna\ngivenName=Madonna\ndisplayName=Madonna\ntelephoneNumber=7\n");
    const ldap_person imported = person_of(entry("Lee", "Ann", "", "     "));
    for (const ldap_value& v : imported.values) {
        EXPECT_STRNE(v.attribute, "departmentNumber");
        EXPECT_STRNE(v.attribute, "telephoneNumber");
    }
    // Code page 437 as UTF-8, and a stored control byte as its glyph.
    EXPECT_EQ(person_of(entry("Nov\xA0k", "J\x01")).name, "J\xE2\x98\xBA Nov\xC3\xA1k");
    ldap_person none;
    // A record whose names are only blanks gives no person, as there would be nothing to use as cn
    // or sn.
    EXPECT_FALSE(make_ldap_person(entry("  ", " "), 0, none));
}

// The uid comes from the name and the ordinal alone. Were the extension or the department part of
// it, an edit would turn a person into a new entry and leave the old one without a match.
TEST(ExchangeLdif, TheIdentityKeepsThroughAnEditAndTellsTwoOfOneNameApart) {
    const ldap_person first = person_of(entry("Baker", "Carol", "4102", "SALES"));
    EXPECT_TRUE(is_published_uid(first.uid)) << first.uid;
    EXPECT_EQ(first.uid.rfind("urn:uuid:", 0), 0u);
    // A new extension or department: the same entry.
    EXPECT_EQ(person_of(entry("Baker", "Carol", "4999", "ADMIN")).uid, first.uid);
    // Another name, or the second Carol Baker of the file: another entry.
    EXPECT_NE(person_of(entry("Baker", "Caroline", "4102", "SALES")).uid, first.uid);
    EXPECT_NE(person_of(entry("Baker", "Carol", "4102", "SALES"), 1).uid, first.uid);
    // A published uid is told from others by its form: the prefix alone is not enough, and a UUID
    // written in capitals is not accepted either.
    for (const char* foreign : {"jdoe", "urn:uuid:not-a-uuid", "urn:uuid:D5FD9CBB-65A2-8D90-AF62-D78913BAE80F"})
        EXPECT_FALSE(is_published_uid(foreign)) << foreign;
}

TEST(ExchangeLdif, TheFileOrderGivesTheOrdinalWhateverTheDepartment) {
    temp_work_dir dir;
    write_employees({entry("Baker", "Carol", "1", "SALES"), entry("Baker", "Carol", "2", "ADMIN"), entry("", ""),
                     entry("Baker", "Carol", "3", "SALES")});
    std::vector<ldap_person> all, sales;
    ASSERT_FALSE(read_ldap_people("emplist.dat", department_filter{}, all));
    ASSERT_FALSE(read_ldap_people("emplist.dat", department_filter{false, "SALES"}, sales));
    // Four records give three people, as the one without a name is passed over.
    ASSERT_EQ(all.size(), 3u);
    ASSERT_EQ(sales.size(), 2u);
    EXPECT_EQ(all[0].uid, person_of(entry("Baker", "Carol"), 0).uid);
    EXPECT_EQ(all[2].uid, person_of(entry("Baker", "Carol"), 2).uid);
    // The last Baker has ordinal 2 even when only SALES is read, because the one in ADMIN is
    // counted before it is filtered out. Counting after the filter would give ordinal 1 and
    // another uid for the same person.
    EXPECT_EQ(sales[1].uid, all[2].uid);
}

TEST(ExchangeLdif, ExportOptionsAndTheirUsageErrors) {
    temp_work_dir dir;
    write_employees({entry("Baker", "Carol", "4102", "SALES"), entry("Smith", "Ann", "4103", "ADMIN")});
    const shell_result r = run_shell({"--export", "ldif", "--base", base, "--dept", "SALES"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.rfind("version: 1\n\ndn: uid=urn:uuid:", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("cn: Carol Baker\n"), std::string::npos);
    EXPECT_EQ(r.out.find("Smith"), std::string::npos);

    struct {
        std::vector<std::string> args;
        const char* says;
    } const cases[] = {
        {{"--export", "ldif"}, "--export ldif needs --base DN"},
        {{"--export", "csv", "--base", base}, "--base goes with --export ldif or --publish"},
        {{"--export", "ldif", "--base", base, "--all-fields"}, "--all-fields goes with --export csv or vcard"},
        {{"--export", "ldif", "--base", "people"},
         "--base 'people' is not a distinguished name (such as ou=people,dc=example,dc=org)"},
        {{"--export", "ldif", "--base", ""},
         "--base '' is not a distinguished name (such as ou=people,dc=example,dc=org)"},
        {{"--publish", "ldapi:///"}, "--publish needs --base DN"},
        {{"--publish", "ldapi:///", "--base", base, "--bind", "cn=admin"}, "--bind needs --password-file FILE"},
        {{"--publish", "ldapi:///", "--base", base, "--password-file", "pw"}, "--password-file goes with --bind"},
        {{"--export", "ldif", "--base", base, "--starttls"}, "--starttls goes with --publish"},
    };
    // The help shows --base as what --publish needs.
    EXPECT_NE(run_shell({"--help"})
                  .out.find("       ringwell --publish URI [--dept CODE] --base DN [--bind DN]\n"
                            "                          [--password-file FILE] [--starttls]\n"),
              std::string::npos);
    // A usage error exits with 2, where a refused import exits with 1. The whole of stderr is
    // compared, so a second complaint would fail the case.
    for (const auto& c : cases) {
        const shell_result u = run_shell(c.args);
        EXPECT_EQ(u.status, 2) << c.says;
        EXPECT_EQ(u.err, std::string("ringwell: ") + c.says + "\nTry 'ringwell --help' for more information.\n");
    }
}

TEST(ExchangeLdif, LdapaddTakesTheExportAsItIsAndLdapsearchFindsThePeople) {
    // Without slapd the test fails instead of being skipped.
    ASSERT_TRUE(slapd_env::available()) << "slapd and ldap-utils are needed (./dev installs them)";
    slapd_env::slapd_server server;
    ASSERT_TRUE(server.start()) << server.error();
    temp_work_dir dir;
    // Accents (base64 values), a long name, two people of one name.
    write_employees({with_private_fields(entry("Baker", "Carol", "4102", "SALES")),
                     entry("Nov\xA0k", "Jos\x82", "4210", "R&D"), entry("Baker", "Carol", "4177", "ADMIN"),
                     entry("Featherstonhaug", "Bartholomew", "4300", "")});
    const shell_result r = run_shell({"--export", "ldif", "--base", base});
    ASSERT_EQ(r.status, 0) << r.err;
    // The export is handed over unchanged. ldapadd refuses a name that already exists, so its
    // success also shows that the two Carol Bakers got different uids.
    const slapd_env::run_result added = server.ldap_tool("ldapadd", {}, r.out);
    ASSERT_TRUE(added.exited && added.exit_code == 0) << added.err;

    // A desk phone's look-up by number, a mail client's by the start of a
    // name.
    const std::string by_phone = server.search("(telephoneNumber=4210)", {"cn"});
    EXPECT_NE(by_phone.find("cn:: "), std::string::npos) << by_phone;  // José Novák, in base64
    EXPECT_NE(server.search("(cn=Jos\xC3\xA9 Nov*)", {"telephoneNumber"}).find("telephoneNumber: 4210"),
              std::string::npos);
    // Finds the Baker in ADMIN by the start of the first name, whichever of the three attributes a
    // client searches.
    EXPECT_NE(server.search("(|(cn=Car*)(sn=Car*)(givenName=Car*))", {"telephoneNumber"}).find("telephoneNumber: 4177"),
              std::string::npos);
    const std::string bakers = server.search("(sn=Baker)", {"telephoneNumber"});
    EXPECT_NE(bakers.find("telephoneNumber: 4102"), std::string::npos) << bakers;
    EXPECT_NE(bakers.find("telephoneNumber: 4177"), std::string::npos) << bakers;
    EXPECT_NE(server.search("(sn=Featherstonhaug)", {"cn"}).find("cn: Bartholomew Featherstonhaug"), std::string::npos);
    EXPECT_NE(server.search("(departmentNumber=R&D)", {"sn"}).find("sn:: "), std::string::npos);
    // Nothing private reached the server.
    const std::string everything = server.search("(objectClass=*)", {"*"});
    for (const char* secret : {"123-45-6789", "Main St", "555-0100", "01/02/99"})
        EXPECT_EQ(everything.find(secret), std::string::npos) << secret;
}

}  // namespace
