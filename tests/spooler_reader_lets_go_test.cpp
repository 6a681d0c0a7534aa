// The printer program reads its entries under the directory's lock and lets
// it go before it hands the report to the spooler, so that a spooler that
// takes its time (a queue that waits for a printer) holds no writer up.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/record_bytes.h"
#include "tests/support/settings_values.h"
#include "tests/support/spooler_env.h"
#include "tests/support/test_dir.h"

using namespace spooler_env;

namespace {

TEST(ScrivoLetsGo, AWriterGetsTheLockWhileTheSpoolerHasTheReport) {
    temp_work_dir work;
    write_settings(generic_base);
    write_employees({employee("Baker", "Tom", "7", "SALES"), employee("Anders", "Eva", "101", "SALES")});
    write_file_bytes("new.csv", "Last Name,First Name\r\nZed,Amy\r\n");
    // A stand-in lp that, while it has the job, runs a writer in the
    // directory: an import, which gives up as busy if the lock is still held.
    const std::string bin = work.path() + "/bin";
    ASSERT_EQ(std::system(("mkdir -p '" + bin + "'").c_str()), 0);
    write_executable(bin + "/lp",
                     "#!/bin/sh\n"
                     "'" +
                         built_program("ringwell") +
                         "' --import new.csv > import.out 2>&1\n"
                         "echo $? > import.status\n"
                         "cat > lp.stdin\n");
    const run_result r = run_process(built_program("scrivo"), {"ALL"},
                                     environment_with({"PATH=" + bin + ":/usr/bin:/bin"}, {"LPDEST", "PRINTER"}));
    ASSERT_TRUE(r.exited) << r.err;
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(read_file_bytes("import.status"), "0\n") << read_file_bytes("import.out");
    EXPECT_EQ(read_file_bytes("import.out"), "1 entry imported\n");
    EXPECT_NE(read_file_bytes("lp.stdin").find("Baker"), std::string::npos);
    EXPECT_EQ(read_file_bytes("emplist.dat").size(), 3 * sizeof(employee_record));
}

}  // namespace
