// The directory the PDF and web page tests publish: 40 entries with
// accented names, highlights, two departments and a name holding markup
// and quotes, stored out of order; and running the independent readers
// (poppler's tools, the browser, the HTML parser) on what was made.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "common/record.h"
#include "tests/support/record_bytes.h"
#include "text/cp437.h"

// Stored text for UTF-8 text the code page holds.
inline std::string stored(const std::string& utf8) {
    std::string out;
    EXPECT_EQ(utf8_to_cp437(utf8, out), text_converted) << utf8;
    return out;
}

inline const std::string markup_name = "<b>&\"'";

inline std::vector<employee_record> published_directory() {
    const char* lasts[] = {"Anders", "Brown",  "Carter", "Dubois", "Évora",   "Fischer",  "García",
                           "Hansen", "Ibáñez", "Jensen", "Köhler", "Lopez",   "Martín",   "Nilsson",
                           "Olsen",  "Peña",   "Quinn",  "Rossi",  "Schäfer", "Thompson", "Ünal",
                           "Vogel",  "Weber",  "Young",  "Zürcher"};
    const char* firsts[] = {"Ann", "Bob", "Cléo", "Dan", "Eva", "Frank", "Gül", "Hugo", "Iris", "Jon"};
    std::vector<employee_record> records = {
        employee(stored("Ångströmsdottir"), stored("Åsa"), "4101", "SALES", '*'),
        employee(stored("Müller"), stored("Jürgen"), "4102", "OPS"),
        employee(markup_name, stored("Tést"), "4103", "SALES"),
        employee("Baker", "Carol", "4104", "SALES", '*'),
        employee(stored("Novák"), "Petr", "4105", "OPS"),
    };
    for (int i = 0; records.size() < 40; ++i) {
        // Last names in an order of their own, so that the printer sorts.
        const std::string last = stored(lasts[(i * 7) % 25]);
        records.push_back(employee(last, stored(firsts[i % 10]), std::to_string(4106 + i), i % 3 == 0 ? "OPS" : "SALES",
                                   i % 6 == 0 ? '*' : ' '));
    }
    return records;
}

struct command_result {
    int status = -1;
    std::string out;
};

// A shell command's standard output and exit status.
inline command_result run_command(const std::string& command) {
    command_result r;
    std::FILE* p = popen(command.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    const int status = pclose(p);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// The words of a text, in order.
inline std::vector<std::string> words_of(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// A path quoted for the shell.
inline std::string quoted(const std::string& path) {
    std::string q = "'";
    for (char c : path) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}
