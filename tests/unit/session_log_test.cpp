// tarq's session log: what it refuses, said in the user's words with the file's name, and what
// its file holds when a write fails part-way (a file size limit stands in for a full disk).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "terminal_mode/session_log.h"

namespace {

class SessionLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/ztk2-session-log-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    std::string folder;
};

TEST_F(SessionLogTest, WhatIsNoRegularFileIsRefusedForWhatItIs) {
    const std::string fifo = folder + "/fifo";
    const std::string link = folder + "/link";
    const std::string regular = folder + "/regular.log";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_symlink(regular, link);
    const struct {
        std::string path;
        const char* problem;
    } cases[] = {
        {fifo, "it is a FIFO, not a regular file"},
        {link, "it is a symbolic link, not a regular file"},
        {"/dev/null", "it is a device, not a regular file"},
        {folder, "it is a folder, not a regular file"},
        {folder + "/missing/x.log", "No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        tarq::SessionLog log;
        std::string problem;
        EXPECT_FALSE(log.Start(c.path, &problem));
        EXPECT_EQ(problem, c.problem);
        EXPECT_FALSE(log.Running());
    }
    EXPECT_FALSE(std::filesystem::exists(regular)) << "nothing was made through the link";
}

// The limit cuts the second write after 40 of its 60 bytes: the log stops, and says what its
// file holds of it, the 20 bytes that were there before it started left out.
TEST_F(SessionLogTest, AWriteThatFailsPartWayTellsTheBytesTheFileHolds) {
    const std::string path = folder + "/full.log";
    {
        std::FILE* before = std::fopen(path.c_str(), "wb");
        ASSERT_NE(before, nullptr);
        std::fputs(std::string(20, 'o').c_str(), before);
        std::fclose(before);
    }
    tarq::SessionLog log;
    std::string problem;
    ASSERT_TRUE(log.Start(path, &problem)) << problem;
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const rlimit limited{120, saved.rlim_max};
    struct sigaction ignore {}, previous {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &previous);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    const bool first = log.Write(std::string(60, 'a'), &problem);
    const bool second = log.Write(std::string(60, 'b'), &problem);
    setrlimit(RLIMIT_FSIZE, &saved);
    sigaction(SIGXFSZ, &previous, nullptr);
    EXPECT_TRUE(first);
    EXPECT_FALSE(second);
    EXPECT_EQ(problem, "File too large. The file holds the 100 bytes written to it.");
    EXPECT_EQ(log.Bytes(), 100u);
    EXPECT_FALSE(log.Running());
    EXPECT_EQ(std::filesystem::file_size(path), 120u);
}

}  // namespace
