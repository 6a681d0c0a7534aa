// The directory's lock: one advisory lock that orders every program
// working on "emplist.dat" in one directory, also on a network disk.
//
// The lock is an open-file-description lock (F_OFD_SETLK; a plain fcntl
// lock where the system has none) on the whole of a lock file beside the
// data file: "emplist.lck" beside "emplist.dat" (beside the final target
// where "emplist.dat" is a symbolic link, so that every directory linking
// to one file shares its lock). Writers of the data file hold it
// exclusively while they write; readers hold it shared while they read.
// The lock belongs to the open file and ends when it is closed, so it
// never outlives its process, whatever ends it.
//
// Whoever takes the lock exclusively removes the scratch copy a killed
// Delete Marked left beside the data file ("emplist.tmp").
//
// A lock is held only on the file that the lock file's name leads to: the
// lock is taken again when, once taken, the name leads elsewhere (the file
// was removed while waited for), and writers ask still_held() before they
// commit.
//
// The lock file is created 0600 (0660 in a directory set up for a group:
// common/path.h; umask on top), never through a link
// (O_NOFOLLOW), and only a regular file is taken. It holds no data and is
// never removed: removing it would let two programs lock two files.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "common/failure.h"

enum class lock_mode { shared, exclusive };

// Why a lock file that is there cannot be opened when it is another user's
// that this user may not write.
constexpr const char* another_users_lock_reason = "another user's lock file, which this user may not write";

// Called each time the lock was found taken, with the number of tries
// that failed so far (1, 2, ...). It waits a while and returns true to try
// again, or returns false to give up. Once a wait has been asked, it is
// called one more time with 0 when the waiting is over (the lock taken or
// given up), so that whatever it showed can go; its result is then unused.
using lock_wait = std::function<bool(int failed_tries)>;

// Gives up at once: one try only.
bool no_lock_wait(int failed_tries);

// The usual wait: a try every retry_interval until limit has passed.
// pause is the wait itself (a real sleep unless a test gives its own).
constexpr std::chrono::milliseconds lock_retry_interval{100};
constexpr std::chrono::milliseconds lock_wait_limit{5000};
lock_wait bounded_lock_wait(std::chrono::milliseconds limit = lock_wait_limit,
                            std::chrono::milliseconds retry_interval = lock_retry_interval,
                            std::function<void(std::chrono::milliseconds)> pause = nullptr);

// The lock file's name for a data file: "emplist.dat" -> "emplist.lck".
std::string lock_path_for(const std::string& data_path);

class directory_lock {
public:
    directory_lock() = default;
    directory_lock(const directory_lock&) = delete;
    directory_lock& operator=(const directory_lock&) = delete;
    directory_lock(directory_lock&& other) noexcept;
    directory_lock& operator=(directory_lock&& other) noexcept;
    ~directory_lock() { release(); }

    // Takes the lock of data_path's directory data in the given mode, asking
    // wait after every try that finds it taken. Nothing failed when it is
    // held; busy (on data_path) when another program held it for the whole
    // wait, and nothing was done; lock (on the lock file, with its errno)
    // when the lock file cannot be opened or locked. A reader that may not
    // create the lock file where none exists reads unlocked: no one who can
    // write there has locked anything yet (nothing failed, locked() false).
    failure acquire(const std::string& data_path, lock_mode mode, const lock_wait& wait = no_lock_wait);
    void release();

    bool locked() const { return fd_ >= 0; }
    // Whether the lock is held and its file still has its name: false once
    // someone removed the lock file (or put another in its place) while it
    // was held, when another program may have taken a lock on a new file
    // since. A writer asks it before its commit and does not commit
    // without it.
    bool still_held() const;

private:
    int fd_ = -1;
    std::string path_;
};
