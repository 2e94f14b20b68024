// Reading files that come from outside the program: only regular files, never
// blocking on a pipe or a device, never more than a known size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// An open file descriptor, closed on every way out.
class FileHandle {
public:
    explicit FileHandle(int fd) : fd_(fd) {}
    ~FileHandle();
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    FileHandle(FileHandle&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    FileHandle& operator=(FileHandle&&) = delete;
    int Get() const { return fd_; }

private:
    int fd_;
};

// The regular file at `path`, opened for reading without waiting (a FIFO or a
// device named like a file is no file here); nullopt otherwise, or when the
// file is larger than `largestSize` bytes.
std::optional<FileHandle> OpenRegularFile(const std::string& path, std::uintmax_t largestSize = UINTMAX_MAX);

// Up to `limit` bytes from the file's start; nullopt when reading fails.
std::optional<std::vector<std::uint8_t>> ReadUpTo(const FileHandle& file, std::size_t limit);
