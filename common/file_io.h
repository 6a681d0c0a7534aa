// The system calls through which the data files are read and written.
//
// Every read and write of "emplist.dat", "printer.cfg" and their scratch
// files goes through file_io, so that a test can make the disk fail (swap
// a call for one that returns -1 with EIO, or writes short) without any
// change to the code under test. Programs never change it.
#pragma once

#include <sys/types.h>

#include <cstddef>

struct file_io_calls {
    ssize_t (*read)(int fd, void* buf, std::size_t n);
    ssize_t (*write)(int fd, const void* buf, std::size_t n);
    ssize_t (*pread)(int fd, void* buf, std::size_t n, off_t offset);
    ssize_t (*pwrite)(int fd, const void* buf, std::size_t n, off_t offset);
    int (*fsync)(int fd);
    int (*fdatasync)(int fd);
};

// The calls in force; system_file_io holds the real ones.
extern file_io_calls file_io;
extern const file_io_calls system_file_io;

// Writes all n bytes, going on after a short write and an interrupted
// call. False when a write fails or stops writing; errno says why (a write
// that writes nothing without an error counts as ENOSPC).
bool write_all(int fd, const void* data, std::size_t n);
// The same at a file offset, leaving the file position alone.
bool pwrite_all(int fd, const void* data, std::size_t n, off_t offset);

// Reads until n bytes are in or the file ends. The number of bytes read,
// or -1 when a read fails (errno says why).
ssize_t read_full(int fd, void* buf, std::size_t n);
ssize_t pread_full(int fd, void* buf, std::size_t n, off_t offset);
