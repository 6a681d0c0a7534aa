#include "exchange/publish.h"

#include <fcntl.h>
#include <ldap.h>
#include <signal.h>
#include <strings.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <utility>
#include <string_view>
#include <unordered_map>

#include "common/record.h"
#include "exchange/ldif.h"

namespace {

// How long a connection is waited for, and an answer to any one request:
// a server that does not answer fails the run instead of hanging a cron job.
constexpr time_t connect_timeout_seconds = 10;
constexpr time_t answer_timeout_seconds = 60;

// Changes sent before their answers are waited for: the server works on
// them while the next are on the way, instead of one round trip each.
constexpr std::size_t changes_in_flight = 64;

// Refusals named one by one; those after them are counted.
constexpr std::size_t named_refusals = 20;

constexpr std::size_t attribute_count = std::size(published_attributes);

// The other names the schemas give the published attributes (RFC 4519,
// RFC 4524), which a server may write back instead.
constexpr std::pair<const char*, const char*> attribute_aliases[] = {
    {"userid", "uid"}, {"commonName", "cn"}, {"surname", "sn"}, {"gn", "givenName"}, {"organizationalUnitName", "ou"},
};

bool same_name(const char* a, const struct berval& name) {
    return std::strlen(a) == name.bv_len && strncasecmp(a, name.bv_val, name.bv_len) == 0;
}

// The published attribute an attribute description names (letter case
// ignored, as LDAP compares them), or attribute_count for any other.
std::size_t attribute_index(const struct berval& name) {
    const char* primary = nullptr;
    for (const auto& [alias, of] : attribute_aliases)
        if (same_name(alias, name)) primary = of;
    for (std::size_t i = 0; i < attribute_count; ++i) {
        const char* a = published_attributes[i];
        if (primary ? std::strcmp(a, primary) == 0 : same_name(a, name)) return i;
    }
    return attribute_count;
}

// A person's value of each published attribute, empty where it has none.
struct wanted_values {
    std::string_view of[attribute_count];
};

wanted_values values_of(const ldap_person& p) {
    wanted_values w;
    std::size_t i = 0;
    for (const ldap_value& v : p.values) {
        while (i < attribute_count && std::strcmp(published_attributes[i], v.attribute) != 0) ++i;
        if (i < attribute_count) w.of[i] = v.value;
    }
    return w;
}

// The connection, unbound and freed however the run ends.
struct connection {
    LDAP* ld = nullptr;
    ~connection() {
        if (ld) ldap_unbind_ext_s(ld, nullptr, nullptr);
    }
};

// SIGPIPE ignored while the run writes to the server's socket, so that a
// server that goes away fails the write, which is reported, instead of
// ending the program unreported.
class sigpipe_ignored {
public:
    sigpipe_ignored() {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGPIPE, &ignore, &previous_);
    }
    ~sigpipe_ignored() { sigaction(SIGPIPE, &previous_, nullptr); }

private:
    struct sigaction previous_ {};
};

bool is_connection_failure(int rc) { return rc == LDAP_SERVER_DOWN || rc == LDAP_CONNECT_ERROR || rc == LDAP_TIMEOUT; }

// Results that concern one entry only: it is named, and the other changes go on.
bool is_entry_refusal(int rc) {
    switch (rc) {
    case LDAP_NO_SUCH_ATTRIBUTE:
    case LDAP_UNDEFINED_TYPE:
    case LDAP_INAPPROPRIATE_MATCHING:
    case LDAP_CONSTRAINT_VIOLATION:
    case LDAP_TYPE_OR_VALUE_EXISTS:
    case LDAP_INVALID_SYNTAX:
    case LDAP_NO_SUCH_OBJECT:
    case LDAP_NAMING_VIOLATION:
    case LDAP_OBJECT_CLASS_VIOLATION:
    case LDAP_NOT_ALLOWED_ON_NONLEAF:
    case LDAP_NOT_ALLOWED_ON_RDN:
    case LDAP_ALREADY_EXISTS: return true;
    default: return false;
    }
}

// The result's text with the server's own words where it gave any.
std::string reason(int rc, const char* diagnostic) {
    std::string text = ldap_err2string(rc);
    // libldap's text for a TLS failure it has no words for says nothing.
    if (diagnostic && *diagnostic && std::strcmp(diagnostic, "(unknown error code)") != 0)
        text += std::string(" (") + diagnostic + ")";
    return text;
}

std::string last_reason(LDAP* ld, int rc) {
    char* diagnostic = nullptr;
    if (ld) ldap_get_option(ld, LDAP_OPT_DIAGNOSTIC_MESSAGE, &diagnostic);
    std::string text = reason(rc, diagnostic);
    if (diagnostic) ldap_memfree(diagnostic);
    return text;
}

bool starts_with_no_case(const std::string& s, const char* prefix) {
    return strncasecmp(s.c_str(), prefix, std::strlen(prefix)) == 0;
}

// The identity of a published entry from its DN: the value of its
// relative name when that is one uid of Ringwell's form, else empty.
std::string published_identity(std::string_view dn) {
    // As the server writes them back, "uid=" and the value, which needs no
    // escaping, then the base: taken as it is.
    constexpr std::size_t uid_length = 45;
    if (dn.size() > 4 + uid_length && dn.substr(0, 4) == "uid=" && dn[4 + uid_length] == ',' &&
        is_published_uid(dn.substr(4, uid_length)))
        return std::string(dn.substr(4, uid_length));
    LDAPDN parsed = nullptr;
    std::string identity;
    const std::string text(dn);
    if (ldap_str2dn(text.c_str(), &parsed, LDAP_DN_FORMAT_LDAPV3) == LDAP_SUCCESS && parsed && parsed[0] &&
        parsed[0][0] && !parsed[0][1]) {
        const LDAPAVA* ava = parsed[0][0];
        const std::string type(ava->la_attr.bv_val, ava->la_attr.bv_len);
        const std::string value(ava->la_value.bv_val, ava->la_value.bv_len);
        if ((strcasecmp(type.c_str(), "uid") == 0 || type == "0.9.2342.19200300.100.1.1") && is_published_uid(value))
            identity = value;
    }
    if (parsed) ldap_dnfree(parsed);
    return identity;
}

// One change to send: its entry, and the modifications or attributes.
struct change {
    enum { add, modify, remove } kind;
    std::string dn;
    std::string name;  // the person's, for messages
    // Attributes with their values: to add, or to replace (no value: to
    // delete the attribute).
    std::vector<std::pair<std::string, std::vector<std::string>>> attributes;
};

// Sends the changes, up to changes_in_flight at a time, and takes their
// answers; a refusal for one entry is noted and the rest go on, a failure
// of the connection or of anything else stops the sending.
class change_sender {
public:
    change_sender(LDAP* ld, publish_result& result) : ld_(ld), result_(result) {}

    void run(const std::vector<change>& changes) {
        std::size_t next = 0;
        // After a refusal that stops the run, the answers to what was sent
        // are still taken; once the connection is lost, none can be.
        while (!lost_ && ((!stopped_ && next < changes.size()) || !in_flight_.empty())) {
            while (!stopped_ && next < changes.size() && in_flight_.size() < changes_in_flight) {
                send(changes[next], next);
                ++next;
            }
            if (!lost_ && !in_flight_.empty()) take_answer(changes);
        }
        // Whether the server made the changes still owed an answer is not
        // known.
        result_.unanswered = in_flight_.size();
        result_.stopped = stopped_;
    }

private:
    void send(const change& c, std::size_t index) {
        std::vector<LDAPMod> mods(c.attributes.size());
        std::vector<std::vector<char*>> values(c.attributes.size());
        std::vector<LDAPMod*> list;
        for (std::size_t i = 0; i < c.attributes.size(); ++i) {
            for (const std::string& v : c.attributes[i].second) values[i].push_back(const_cast<char*>(v.c_str()));
            values[i].push_back(nullptr);
            mods[i].mod_op = c.kind == change::add            ? LDAP_MOD_ADD
                             : c.attributes[i].second.empty() ? LDAP_MOD_DELETE
                                                              : LDAP_MOD_REPLACE;
            mods[i].mod_type = const_cast<char*>(c.attributes[i].first.c_str());
            mods[i].mod_values = c.attributes[i].second.empty() ? nullptr : values[i].data();
            list.push_back(&mods[i]);
        }
        list.push_back(nullptr);
        int id = -1;
        int rc;
        if (c.kind == change::add)
            rc = ldap_add_ext(ld_, c.dn.c_str(), list.data(), nullptr, nullptr, &id);
        else if (c.kind == change::modify)
            rc = ldap_modify_ext(ld_, c.dn.c_str(), list.data(), nullptr, nullptr, &id);
        else
            rc = ldap_delete_ext(ld_, c.dn.c_str(), nullptr, nullptr, &id);
        if (rc != LDAP_SUCCESS) {
            stop(c, rc, last_reason(ld_, rc));
            return;
        }
        in_flight_[id] = index;
        ++result_.sent;
    }

    void take_answer(const std::vector<change>& changes) {
        struct timeval timeout {
            answer_timeout_seconds, 0
        };
        LDAPMessage* message = nullptr;
        const int type = ldap_result(ld_, LDAP_RES_ANY, LDAP_MSG_ONE, &timeout, &message);
        if (type <= 0) {
            if (message) ldap_msgfree(message);
            const int rc = type == 0 ? LDAP_TIMEOUT : LDAP_SERVER_DOWN;
            stopped_ = lost_ = true;
            result_.problems.push_back(type == 0 ? "the server did not answer for " +
                                                       std::to_string(answer_timeout_seconds) + " seconds"
                                                 : "the server stopped answering (" + last_reason(ld_, rc) + ")");
            return;
        }
        const auto found = in_flight_.find(ldap_msgid(message));
        if (found == in_flight_.end()) {
            ldap_msgfree(message);  // an unsolicited notice, or an answer to nothing sent
            return;
        }
        const change& c = changes[found->second];
        in_flight_.erase(found);
        int rc = LDAP_OTHER;
        char* diagnostic = nullptr;
        const int parsed = ldap_parse_result(ld_, message, &rc, nullptr, &diagnostic, nullptr, nullptr, 1);
        if (parsed != LDAP_SUCCESS) rc = parsed;
        const std::string why = reason(rc, diagnostic);
        if (diagnostic) ldap_memfree(diagnostic);
        if (rc == LDAP_SUCCESS) {
            ++(c.kind == change::add ? result_.added : c.kind == change::modify ? result_.changed : result_.deleted);
        } else if (is_entry_refusal(rc)) {
            // A server without the schema refuses every entry: the first
            // few are named, the rest counted.
            if (++result_.refused <= named_refusals) result_.problems.push_back(refusal(c, why));
        } else {
            stop(c, rc, why);
        }
    }

    static std::string refusal(const change& c, const std::string& why) {
        const char* what = c.kind == change::add      ? "not added"
                           : c.kind == change::modify ? "not changed"
                                                      : "not deleted";
        return c.dn + " (" + c.name + "): " + what + ": " + why;
    }

    void stop(const change& c, int rc, const std::string& why) {
        stopped_ = true;
        lost_ = lost_ || is_connection_failure(rc);
        result_.problems.push_back(is_connection_failure(rc) ? "the server stopped answering (" + why + ")"
                                                             : refusal(c, why));
    }

    LDAP* ld_;
    publish_result& result_;
    std::unordered_map<int, std::size_t> in_flight_;  // message id -> change
    bool stopped_ = false;                            // no more changes are sent
    bool lost_ = false;                               // nor answers taken: the connection failed
};

// Compares one entry of the search with the person of its identity: a
// change of the attributes that differ, nothing when none does, or the
// entry's deletion when no person has its identity. An entry whose DN is
// not of Ringwell's form is not Ringwell's, and is left alone.
void compare_entry(LDAP* ld, LDAPMessage* entry, const std::vector<ldap_person>& people,
                   const std::unordered_map<std::string_view, std::size_t>& by_uid, std::vector<bool>& held,
                   std::vector<change>& changes, std::vector<change>& deletions, publish_result& result) {
    BerElement* ber = nullptr;
    struct berval dn {};
    if (ldap_get_dn_ber(ld, entry, &ber, &dn) != LDAP_SUCCESS) {
        if (ber) ber_free(ber, 0);
        return;
    }
    const std::string_view dn_text(dn.bv_val, dn.bv_len);
    const std::string identity = published_identity(dn_text);
    const auto person = identity.empty() ? by_uid.end() : by_uid.find(identity);
    wanted_values wanted;
    if (person != by_uid.end()) wanted = values_of(people[person->second]);
    unsigned present = 0, differ = 0;
    std::string cn;
    struct berval name {};
    berval* values = nullptr;
    while (ldap_get_attribute_ber(ld, entry, ber, &name, &values) == LDAP_SUCCESS && name.bv_val) {
        const std::size_t a = attribute_index(name);
        if (a < attribute_count) {
            std::size_t n = 0;
            for (; values && values[n].bv_val; ++n) {
            }
            present |= 1u << a;
            const std::string_view first = n > 0 ? std::string_view(values[0].bv_val, values[0].bv_len) : "";
            if (std::strcmp(published_attributes[a], "cn") == 0) cn = first;
            if (n != (wanted.of[a].empty() ? 0u : 1u) || (n == 1 && first != wanted.of[a])) differ |= 1u << a;
        }
        if (values) ber_memfree(values);
        values = nullptr;
    }
    if (ber) ber_free(ber, 0);
    if (identity.empty()) return;
    if (person == by_uid.end() || held[person->second]) {
        deletions.push_back({change::remove, std::string(dn_text), cn.empty() ? identity : cn, {}});
        return;
    }
    held[person->second] = true;
    for (std::size_t a = 0; a < attribute_count; ++a)
        if (!(present & (1u << a)) && !wanted.of[a].empty()) differ |= 1u << a;
    if (differ == 0) {
        ++result.unchanged;
        return;
    }
    const ldap_person& p = people[person->second];
    change c{change::modify, std::string(dn_text), p.name, {}};
    for (std::size_t a = 0; a < attribute_count; ++a) {
        if (!(differ & (1u << a))) continue;
        std::vector<std::string> v;
        if (!wanted.of[a].empty()) v.emplace_back(wanted.of[a]);
        c.attributes.emplace_back(published_attributes[a], std::move(v));
    }
    changes.push_back(std::move(c));
}

}  // namespace

publish_result publish_directory(const char* path, const publish_options& options) {
    publish_result result;
    auto fail = [&](const std::string& problem) {
        result.problems.push_back(problem);
        return result;
    };
    const std::string& uri = options.uri;

    std::string error;
    if (!check_base_dn(options.base, error)) return fail(error);
    const bool ldap_scheme = starts_with_no_case(uri, "ldap://");
    if (!ldap_scheme && !starts_with_no_case(uri, "ldaps://") && !starts_with_no_case(uri, "ldapi://"))
        return fail(uri + ": not an LDAP URI (ldapi://, ldap:// or ldaps://)");
    if (options.starttls && !ldap_scheme) return fail(uri + ": StartTLS is for an ldap:// URI");

    // The directory as it is now, read once under its lock.
    std::vector<ldap_person> people;
    if (const failure read = read_ldap_people(path, options.dept, people)) return fail(shell_failure_text(read));

    std::string password;
    if (!options.bind_dn.empty()) {
        if (const failure f = load_password(options.password_file, password)) return fail(shell_failure_text(f));
    }

    sigpipe_ignored quiet_pipe;
    connection conn;
    if (ldap_initialize(&conn.ld, uri.c_str()) != LDAP_SUCCESS || !conn.ld) {
        explicit_bzero(password.data(), password.size());
        return fail(uri + ": not an LDAP URI (ldapi://, ldap:// or ldaps://)");
    }
    const int version = LDAP_VERSION3;
    ldap_set_option(conn.ld, LDAP_OPT_PROTOCOL_VERSION, &version);
    ldap_set_option(conn.ld, LDAP_OPT_REFERRALS, LDAP_OPT_OFF);
    ldap_set_option(conn.ld, LDAP_OPT_RESTART, LDAP_OPT_ON);
    const struct timeval connect_timeout { connect_timeout_seconds, 0 };
    ldap_set_option(conn.ld, LDAP_OPT_NETWORK_TIMEOUT, &connect_timeout);
    const struct timeval answer_timeout { answer_timeout_seconds, 0 };
    ldap_set_option(conn.ld, LDAP_OPT_TIMEOUT, &answer_timeout);

    auto connection_problem = [&](int rc, const std::string& step) {
        explicit_bzero(password.data(), password.size());
        if (is_connection_failure(rc) && rc != LDAP_CONNECT_ERROR)
            return fail(uri + ": cannot reach the server (" + last_reason(conn.ld, rc) + ")");
        return fail(uri + ": " + step + ": " + last_reason(conn.ld, rc));
    };
    if (options.starttls) {
        const int rc = ldap_start_tls_s(conn.ld, nullptr, nullptr);
        if (rc == LDAP_CONNECT_ERROR)
            return fail(uri + ": StartTLS failed: " + last_reason(conn.ld, rc) +
                        "; is the server's certificate signed by the CA of LDAPTLS_CACERT or ldap.conf's "
                        "TLS_CACERT, for the name in the URI?");
        if (rc != LDAP_SUCCESS) return connection_problem(rc, "StartTLS failed");
    }
    {
        int rc;
        if (options.bind_dn.empty()) {
            // An empty initial response: the identity is the connection's
            // own (the socket's peer, or a TLS client certificate).
            char nothing[1] = "";
            struct berval empty {
                0, nothing
            };
            rc = ldap_sasl_bind_s(conn.ld, nullptr, "EXTERNAL", &empty, nullptr, nullptr, nullptr);
        } else {
            struct berval credentials {
                password.size(), password.data()
            };
            rc = ldap_sasl_bind_s(conn.ld, options.bind_dn.c_str(), LDAP_SASL_SIMPLE, &credentials, nullptr, nullptr,
                                  nullptr);
        }
        explicit_bzero(password.data(), password.size());
        if (rc != LDAP_SUCCESS)
            return connection_problem(
                rc, options.bind_dn.empty() ? "SASL EXTERNAL bind refused" : "bind as " + options.bind_dn + " refused");
    }

    // Ringwell's entries under the base, and only those, compared with the
    // people as they come in.
    std::unordered_map<std::string_view, std::size_t> by_uid;  // -> index in people
    by_uid.reserve(people.size());
    for (std::size_t i = 0; i < people.size(); ++i) by_uid.emplace(people[i].uid, i);
    std::vector<bool> held(people.size(), false);
    std::vector<change> changes, deletions;
    std::vector<char*> attributes;
    for (const char* a : published_attributes) attributes.push_back(const_cast<char*>(a));
    attributes.push_back(nullptr);
    int search_id = -1;
    int searched = ldap_search_ext(conn.ld, options.base.c_str(), LDAP_SCOPE_ONELEVEL,
                                   "(&(objectClass=inetOrgPerson)(uid=urn:uuid:*))", attributes.data(), 0, nullptr,
                                   nullptr, nullptr, LDAP_NO_LIMIT, &search_id);
    for (bool done = searched != LDAP_SUCCESS; !done;) {
        struct timeval timeout {
            answer_timeout_seconds, 0
        };
        LDAPMessage* message = nullptr;
        const int type = ldap_result(conn.ld, search_id, LDAP_MSG_ONE, &timeout, &message);
        if (type <= 0) {
            searched = type == 0 ? LDAP_TIMEOUT : LDAP_SERVER_DOWN;
            done = true;
        } else if (type == LDAP_RES_SEARCH_RESULT) {
            char* diagnostic = nullptr;
            const int parsed =
                ldap_parse_result(conn.ld, message, &searched, nullptr, &diagnostic, nullptr, nullptr, 0);
            if (parsed != LDAP_SUCCESS) searched = parsed;
            if (diagnostic) {
                ldap_set_option(conn.ld, LDAP_OPT_DIAGNOSTIC_MESSAGE, diagnostic);
                ldap_memfree(diagnostic);
            }
            done = true;
        } else if (type == LDAP_RES_SEARCH_ENTRY) {
            compare_entry(conn.ld, message, people, by_uid, held, changes, deletions, result);
        }
        if (message) ldap_msgfree(message);
    }
    if (searched != LDAP_SUCCESS) {
        const std::string why = last_reason(conn.ld, searched);
        if (searched == LDAP_NO_SUCH_OBJECT)
            return fail(options.base + ": no such entry on " + uri + "; the base must be added first");
        if (searched == LDAP_SIZELIMIT_EXCEEDED)
            return fail(options.base + ": the server lists only part of the entries under it (" + why +
                        "); bind as a DN it sets no size limit for");
        if (is_connection_failure(searched)) return fail(uri + ": the server stopped answering (" + why + ")");
        return fail(options.base + ": the entries under it cannot be read: " + why);
    }

    // Changes first, then the new entries, then the entries of people who
    // left: a client reading meanwhile never misses someone who stays.
    for (std::size_t i = 0; i < people.size(); ++i) {
        if (held[i]) continue;
        const ldap_person& p = people[i];
        held[i] = true;
        change c{change::add, person_dn(p, options.base), p.name, {}};
        c.attributes.emplace_back("objectClass", std::vector<std::string>(std::begin(person_object_classes),
                                                                          std::end(person_object_classes)));
        for (const ldap_value& v : p.values) c.attributes.emplace_back(v.attribute, std::vector<std::string>{v.value});
        changes.push_back(std::move(c));
    }
    // In the order of their DNs, so that runs are alike.
    std::sort(deletions.begin(), deletions.end(), [](const change& a, const change& b) { return a.dn < b.dn; });
    changes.insert(changes.end(), std::make_move_iterator(deletions.begin()), std::make_move_iterator(deletions.end()));
    result.planned = changes.size();

    change_sender sender(conn.ld, result);
    sender.run(changes);
    result.ok = result.problems.empty();
    return result;
}

failure load_password(const std::string& file, std::string& password) {
    const int fd = open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::FILE* f = fd >= 0 ? fdopen(fd, "rb") : nullptr;
    if (fd >= 0 && !f) close(fd);
    if (!f) return failure_of(failed::open, file, errno);
    char buffer[4096];
    std::size_t n;
    std::string bytes;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
    const bool read = !std::ferror(f);
    const int err = errno;
    std::fclose(f);
    explicit_bzero(buffer, sizeof buffer);
    if (!read) {
        explicit_bzero(bytes.data(), bytes.size());
        // In words: a read's reason is strerror's own even where an open's
        // would be said otherwise (shell_failure_text).
        return {failed::read, file, 0, std::strerror(err)};
    }
    password = bytes.substr(0, bytes.find_first_of("\r\n"));
    explicit_bzero(bytes.data(), bytes.size());
    if (password.empty()) return {failed::read, file, 0, "holds no password"};
    return {};
}

std::string publish_summary(const publish_options& options, const publish_result& result) {
    const std::string counts = std::to_string(result.added) + " added, " + std::to_string(result.changed) +
                               " changed, " + std::to_string(result.deleted) + " deleted";
    if (result.ok)
        return options.uri + ": " + counts + ", " + std::to_string(result.unchanged) + " unchanged under " +
               options.base + "\n";
    std::string text;
    for (const std::string& p : result.problems) text += "ringwell: " + p + "\n";
    if (result.refused > named_refusals)
        text += "ringwell: " + std::to_string(result.refused - named_refusals) + " more changes refused\n";
    if (result.made() == 0 && result.unanswered == 0) {
        text += "ringwell: nothing changed on " + options.uri + "\n";
    } else {
        text += "ringwell: " + std::to_string(result.made()) + " of " + std::to_string(result.planned) +
                " changes made (" + counts + ")";
        if (result.unanswered > 0) text += ", " + std::to_string(result.unanswered) + " more sent without an answer";
        // A run that stopped has changes left that the next run makes; a
        // refused change needs its entry mended first.
        text += result.stopped ? "; run again to finish\n" : "\n";
    }
    return text;
}
