// Names of parameterised cases, in the CamelCase of every test name: the
// tables keep labels that read well ("day 0", "tmux-256color", "upper_y"),
// and GoogleTest is given "Day0", "Tmux256color", "UpperY".
#pragma once

#include <cctype>
#include <string>
#include <string_view>

// Every run of letters and digits starts upper-case and the rest goes; two
// runs of digits keep an underscore between them, so that "10 10 4" does
// not read as one number.
inline std::string case_name(std::string_view label) {
    std::string name;
    bool word_start = true;
    bool after_digit = false;
    for (const char c : label) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (!std::isalnum(u)) {
            word_start = true;
            continue;
        }
        if (word_start && after_digit && std::isdigit(u)) name += '_';
        name += word_start ? static_cast<char>(std::toupper(u)) : c;
        word_start = false;
        after_digit = std::isdigit(u) != 0;
    }
    return name;
}

// The name generator of a table whose cases carry their label in `name`.
inline constexpr auto by_case_name = [](const auto& info) { return case_name(info.param.name); };
