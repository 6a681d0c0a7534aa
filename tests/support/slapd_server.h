// A private OpenLDAP server for a test: Debian's slapd started from a small
// slapd.conf in a temporary directory of its own (core, cosine and
// inetorgperson schemas, one mdb database, a root DN that root reaches by
// SASL EXTERNAL), listening on an ldapi:// socket there and on a loopback
// port, every operation logged; stopped by its PID at the end. And
// Debian's ldap-utils (ldapsearch, ldapadd) run against it.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/spooler_env.h"
#include "tests/support/test_dir.h"

namespace slapd_env {

using spooler_env::run_result;

constexpr const char* suffix = "dc=example,dc=org";
constexpr const char* people_base = "ou=people,dc=example,dc=org";
constexpr const char* root_dn = "cn=admin,dc=example,dc=org";
constexpr const char* root_password = "secret";

// Whether slapd and the LDAP tools are installed (./dev installs them).
inline bool available() { return access("/usr/sbin/slapd", X_OK) == 0 && access("/usr/bin/ldapsearch", X_OK) == 0; }

// The characters of a path written as an ldapi:// URL holds them.
inline std::string url_encoded(const std::string& path) {
    std::string out;
    for (unsigned char c : path) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_') {
            out += static_cast<char>(c);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        }
    }
    return out;
}

// A loopback port no one listens on now.
inline int free_loopback_port() {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    int port = -1;
    if (s >= 0 && bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        getsockname(s, reinterpret_cast<sockaddr*>(&a), &n) == 0)
        port = ntohs(a.sin_port);
    if (s >= 0) close(s);
    return port;
}

inline bool socket_answers(const std::string& path) {
    const int s = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::snprintf(a.sun_path, sizeof a.sun_path, "%s", path.c_str());
    const bool ok = s >= 0 && connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    if (s >= 0) close(s);
    return ok;
}

struct tls_files {
    std::string ca;    // the CA's certificate, for LDAPTLS_CACERT
    std::string cert;  // the server's certificate and key, signed by the CA
    std::string key;
};

class slapd_server {
public:
    slapd_server() {
        char pattern[] = "/tmp/ringwell-slapd-XXXXXX";
        if (mkdtemp(pattern)) dir_ = pattern;
    }
    ~slapd_server() {
        stop();
        if (!dir_.empty()) std::filesystem::remove_all(dir_);
    }
    slapd_server(const slapd_server&) = delete;
    slapd_server& operator=(const slapd_server&) = delete;

    const std::string& dir() const { return dir_; }
    // The most entries a search answers a DN other than the root DN with.
    static constexpr int size_limit = 5;
    std::string ldapi_uri() const { return "ldapi://" + url_encoded(dir_ + "/ldapi"); }
    std::string ldap_uri() const { return "ldap://127.0.0.1:" + std::to_string(port_) + "/"; }
    pid_t pid() const { return pid_; }

    // A CA and a server certificate for 127.0.0.1 made with openssl, for
    // the next start. False when openssl fails.
    bool make_certificates() {
        const std::string d = dir_ + "/tls";
        std::filesystem::create_directories(d);
        tls_.ca = d + "/ca.pem";
        tls_.cert = d + "/server.pem";
        tls_.key = d + "/server.key";
        const std::string script = "set -e; cd '" + d +
                                   "'\n"
                                   "openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 2 "
                                   "-subj /CN=Ringwell-test-CA 2>/dev/null\n"
                                   "openssl req -newkey rsa:2048 -nodes -keyout server.key -out server.csr "
                                   "-subj /CN=127.0.0.1 2>/dev/null\n"
                                   "printf 'subjectAltName=IP:127.0.0.1\\n' > ext.cnf\n"
                                   "openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial "
                                   "-out server.pem -days 2 -extfile ext.cnf 2>/dev/null\n";
        const run_result r = spooler_env::run_process("/bin/sh", {"-c", script}, spooler_env::environment_with({}));
        return r.exited && r.exit_code == 0;
    }
    const tls_files& tls() const { return tls_; }

    // Starts the server and, on its first start, adds the suffix and the
    // people's base (unless with_base is false). False, with the log in error(), when it does not
    // answer within five seconds.
    bool start(bool with_base = true) {
        if (dir_.empty()) return false;
        std::filesystem::create_directories(dir_ + "/db");
        for (int attempt = 0; attempt < 3; ++attempt) {
            port_ = free_loopback_port();
            write_config();
            if (launch()) break;
            stop();
        }
        if (pid_ < 0) return false;
        if (!with_base || base_added_) return true;
        const run_result r = ldap_tool("ldapadd", {},
                                       std::string("dn: ") + suffix +
                                           "\nobjectClass: dcObject\nobjectClass: organization\n"
                                           "o: Example\ndc: example\n\n"
                                           "dn: " +
                                           people_base + "\nobjectClass: organizationalUnit\nou: people\n");
        error_ = r.err;
        base_added_ = r.exited && r.exit_code == 0;
        return base_added_;
    }

    // Stops the server by its PID and waits for it.
    void stop() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        int status = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (waitpid(pid_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                kill(pid_, SIGKILL);
                waitpid(pid_, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        pid_ = -1;
    }

    // Everything logged so far: each operation, with its result.
    std::string log() const { return read_file_bytes(dir_ + "/slapd.log"); }
    const std::string& error() const { return error_; }

    // The number of adds, modifies and deletes logged so far.
    struct operations {
        int adds = 0, modifies = 0, deletes = 0;
        int total() const { return adds + modifies + deletes; }
    };
    operations count_operations() const {
        operations o;
        std::istringstream lines(log());
        for (std::string line; std::getline(lines, line);) {
            const std::size_t op = line.find(" op=");
            if (op == std::string::npos) continue;
            const std::size_t blank = line.find(' ', op + 1);
            if (blank == std::string::npos) continue;
            const std::string rest = line.substr(blank + 1);
            if (rest.rfind("ADD dn=", 0) == 0) ++o.adds;
            if (rest.rfind("MOD dn=", 0) == 0) ++o.modifies;
            if (rest.rfind("DEL dn=", 0) == 0) ++o.deletes;
        }
        return o;
    }

    // An LDAP tool (ldapsearch, ldapadd, ldapmodify, ldapdelete) run as root
    // over the socket by SASL EXTERNAL, with input on its standard input.
    run_result ldap_tool(const std::string& tool, const std::vector<std::string>& args,
                         const std::string& input = "") const {
        std::vector<std::string> all = {"-H", ldapi_uri(), "-Y", "EXTERNAL", "-Q"};
        all.insert(all.end(), args.begin(), args.end());
        return spooler_env::run_process("/usr/bin/" + tool, all, client_environment(), input, 30000);
    }

    // ldapsearch's LDIF of the entries under the people's base that match
    // filter, with the attributes asked for, unfolded, comments left out.
    std::string search(const std::string& filter, const std::vector<std::string>& attributes = {},
                       const std::string& base = people_base) const {
        std::vector<std::string> args = {"-LLL", "-o", "ldif-wrap=no", "-b", base, filter};
        args.insert(args.end(), attributes.begin(), attributes.end());
        const run_result r = ldap_tool("ldapsearch", args);
        return r.exited && r.exit_code == 0 ? r.out : "ldapsearch failed: " + r.err;
    }

    // The environment of clients: no ldap.conf or ldaprc of the machine's
    // or the user's in the way (LDAPNOINIT, which also has libldap read no
    // LDAP* variable, unless ldap_variables is true: then only those of
    // more, with LDAPCONF among them).
    std::vector<std::string> client_environment(const std::vector<std::string>& more = {},
                                                bool ldap_variables = false) const {
        std::vector<std::string> set = {"HOME=" + dir_};
        if (!ldap_variables) set.push_back("LDAPNOINIT=1");
        set.insert(set.end(), more.begin(), more.end());
        return spooler_env::environment_with(set, {"LDAPNOINIT", "LDAPCONF", "LDAPRC", "LDAPTLS_CACERT",
                                                   "LDAPTLS_REQCERT", "LDAPURI", "LDAPBASE", "LDAPBINDDN"});
    }

private:
    void write_config() {
        std::string conf =
            "include /etc/ldap/schema/core.schema\n"
            "include /etc/ldap/schema/cosine.schema\n"
            "include /etc/ldap/schema/inetorgperson.schema\n"
            "modulepath /usr/lib/ldap\n"
            "moduleload back_mdb\n"
            "pidfile " +
            dir_ +
            "/slapd.pid\n"
            // The test's user over the socket is the root DN, as root is on a
            // Debian server.
            "authz-regexp \"gidNumber=[0-9]+[+]uidNumber=" +
            std::to_string(getuid()) + ",cn=peercred,cn=external,cn=auth\" \"" + std::string(root_dn) + "\"\n";
        if (!tls_.cert.empty())
            conf += "TLSCACertificateFile " + tls_.ca + "\nTLSCertificateFile " + tls_.cert +
                    "\nTLSCertificateKeyFile " + tls_.key + "\n";
        // dbnosync: a test's database need not survive a crash of the machine.
        // A size limit of a few entries for any DN but the root DN.
        conf += "sizelimit " + std::to_string(size_limit) + "\n";
        conf += std::string("database mdb\nmaxsize 1073741824\ndbnosync\nsuffix \"") + suffix + "\"\nrootdn \"" +
                root_dn + "\"\nrootpw " + root_password + "\ndirectory " + dir_ + "/db\n";
        write_file_bytes(dir_ + "/slapd.conf", conf);
    }

    // Starts slapd in the foreground (-d 256: every operation and its
    // result logged to standard error, kept in slapd.log) and waits for
    // its socket to answer.
    bool launch() {
        const std::string urls = ldapi_uri() + " " + ldap_uri();
        const std::string program = "/usr/sbin/slapd";
        const std::vector<std::string> args = {program, "-f", dir_ + "/slapd.conf", "-h", urls, "-d", "256"};
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        const std::string log_path = dir_ + "/slapd.log";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, log_path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, log_path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        const std::vector<std::string> env = client_environment();
        std::vector<char*> envp;
        for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        pid_t pid = -1;
        const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) return false;
        pid_ = pid;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                error_ = log();
                return false;
            }
            if (socket_answers(dir_ + "/ldapi")) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        error_ = log();
        return false;
    }

    std::string dir_;
    int port_ = -1;
    pid_t pid_ = -1;
    tls_files tls_;
    std::string error_;
    bool base_added_ = false;  // the database holds the suffix and base
};

}  // namespace slapd_env
