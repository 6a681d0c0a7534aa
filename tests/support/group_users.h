// Two real users in one group, made for a test and removed after it, and
// commands run as either of them: for what only two people sharing a
// directory show (modes, links one plants for the other). Needs root, as
// the tests run in CI; ready() is false elsewhere.
#pragma once

#include <grp.h>
#include <pwd.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "tests/support/test_dir.h"

class group_users {
public:
    group_users() {
        if (geteuid() != 0) return;
        const std::string tag = std::to_string(getpid());
        group = "rwg" + tag;
        alice = "rwa" + tag;
        bob = "rwb" + tag;
        // Several test programs may change the user database at once: its
        // lock is waited for a few times.
        if (!retried("groupadd " + group)) return;
        for (const std::string& user : {alice, bob})
            if (!retried("useradd -M -N -g " + group + " -d /nonexistent -s /bin/sh " + user)) return;
        // Each look-up's answer lives only until the next one.
        const struct group* g = getgrnam(group.c_str());
        if (!g) return;
        gid = g->gr_gid;
        const struct passwd* a = getpwnam(alice.c_str());
        if (!a) return;
        alice_uid = a->pw_uid;
        const struct passwd* b = getpwnam(bob.c_str());
        if (!b) return;
        bob_uid = b->pw_uid;
        ready_ = true;
    }
    ~group_users() {
        if (!alice.empty()) {
            retried("userdel " + alice);
            retried("userdel " + bob);
            retried("groupdel " + group);
        }
    }
    group_users(const group_users&) = delete;
    group_users& operator=(const group_users&) = delete;

    bool ready() const { return ready_; }

    // Runs the shell command as the user in dir under the umask; its exit
    // status, with what it wrote to standard output and error in *out.
    int run_as(const std::string& user, const std::string& dir, const std::string& command, std::string* out = nullptr,
               const char* umask = "002") const {
        const std::string out_file = dir + "/../out-" + user;
        const std::string line = "runuser -u " + user + " -- sh -c 'umask " + umask + " && cd \"" + dir + "\" && " +
                                 command + "' >\"" + out_file + "\" 2>&1";
        const int status = std::system(line.c_str());
        if (out) *out = read_file_bytes(out_file);
        std::remove(out_file.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string group, alice, bob;
    gid_t gid = 0;
    uid_t alice_uid = 0, bob_uid = 0;

private:
    static bool retried(const std::string& command) {
        for (int tries = 0; tries < 20; ++tries) {
            if (std::system((command + " >/dev/null 2>&1").c_str()) == 0) return true;
            usleep(50000);
        }
        return false;
    }
    bool ready_ = false;
};
