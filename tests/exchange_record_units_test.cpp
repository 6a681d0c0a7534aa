// The shell's reading of the employee file in units, on one thread or on
// several at once: every record handed over once and delivered in file
// order, a failed read or delivery ending the reading, and the look-up and
// the export the same byte for byte however many threads read.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/employee_file.h"
#include "common/file_io.h"
#include "exchange/directory_file.h"
#include "tests/support/shell_command.h"

namespace {

constexpr std::size_t thread_counts[] = {1, 2, 3, 8};

// The records a thread reads before it hands them on.
constexpr std::size_t records_per_unit = pieces_per_unit * records_per_piece;

// Where a test record keeps its number.
constexpr std::size_t number_at = offsetof(employee_record, reserved_1);

// count records, each with its number, and `tail` bytes behind them (a
// piece shorter than a record).
std::string numbered_file(std::size_t count, std::size_t tail = 0) {
    std::string bytes(count * SIZE + tail, 'x');
    for (std::size_t i = 0; i < count; ++i) {
        const auto n = static_cast<std::uint32_t>(i);
        std::memcpy(&bytes[i * SIZE + number_at], &n, sizeof n);
    }
    return bytes;
}

std::uint32_t number_of(const employee_record& rec) {
    std::uint32_t n;
    std::memcpy(&n, reinterpret_cast<const char*>(&rec) + number_at, sizeof n);
    return n;
}

// Keeps the numbers of each slot's unit and, in delivery order, of every
// unit delivered. Fails a delivery or throws in a take where told.
class numbers_read final : public record_units {
public:
    std::vector<std::uint32_t> delivered;
    std::size_t deliveries = 0;
    std::size_t fail_delivery = SIZE_MAX;        // the delivery that fails, counted from 0
    std::uint32_t throw_at_record = UINT32_MAX;  // the record whose take throws

    void begin(std::size_t slot) override {
        ASSERT_LT(slot, unit_slots);
        slots_[slot].clear();
    }
    void take(std::size_t slot, const employee_record* records, std::size_t n) override {
        for (std::size_t i = 0; i < n; ++i) {
            if (number_of(records[i]) == throw_at_record) throw std::runtime_error("thrown in take");
            slots_[slot].push_back(number_of(records[i]));
        }
    }
    bool deliver(std::size_t slot) override {
        if (deliveries++ == fail_delivery) return false;
        delivered.insert(delivered.end(), slots_[slot].begin(), slots_[slot].end());
        return true;
    }

private:
    std::vector<std::uint32_t> slots_[unit_slots];
};

std::vector<std::uint32_t> first_numbers(std::size_t count) {
    std::vector<std::uint32_t> v(count);
    for (std::size_t i = 0; i < count; ++i) v[i] = static_cast<std::uint32_t>(i);
    return v;
}

// The thread count in force for one test, and 0 again after it.
struct threads_in_force {
    explicit threads_in_force(std::size_t n) { reading_threads_in_force = n; }
    ~threads_in_force() { reading_threads_in_force = 0; }
};

class RecordUnits : public ::testing::Test {
protected:
    temp_work_dir dir;
};

TEST_F(RecordUnits, EveryRecordIsDeliveredOnceInFileOrderOnAnyNumberOfThreads) {
    const struct {
        const char* name;
        std::size_t records;
        std::size_t tail;
    } files[] = {
        {"empty", 0, 0},
        {"a short piece only", 0, 100},
        {"one record", 1, 0},
        {"a unit but one record", records_per_unit - 1, 0},
        {"one unit", records_per_unit, 0},
        {"a unit and one record", records_per_unit + 1, 0},
        {"a piece into a unit", records_per_unit + records_per_piece, 0},
        {"more units than slots, a short piece behind", (unit_slots + 3) * records_per_unit + 7, 150},
    };
    for (const auto& f : files) {
        write_file_bytes("emplist.dat", numbered_file(f.records, f.tail));
        for (const std::size_t threads : thread_counts) {
            SCOPED_TRACE(std::string(f.name) + ", threads " + std::to_string(threads));
            threads_in_force t(threads);
            numbers_read units;
            const failure read = read_record_units("emplist.dat", units);
            ASSERT_FALSE(read) << shell_failure_text(read);
            EXPECT_EQ(units.delivered, first_numbers(f.records));
        }
    }
}

TEST_F(RecordUnits, AFailedDeliveryEndsTheReadingWithNoError) {
    write_file_bytes("emplist.dat", numbered_file(10 * records_per_unit + 3));
    for (const std::size_t threads : thread_counts) {
        SCOPED_TRACE("threads " + std::to_string(threads));
        threads_in_force t(threads);
        numbers_read units;
        units.fail_delivery = 3;
        EXPECT_FALSE(read_record_units("emplist.dat", units));
        EXPECT_EQ(units.deliveries, 4u);  // none after the one that failed
        EXPECT_EQ(units.delivered, first_numbers(3 * records_per_unit));
    }
}

// A disk whose reads fail from a byte offset on, on every thread alike.
constexpr off_t failing_from = static_cast<off_t>((3 * records_per_unit + 5) * SIZE);
ssize_t pread_failing_late(int fd, void* p, std::size_t n, off_t at) {
    if (at + static_cast<off_t>(n) > failing_from) {
        errno = EIO;
        return -1;
    }
    return system_file_io.pread(fd, p, n, at);
}

TEST_F(RecordUnits, AFailedReadIsSaidAndNoUnitFromItOnIsDelivered) {
    write_file_bytes("emplist.dat", numbered_file(10 * records_per_unit));
    for (const std::size_t threads : thread_counts) {
        SCOPED_TRACE("threads " + std::to_string(threads));
        threads_in_force t(threads);
        numbers_read units;
        file_io.pread = pread_failing_late;
        const failure read = read_record_units("emplist.dat", units);
        file_io = system_file_io;
        EXPECT_TRUE(read);
        EXPECT_EQ(shell_failure_text(read), "emplist.dat: Input/output error");
        EXPECT_EQ(units.delivered, first_numbers(3 * records_per_unit));
    }
}

TEST_F(RecordUnits, WhatATakeThrowsComesOutOfTheReadingOnTheCallingThread) {
    write_file_bytes("emplist.dat", numbered_file(10 * records_per_unit));
    for (const std::size_t threads : thread_counts) {
        SCOPED_TRACE("threads " + std::to_string(threads));
        threads_in_force t(threads);
        numbers_read units;
        units.throw_at_record = 4 * records_per_unit + 9;
        EXPECT_THROW(read_record_units("emplist.dat", units), std::runtime_error);
        // Nothing of the unit that threw nor after it was delivered.
        EXPECT_LE(units.delivered.size(), 4 * records_per_unit);
        EXPECT_EQ(units.delivered, first_numbers(units.delivered.size()));
    }
}

TEST_F(RecordUnits, TheLookUpAndTheExportAreTheSameOnAnyNumberOfThreads) {
    // Several units of entries that sort out of file order, with names
    // equal but in file order, texts needing quotes or conversion, entries
    // without a name and marked ones.
    std::vector<employee_record> records;
    const std::size_t count = 6 * records_per_unit + 11;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string n = std::to_string((i * 7919) % 1000);
        switch (i % 5) {
        case 0: records.push_back(entry("Carol" + n, "Ann", n, "SALES")); break;
        case 1: records.push_back(entry("Baker", "Carol", std::to_string(i), "ENG", true)); break;
        case 2: records.push_back(entry("O\"Neil, " + n, "Zo\x89", "", "", false, true)); break;
        case 3: records.push_back(entry("", "", n, "ENG")); break;
        default: records.push_back(entry("Nov\xA0k " + n, "\x90va carol", n, "HR")); break;
        }
    }
    write_file_bytes("emplist.dat", bytes_of(records));
    const std::vector<std::vector<std::string>> commands = {
        {"--find", "carol"},
        {"--find", "CAROL", "--dept", "ENG"},
        {"--find", "17"},
        {"--export", "csv"},
        {"--export", "csv", "--all-fields"},
        {"--export", "csv", "--dept", "HR"},
        {"--export", "vcard"},
        {"--export", "vcard", "--all-fields", "--dept", "ENG"},
    };
    for (const auto& args : commands) {
        SCOPED_TRACE(args[0] + " " + args[1]);
        shell_result one;
        {
            threads_in_force t(1);
            one = run_shell(args);
        }
        EXPECT_EQ(one.status, 0) << one.err;
        EXPECT_GT(one.out.size(), 1000u);
        for (const std::size_t threads : thread_counts) {
            threads_in_force t(threads);
            const shell_result many = run_shell(args);
            EXPECT_EQ(many.status, 0) << many.err;
            EXPECT_EQ(many.out, one.out) << "threads " << threads;
        }
    }
}

}  // namespace
