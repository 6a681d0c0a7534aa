// The LDAP commands' code as the shell commands take it, in the library
// that links libldap.
#include "exchange/command_line.h"
#include "exchange/ldif.h"
#include "exchange/publish.h"

ldap_commands linked_ldap_commands() {
    ldap_commands ldap;
    ldap.check_base_dn = check_base_dn;
    ldap.export_ldif = export_ldif;
    ldap.publish_directory = publish_directory;
    ldap.publish_summary = publish_summary;
    return ldap;
}

int run_shell_command(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
    shell_parts parts;
    parts.ldap = linked_ldap_commands();
    return run_shell_command(args, out, err, parts);
}
