// Running the manager's shell commands in-process, and directories to run
// them on.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "common/record.h"
#include "exchange/command_line.h"
#include "tests/support/record_bytes.h"
#include "tests/support/test_dir.h"

struct shell_result {
    int status = -1;
    std::string out;
    std::string err;
};

inline std::string read_back(std::FILE* f) {
    std::string s;
    std::rewind(f);
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
    std::fclose(f);
    return s;
}

// The command with its arguments (argv[1] on), standard output and error
// caught in files.
inline shell_result run_shell(const std::vector<std::string>& args) {
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    shell_result r;
    r.status = run_shell_command(args, out, err);
    r.out = read_back(out);
    r.err = read_back(err);
    return r;
}

// An entry as the entry form stores it (record_bytes.h's employee), with
// the highlight and deletion marks as flags.
inline employee_record entry(const std::string& last, const std::string& first, const std::string& ext = "",
                             const std::string& dept = "", bool highlighted = false, bool marked = false) {
    employee_record r = employee(last, first, ext, dept, highlighted ? '*' : ' ');
    r.delete_mark = marked ? '*' : 0;
    return r;
}
