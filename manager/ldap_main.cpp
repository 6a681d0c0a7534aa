// The helper program ringwell-ldap: ringwell's commands from the shell
// with the LDAP commands linked in (libldap), which the manager's program
// becomes for --export ldif and --publish.
#include <csignal>
#include <string>
#include <vector>

#include "manager/shell_program.h"

int main(int argc, char** argv) {
    // As in the manager's program (manager/main.cpp): a write past a
    // file-size limit fails with EFBIG instead of ending the program.
    std::signal(SIGXFSZ, SIG_IGN);
    shell_parts parts;
    parts.ldap = linked_ldap_commands();
    parts.web_page = web_page_writer();
    return run_shell_program(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc), parts);
}
