// ringwell's commands from the shell as its programs run them: the manager
// itself, and the helper programs it leaves --export pdf, and --export ldif
// and --publish, to (manager/pdf_main.cpp, manager/ldap_main.cpp), which
// link cairo and pango or libldap, so that its other runs start without
// them.
#pragma once

#include <string>
#include <vector>

#include "exchange/command_line.h"
#include "printer/printed_directory.h"

// The helper programs' names, in the helpers' directory
// (common/helper_program.h).
constexpr const char* pdf_export_program = "ringwell-pdf";
constexpr const char* ldap_program = "ringwell-ldap";

// The writer of a printed form: the directory read and selected by the
// printer's code, then written in the form that make_form gives for the
// request.
printed_form_writer printed_form_writer_for(
    std::function<directory_form(const printed_form_request& request)> make_form);
// The writer of --export html: the web page, which needs no PDF code.
printed_form_writer web_page_writer();

// Runs the command with these parts on standard output and error; an
// unexpected error ends it as a usage error does.
int run_shell_program(const std::vector<std::string>& args, const shell_parts& parts);
