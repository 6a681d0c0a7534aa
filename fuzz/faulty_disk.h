// A disk that fails once: while a faulty_disk lives, the calls of
// common/file_io are counted from 1 and the planned one fails with EIO, or
// goes half way (a short transfer) with the call after it failing. Every
// other call works, as on a network disk or a full one that recovers.
#pragma once

struct injected_fault {
    unsigned failing_call = 0;  // 0: none
    bool short_first = false;
};

class faulty_disk {
public:
    explicit faulty_disk(const injected_fault& fault);
    ~faulty_disk();
    faulty_disk(const faulty_disk&) = delete;
    faulty_disk& operator=(const faulty_disk&) = delete;
};
