// Byte strings compared so that a failure points at the first differing
// byte, with a little hex context on both sides, instead of dumping both.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <sstream>
#include <string>

// Bytes shown on either side of the one a failure points at.
inline constexpr std::size_t hex_context = 24;

// The bytes around `at` in hex, the byte at `at` in brackets.
inline std::string hex_around(const std::string& s, std::size_t at) {
    std::ostringstream o;
    const std::size_t from = at < hex_context ? 0 : at - hex_context;
    for (std::size_t i = from; i < s.size() && i < at + hex_context; ++i) {
        char b[8];
        std::snprintf(b, sizeof b, i == at ? "[%02x] " : "%02x ", static_cast<unsigned char>(s[i]));
        o << b;
    }
    return o.str();
}

inline ::testing::AssertionResult same_bytes(const std::string& actual, const std::string& expected) {
    if (actual == expected) return ::testing::AssertionSuccess();
    std::size_t at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
    return ::testing::AssertionFailure() << "differ at byte " << at << " (actual " << actual.size()
                                         << " bytes, expected " << expected.size()
                                         << ")\n  actual:   " << hex_around(actual, at)
                                         << "\n  expected: " << hex_around(expected, at);
}
