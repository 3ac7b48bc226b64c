#include "platform/terminal/display_mirror.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "platform/terminal/terminal_signals.hpp"

namespace kalendrix {
namespace {

// The mirror writing into a pipe: no terminal, so display memory is 80 x 25,
// and every write can be read back.
class DisplayMirrorTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(pipe2(fds_, O_NONBLOCK | O_CLOEXEC), 0);
    mirror_.Open(fds_[1], RendererOptions{});
  }
  void TearDown() override {
    close(fds_[0]);
    close(fds_[1]);
  }
  std::string Written() {
    std::string bytes;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fds_[0], buffer, sizeof buffer)) > 0) {
      bytes.append(buffer, static_cast<std::size_t>(n));
    }
    return bytes;
  }

  int fds_[2] = {-1, -1};
  DisplayMemory memory_;
  DisplayMirror mirror_{memory_};
};

TEST(DisplayMirrorWithoutDisplayTest, KeepsNoCells) {
  DisplayMemory memory;
  DisplayMirror mirror(memory);
  EXPECT_FALSE(mirror.active());
  EXPECT_FALSE(memory.kept());
  EXPECT_EQ(memory.width(), 80);
  EXPECT_EQ(memory.height(), 25);
}

TEST_F(DisplayMirrorTest, EachWriteCarriesThePendingBytesFirstAndOnlyOnce) {
  memory_.SetCursorShape(kCursorHidden);
  ASSERT_TRUE(mirror_.Draw("", false, ""));
  Written();

  mirror_.Bell();
  ASSERT_TRUE(mirror_.Draw("typed", false, ""));
  std::string bytes = Written();
  EXPECT_EQ(bytes.rfind("\atyped", 0), 0u) << bytes;
  ASSERT_TRUE(mirror_.Draw("", false, ""));
  EXPECT_EQ(Written().find('\a'), std::string::npos);

  // A resize before anything was drawn has nothing to redraw.
  mirror_.Resized();
  ASSERT_TRUE(mirror_.Draw("", false, ""));
  EXPECT_EQ(Written().find("\x1b[2J"), std::string::npos);

  // After it, display memory is drawn again on a clear screen.
  memory_.PutCell(3, 4, Cell{'K', 0x1F});
  ASSERT_TRUE(mirror_.Draw("", false, ""));
  Written();
  mirror_.Resized();
  ASSERT_TRUE(mirror_.Draw("", false, ""));
  bytes = Written();
  EXPECT_EQ(bytes.rfind("\x1b[0m\x1b[H\x1b[2J", 0), 0u) << bytes;
  EXPECT_NE(bytes.find('K'), std::string::npos) << bytes;

  // The last write shows the cursor and ends with the given bytes, then a
  // colour reset that undoes whatever a terminal made of them.
  ASSERT_TRUE(mirror_.Draw("", true, "<end>"));
  bytes = Written();
  EXPECT_NE(bytes.find("\x1b[?25h"), std::string::npos) << bytes;
  EXPECT_TRUE(bytes.ends_with("<end>\x1b[0m")) << bytes;
}

TEST_F(DisplayMirrorTest, AFailedWriteIsReported) {
  const BrokenPipeIgnored broken_pipe;
  close(fds_[0]);
  fds_[0] = open("/dev/null", O_RDONLY);
  memory_.PutCell(0, 0, Cell{'X', 0x1F});
  EXPECT_FALSE(mirror_.Draw("", false, ""));
}

}  // namespace
}  // namespace kalendrix
