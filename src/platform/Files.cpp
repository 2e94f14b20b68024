#include "platform/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

FileHandle::~FileHandle() {
    if (fd_ >= 0) ::close(fd_);
}

std::optional<FileHandle> OpenRegularFile(const std::string& path, std::uintmax_t largestSize) {
    FileHandle file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (file.Get() < 0) return std::nullopt;
    struct stat status {};
    if (::fstat(file.Get(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
    if (status.st_size < 0 || static_cast<std::uintmax_t>(status.st_size) > largestSize) return std::nullopt;
    return file;
}

std::optional<std::vector<std::uint8_t>> ReadUpTo(const FileHandle& file, std::size_t limit) {
    std::vector<std::uint8_t> bytes(limit);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::read(file.Get(), bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    bytes.resize(done);
    bytes.shrink_to_fit();
    return bytes;
}
