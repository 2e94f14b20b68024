// The real program run as a whole process in a directory of the test's, with
// its standard input from a string and its two outputs read back.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

inline std::string ReadWholeFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct ProcessOutcome {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// `arguments` as a shell would split them (the caller quotes what needs it).
inline ProcessOutcome RunProgramIn(const std::filesystem::path& dir, const std::string& arguments, const std::string& input = "") {
    std::ofstream(dir / "input", std::ios::binary) << input;
    const std::string command = "cd '" + dir.string() + "' && env -u DISPLAY -u WAYLAND_DISPLAY '" ORVANE_EXECUTABLE "' " + arguments +
                                " < input > output 2> errors";
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadWholeFile(dir / "output"), ReadWholeFile(dir / "errors")};
}

// A test whose program runs in a fresh directory of that test's own, named
// after it and removed afterwards.
class InProgramDirectory : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("orvane-" + std::to_string(::getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    ProcessOutcome StartIn(const std::string& arguments, const std::string& input = "") { return RunProgramIn(dir_, arguments, input); }

    std::filesystem::path dir_;
};
