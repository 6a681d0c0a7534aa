// The employee file read a piece at a time: on the calling thread, or on
// several threads at once for a large file, each piece's work handed on in
// file order on the calling thread.
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "common/employee_file.h"
#include "common/file_io.h"

std::size_t reading_threads_in_force = 0;

namespace {

// How one unit's reading ended.
struct unit_end {
    bool last = false;   // the file ended in it: no unit after it holds a record
    int read_error = 0;  // the errno of a failed read, 0 when none failed
};

// Reads unit k into the piece buffer a piece at a time, handing the whole
// records of each piece to units. stop is looked at between pieces.
unit_end read_unit(int fd, std::size_t k, std::size_t pieces, std::size_t slot, record_units& units,
                   employee_record* piece, const std::atomic<bool>* stop) {
    unit_end end;
    units.begin(slot);
    off_t at = static_cast<off_t>(k * pieces * piece_bytes);
    for (std::size_t p = 0; p < pieces; ++p) {
        if (stop && stop->load(std::memory_order_relaxed)) break;
        const ssize_t got = pread_full(fd, piece, piece_bytes, at);
        if (got < 0) {
            end.read_error = errno;
            end.last = true;
            break;
        }
        const std::size_t whole = static_cast<std::size_t>(got) / employee_record_size;
        if (whole > 0) units.take(slot, piece, whole);
        if (static_cast<std::size_t>(got) < piece_bytes) {
            end.last = true;
            break;
        }
        at += got;
    }
    return end;
}

// The threads of one reading and what they share, all under the mutex but
// the stop flag.
class unit_readers {
public:
    unit_readers(int fd, std::size_t pieces, record_units& units) : fd_(fd), unit_pieces_(pieces), units_(units) {}
    ~unit_readers() { stop_all(); }

    // Starts up to this many threads; how many started (a system out of
    // threads may start fewer, or none).
    std::size_t start(std::size_t threads) {
        slots_in_use_ = 2 * threads;
        // Left uncleared: each thread's reads are the first to touch its
        // buffer, so that the pages are faulted in on all threads at once.
        for (std::size_t t = 0; t < threads; ++t)
            pieces_.push_back(std::make_unique_for_overwrite<employee_record[]>(records_per_piece));
        try {
            for (std::size_t t = 0; t < threads; ++t) threads_.emplace_back([this, t] { work(pieces_[t].get()); });
        } catch (const std::system_error&) {
        }
        return threads_.size();
    }

    // Waits for unit k, whole; its end, or rethrows what its thread threw.
    unit_end await(std::size_t k) {
        std::unique_lock<std::mutex> hold(mutex_);
        slot_state& s = slots_[slot_of(k)];
        awaited_ = k;
        done_.wait(hold, [&] { return s.done && s.unit == k; });
        if (s.thrown) {
            std::exception_ptr e = s.thrown;
            hold.unlock();
            stop_all();
            std::rethrow_exception(e);
        }
        return s.end;
    }

    // The slot of unit k: each thread has two in turn, so that it can work
    // on a unit while its last one waits to be delivered.
    std::size_t slot_of(std::size_t k) const { return k % slots_in_use_; }

    // Unit k has been delivered: its slot may take the unit slots_in_use_ on.
    void delivered(std::size_t k) {
        slot_state& s = slots_[slot_of(k)];
        {
            std::lock_guard<std::mutex> hold(mutex_);
            delivered_ = k + 1;
            s.done = false;
        }
        s.free.notify_all();
    }

    void stop_all() {
        stop_.store(true, std::memory_order_relaxed);
        {
            std::lock_guard<std::mutex> hold(mutex_);  // no waiter misses it
        }
        for (slot_state& s : slots_) s.free.notify_all();
        for (std::thread& t : threads_) t.join();
        threads_.clear();
    }

private:
    // Speed: each slot has its own condition for the thread that waits to
    // use it, and the calling thread is woken only for the unit it waits
    // for; with one condition for all, every thread woken at every
    // delivery, the calling thread lost time waking threads with nothing
    // to do.
    struct slot_state {
        std::size_t unit = 0;
        bool done = false;
        unit_end end;
        std::exception_ptr thrown;
        std::condition_variable free;  // the slot is free, or the reading stops
    };

    void work(employee_record* piece) {
        for (;;) {
            std::size_t k;
            {
                std::unique_lock<std::mutex> hold(mutex_);
                if (stop_.load(std::memory_order_relaxed) || next_ > last_) return;
                k = next_++;
                // Its slot is free once the unit slots_in_use_ before it is
                // delivered; the units are taken and delivered in order.
                slots_[slot_of(k)].free.wait(
                    hold, [&] { return stop_.load(std::memory_order_relaxed) || k < delivered_ + slots_in_use_; });
                if (stop_.load(std::memory_order_relaxed)) return;
            }
            const std::size_t slot = slot_of(k);
            unit_end end;
            std::exception_ptr thrown;
            try {
                end = read_unit(fd_, k, unit_pieces_, slot, units_, piece, &stop_);
            } catch (...) {
                thrown = std::current_exception();
                end.last = true;
            }
            bool awaited;
            {
                std::lock_guard<std::mutex> hold(mutex_);
                slot_state& s = slots_[slot];
                s.unit = k;
                s.done = true;
                s.end = end;
                s.thrown = thrown;
                if (end.last && k < last_) last_ = k;
                awaited = k == awaited_;
            }
            if (awaited) done_.notify_one();
        }
    }

    const int fd_;
    const std::size_t unit_pieces_;  // the pieces of a unit
    record_units& units_;
    std::vector<std::unique_ptr<employee_record[]>> pieces_;  // one for each thread
    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::condition_variable done_;  // the unit awaited is whole
    std::atomic<bool> stop_{false};
    std::size_t next_ = 0;         // the next unit to take
    std::size_t last_ = SIZE_MAX;  // the first unit known to end the file
    std::size_t delivered_ = 0;    // units delivered so far
    std::size_t awaited_ = 0;      // the unit the calling thread waits for
    std::size_t slots_in_use_ = 1;
    slot_state slots_[unit_slots];
};

std::size_t reading_threads(int fd, const reading_plan& plan) {
    if (reading_threads_in_force > 0) return std::min(reading_threads_in_force, max_reading_threads);
    struct stat st {};
    if (fstat(fd, &st) != 0) return 1;
    const auto records = static_cast<std::size_t>(st.st_size) / employee_record_size;
    std::size_t threads =
        std::min({max_reading_threads, plan.most, records / std::max<std::size_t>(plan.records_each, 1)});
    const unsigned cores = std::thread::hardware_concurrency();
    if (cores > 0) threads = std::min<std::size_t>(threads, cores);
    return std::max<std::size_t>(threads, 1);
}

}  // namespace

failure employee_file::read(record_units& units, read_strategy strategy, reading_plan plan) {
    auto failed_read = [&](int err) { return failed_on_file(failed::read, err); };
    const std::size_t pieces = std::max<std::size_t>(plan.pieces_each, 1);
    unit_readers readers(fd_, pieces, units);
    const std::size_t threads = strategy == read_strategy::threaded ? reading_threads(fd_, plan) : 1;
    if (threads == 1 || readers.start(threads) == 0) {
        std::vector<employee_record> piece(records_per_piece);
        for (std::size_t k = 0;; ++k) {
            const unit_end end = read_unit(fd_, k, pieces, 0, units, piece.data(), nullptr);
            if (end.read_error) return failed_read(end.read_error);
            if (!units.deliver(0)) return {};
            if (end.last) return {};
        }
    }
    for (std::size_t k = 0;; ++k) {
        const unit_end end = readers.await(k);
        if (end.read_error) {
            readers.stop_all();
            return failed_read(end.read_error);
        }
        if (!units.deliver(readers.slot_of(k))) {
            readers.stop_all();
            return {};
        }
        readers.delivered(k);
        if (end.last) return {};
    }
}
