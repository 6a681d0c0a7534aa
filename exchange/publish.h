// Publishing the directory to an LDAP server: the entries under a base DN
// made the directory's people (exchange/ldif.h), through libldap.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "exchange/directory_file.h"

struct publish_options {
    std::string uri;   // ldapi://, ldap:// or ldaps://, as libldap takes it
    std::string base;  // the entry the people are published under
    // Empty: SASL EXTERNAL (over ldapi://, the caller's own identity);
    // else a simple bind as this DN with the password held in
    // password_file.
    std::string bind_dn;
    std::string password_file;
    bool starttls = false;  // StartTLS before the bind (ldap:// only)
    department_filter dept;
};

struct publish_result {
    bool ok = false;  // every change was made
    std::size_t added = 0, changed = 0, deleted = 0, unchanged = 0;
    std::size_t planned = 0;     // changes the run set out to make
    std::size_t sent = 0;        // of them, sent to the server
    std::size_t unanswered = 0;  // of them, sent but not answered: made or not
    // What went wrong, one line each, naming where: the server, the base
    // or the entry a change was refused for.
    std::vector<std::string> problems;
    std::size_t refused = 0;  // changes the server refused for their entry
    bool stopped = false;     // the run ended before its last change
    std::size_t made() const { return added + changed + deleted; }
};

// Reads the directory under its shared lock, connects, binds and reads the
// entries under options.base that Ringwell published (those whose uid has
// its form), then adds the people the server lacks, changes only the
// attributes that differ, and deletes the published entries of people no
// longer in the directory. Nothing else under the base is touched. A change
// the server refuses for its entry (a schema or constraint refusal) is
// named and the others go on; a failure of the connection or the bind
// ends the run.
publish_result publish_directory(const char* path, const publish_options& options);

// The password for a simple bind: the file's first line, without its line
// end. The failure of the file's open (with the errno), or of its read
// (strerror's reason in words, or "holds no password": an empty password
// would make the bind an anonymous one); shell_failure_text says it. A
// pipe will do (--password-file <(pass show ldap)); a FIFO that no one
// writes to is an empty file, not a wait for ever.
failure load_password(const std::string& file, std::string& password);

// The lines that sum a run up: what was done on success (for standard
// output), and on failure the problems and how many changes were made (for
// standard error).
std::string publish_summary(const publish_options& options, const publish_result& result);
