// A fresh temporary directory that is the current one for one scope.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

class ScopedDirectory {
public:
    explicit ScopedDirectory(const std::string& prefix)
        : dir_(std::filesystem::temp_directory_path() / (prefix + "-" + std::to_string(::getpid()))), previous_(std::filesystem::current_path()) {
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        std::filesystem::current_path(dir_);
    }
    ~ScopedDirectory() {
        std::error_code ignored;
        std::filesystem::current_path(previous_, ignored);
        std::filesystem::remove_all(dir_, ignored);
    }
    ScopedDirectory(const ScopedDirectory&) = delete;
    ScopedDirectory& operator=(const ScopedDirectory&) = delete;
    const std::filesystem::path& Path() const { return dir_; }

private:
    std::filesystem::path dir_;
    std::filesystem::path previous_;
};
