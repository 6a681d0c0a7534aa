// The stored inputs of a fuzz target: the files under tests/regress/NAME,
// each an input that once broke something, and the target's seeds under
// fuzz/NAME/seeds. The regression tests feed each of them through the
// target's own check function (fuzz/check.h), so that a fault the fuzzers
// found cannot come back unseen.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/check.h"
#include "tests/support/test_dir.h"

inline std::vector<std::filesystem::path> regress_inputs(const std::string& name) {
    const std::filesystem::path source(RINGWELL_SOURCE_DIR);
    std::vector<std::filesystem::path> files;
    for (const auto& dir : {source / "tests" / "regress" / name, source / "fuzz" / name / "seeds"}) {
        if (!std::filesystem::is_directory(dir)) continue;
        for (const auto& entry : std::filesystem::directory_iterator(dir))
            if (entry.is_regular_file()) files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// Runs the check over every stored input of the target; a broken rule or a
// thrown error fails the test with the file's name. The seeds alone must
// be there, so an empty list is a failure too.
inline void check_regress_inputs(const std::string& name, void (*check)(const std::uint8_t*, std::size_t)) {
    const auto files = regress_inputs(name);
    EXPECT_FALSE(files.empty()) << "no stored inputs for " << name;
    for (const auto& file : files) {
        SCOPED_TRACE(file.string());
        const std::string bytes = read_file_bytes(file.string());
        EXPECT_EQ(bytes.size(), std::filesystem::file_size(file));
        try {
            check(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
        }
    }
}
