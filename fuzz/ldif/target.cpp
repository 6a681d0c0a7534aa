// The LDAP entries of any employee file (exchange/ldif). What must hold for
// any records:
// - an entry is made exactly for a record with a name that is not all
//   blanks; its uid has Ringwell's form and is its first value, and its
//   attributes come in the published order, each once, cn and sn always;
// - every value is UTF-8 without control characters and without a blank
//   at either end;
// - no private field reaches an entry: the record with its employment and
//   personal fields cleared, or filled with other bytes, gives the same
//   entry; and the identity depends on the names alone;
// - the LDIF of an entry is ASCII in lines of at most 76 octets, ends with
//   a blank line, and read back (unfolded, base64 decoded) gives the DN,
//   the object classes and the values, in order;
// - --export ldif of the file is "version: 1", then the entries of the
//   records with a name in file order, the people of one name counted.
//
// The input: the employee file, 221 bytes a record (a short piece at the
// end is no record).
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "common/record.h"
#include "exchange/directory_file.h"
#include "exchange/ldif.h"
#include "fuzz/check.h"
#include "text/cp437.h"

namespace {

// A base with a letter beyond ASCII makes every DN a base64 one.
const std::string bases[] = {"ou=people,dc=example,dc=org", "ou=B\xC3\xBCro,dc=example,dc=org"};

// The employment and personal fields, and the bytes no field holds.
void fill_private(employee_record& r, char with) {
    auto fill = [&](char* field, std::size_t n) { std::memset(field, with, n); };
    fill(r.employee_number, sizeof r.employee_number);
    fill(r.ssn, sizeof r.ssn);
    fill(r.home_address, sizeof r.home_address);
    fill(r.city, sizeof r.city);
    fill(r.state, sizeof r.state);
    fill(r.zip_code, sizeof r.zip_code);
    fill(r.home_phone, sizeof r.home_phone);
    fill(r.marital_status, sizeof r.marital_status);
    fill(r.spouse_name, sizeof r.spouse_name);
    fill(r.reserved_1, sizeof r.reserved_1);
    fill(r.date_hired, sizeof r.date_hired);
    fill(r.date_terminated, sizeof r.date_terminated);
    fill(r.reserved_2, sizeof r.reserved_2);
    fill(r.reserved_3, sizeof r.reserved_3);
    r.highlight_flag = r.group_mark = r.delete_mark = with;
}

bool has_visible_name(const employee_record& r) {
    for (std::string_view f : {field_view(r.last_name), field_view(r.first_name)})
        if (f.find_first_not_of(' ') != std::string_view::npos) return true;
    return false;
}

std::string base64_decoded(std::string_view text) {
    static const std::string digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    unsigned bits = 0, n = 0;
    for (char c : text) {
        if (c == '=') break;
        const std::size_t d = digits.find(c);
        require(d != std::string::npos, "base64 values hold only base64 digits");
        bits = bits << 6 | static_cast<unsigned>(d);
        n += 6;
        if (n >= 8) {
            n -= 8;
            out += static_cast<char>((bits >> n) & 0xFF);
        }
    }
    return out;
}

void check_value(std::string_view v) {
    require(!v.empty(), "no value is empty");
    require(v.front() != ' ' && v.back() != ' ', "no value has a blank at either end");
    std::size_t pos = 0;
    char32_t ch = 0;
    while (pos < v.size()) {
        require(decode_utf8(v, pos, ch), "values are UTF-8");
        require(ch >= 0x20 && ch != 0x7F, "values hold no control character");
    }
}

void check_person(const employee_record& rec, const ldap_person& p) {
    require(is_published_uid(p.uid), "the uid has Ringwell's form");
    require(!p.values.empty() && std::strcmp(p.values[0].attribute, "uid") == 0 && p.values[0].value == p.uid,
            "the uid is the first value");
    std::size_t next = 0;
    bool cn = false, sn = false;
    for (const ldap_value& v : p.values) {
        while (next < std::size(published_attributes) && std::strcmp(published_attributes[next], v.attribute) != 0)
            ++next;
        require(next < std::size(published_attributes), "attributes come in the published order, each once");
        ++next;
        cn = cn || std::strcmp(v.attribute, "cn") == 0;
        sn = sn || std::strcmp(v.attribute, "sn") == 0;
        check_value(v.value);
    }
    require(cn && sn, "every entry has a cn and an sn");

    for (char with : {'\0', '7', '\xFF'}) {
        employee_record other = rec;
        fill_private(other, with);
        ldap_person q;
        require(make_ldap_person(other, 0, q), "the private fields do not decide whether there is an entry");
        ldap_person same;
        make_ldap_person(rec, 0, same);
        require(q.uid == same.uid && q.name == same.name && q.values.size() == same.values.size(),
                "no private field reaches the entry");
        for (std::size_t i = 0; i < q.values.size(); ++i)
            require(std::strcmp(q.values[i].attribute, same.values[i].attribute) == 0 &&
                        q.values[i].value == same.values[i].value,
                    "no private field reaches the entry");
    }
    employee_record names{};
    std::memcpy(names.last_name, rec.last_name, sizeof names.last_name);
    std::memcpy(names.first_name, rec.first_name, sizeof names.first_name);
    ldap_person by_name, as_is;
    make_ldap_person(names, 3, by_name);
    make_ldap_person(rec, 3, as_is);
    require(by_name.uid == as_is.uid, "the identity depends on the names alone");
}

void check_ldif(const ldap_person& p, const std::string& base) {
    std::string text;
    append_ldif_entry(text, p, base);
    require(text.size() >= 2 && text.compare(text.size() - 2, 2, "\n\n") == 0, "an entry ends with a blank line");
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string line = text.substr(start, end - start);
        require(line.size() <= 76, "lines are at most 76 octets");
        for (unsigned char c : line) require(c >= 0x20 && c < 0x7F, "the LDIF is printable ASCII");
        if (line.empty()) continue;
        if (line[0] == ' ') {
            require(!lines.empty(), "a continuation follows a line");
            lines.back() += line.substr(1);
        } else {
            lines.push_back(line);
        }
    }
    std::vector<std::pair<std::string, std::string>> read;
    for (const std::string& line : lines) {
        const std::size_t colon = line.find(':');
        require(colon != std::string::npos && colon > 0, "every line names its attribute");
        const bool base64 = line.compare(colon, 3, ":: ") == 0;
        require(base64 || line.compare(colon, 2, ": ") == 0, "a value follows ': ' or ':: '");
        const std::string value = line.substr(colon + (base64 ? 3 : 2));
        read.emplace_back(line.substr(0, colon), base64 ? base64_decoded(value) : value);
    }
    std::vector<std::pair<std::string, std::string>> wanted = {{"dn", person_dn(p, base)}};
    for (const char* c : person_object_classes) wanted.emplace_back("objectClass", c);
    for (const ldap_value& v : p.values) wanted.emplace_back(v.attribute, v.value);
    require(read == wanted, "the LDIF reads back as the entry");
}

}  // namespace

void fuzz_ldif_entries(const std::uint8_t* data, std::size_t size) {
    const std::size_t count = size / sizeof(employee_record);
    std::vector<employee_record> records(count);
    if (count > 0) std::memcpy(records.data(), data, count * sizeof(employee_record));

    std::map<std::string, unsigned long long> seen;  // the names' ordinals
    std::string wanted = "version: 1\n\n";
    for (const employee_record& rec : records) {
        ldap_person p;
        const bool made = make_ldap_person(rec, 0, p);
        require(made == has_visible_name(rec), "an entry is made for a record with a name");
        if (!has_a_name(rec)) continue;
        const std::string key = std::string(field_view(rec.last_name)) + '\0' + std::string(field_view(rec.first_name));
        const unsigned long long ordinal = seen[key]++;
        if (!made) continue;
        check_person(rec, p);
        for (const std::string& base : bases) check_ldif(p, base);
        make_ldap_person(rec, ordinal, p);
        append_ldif_entry(wanted, p, bases[0]);
    }

    private_dir dir;
    write_new_file(employee_file_name, input_bytes(data, size));
    std::string exported;
    const failure read = export_ldif(employee_file_name, department_filter{}, bases[0], [&](std::string_view t) {
        exported += t;
        return true;
    });
    require(!read, "the export reads the file");
    require(exported == wanted, "--export ldif writes the entries in file order, the people of one name counted");
}
