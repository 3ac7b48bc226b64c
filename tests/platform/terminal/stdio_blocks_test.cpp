/*
 * Checks block reads and writes over two pipes that the fixture makes anew for each test. The
 * tests play the far side, feeding input_[1] and draining output_[0]. The callback given to
 * StdioBlocks counts its runs, which shows whether a read had to wait.
 */
#include "platform/terminal/stdio_blocks.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <string_view>

#include "platform/terminal/terminal_signals.hpp"

namespace kalendrix {
namespace {

std::string Text(std::span<const std::uint8_t> block) {
  return std::string(block.begin(), block.end());
}

class StdioBlocksTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(pipe2(input_, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(output_, O_CLOEXEC), 0);
  }
  void TearDown() override {
    for (int fd : {input_[0], input_[1], output_[0], output_[1]}) {
      if (fd >= 0) close(fd);
    }
  }
  static void Close(int& fd) {
    close(fd);
    // Keeps TearDown from closing the same descriptor number twice.
    fd = -1;
  }

  int input_[2] = {-1, -1};
  int output_[2] = {-1, -1};
  int updates_ = 0;
};

TEST_F(StdioBlocksTest, InputComesInBlocksAndTheDisplayIsUpdatedBeforeAWait) {
  StdioBlocks stdio(input_[0], output_[1], [this] {
    ++updates_;
    // The display is up to date; now the input arrives.
    if (updates_ == 1) {
      // The second read finds the pipe empty, so without this write it would wait forever.
      EXPECT_EQ(write(input_[1], "late", 4), 4);
    }
  });
  ASSERT_EQ(write(input_[1], "1,31,2000\r", 10), 10);
  EXPECT_EQ(Text(stdio.ReadInputBlock()), "1,31,2000\r");
  EXPECT_EQ(updates_, 0) << "input that is there is read without an update";
  EXPECT_EQ(Text(stdio.ReadInputBlock()), "late");
  EXPECT_EQ(updates_, 1);
  Close(input_[1]);
  EXPECT_TRUE(stdio.ReadInputBlock().empty());
  EXPECT_TRUE(stdio.ReadInputBlock().empty()) << "the end stays";
}

TEST_F(StdioBlocksTest, AClosedOutputStaysBroken) {
  // Writing to a pipe without a reader raises SIGPIPE, whose default action would kill the test
  // process before WriteOutput could return false.
  const BrokenPipeIgnored broken_pipe;
  StdioBlocks stdio(input_[0], output_[1], [] {});
  EXPECT_TRUE(stdio.WriteOutput("Total Time"));
  char buffer[16];
  EXPECT_EQ(read(output_[0], buffer, sizeof buffer), 10);
  Close(output_[0]);
  EXPECT_FALSE(stdio.WriteOutput("more"));
  EXPECT_TRUE(stdio.output_broken());
  // With no bytes to send, false can only come from the remembered failure.
  EXPECT_FALSE(stdio.WriteOutput(""));
}

}  // namespace
}  // namespace kalendrix
