/*
 * Runs WaitForRoom on a second thread against a pty while the test thread plays the terminal. Each
 * test sets a size, waits for the drawn line, then resizes or types and checks the result and any
 * further output. Waiting for the line first shows that the new size was seen before the next
 * step.
 */
#include "platform/terminal/room_wait.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "platform/terminal/tty_modes.hpp"
#include "tests/support/terminal_harness.hpp"

namespace kalendrix {
namespace {

using namespace std::chrono_literals;

constexpr ScreenRoom kRoom{.columns = 73, .rows = 24};

// WaitForRoom on the slave end of a pty in raw mode; the test is the
// terminal.
class RoomWaitTest : public testing::Test {
 protected:
  void Start(int columns, int rows) {
    pty_.Resize(columns, rows);
    ASSERT_TRUE(tty_.TakeKeyboard(pty_.slave()));
    end_ = std::async(std::launch::async, [this] {
      return WaitForRoom(pty_.slave(), pty_.slave(), 0x7F, -1, kRoom);
    });
  }
  bool Ended() { return end_.wait_for(0ms) == std::future_status::ready; }
  RoomWaitEnd End() {
    EXPECT_EQ(end_.wait_for(harness::kDeadline), std::future_status::ready);
    return end_.get();
  }
  void TearDown() override { tty_.Restore(); }

  harness::Pty pty_{80, 25};
  TtyModes tty_;
  // Declared last, so destroyed first: a future from std::async blocks until its thread ends,
  // while the pty still exists.
  std::future<RoomWaitEnd> end_;
};

TEST_F(RoomWaitTest, ATerminalWithRoomIsNotWaitedFor) {
  Start(73, 24);
  EXPECT_EQ(End(), RoomWaitEnd::kRoom);
  EXPECT_EQ(pty_.TakeWritten(), "");
}

TEST_F(RoomWaitTest, TheLineFollowsEachSizeUntilThereIsRoom) {
  Start(60, 20);
  ASSERT_TRUE(pty_.WaitFor("is 60x20. Enlarge, or q."));
  EXPECT_EQ(pty_.Take(),
            "\x1b[H\x1b[2JKalendrix needs 73x24, this is 60x20. Enlarge, or "
            "q.");
  // Keys other than the three leaving ones do nothing; an arrow key is no
  // Esc.
  ASSERT_TRUE(pty_.Type("x\x1b[A\r"));
  pty_.Resize(80, 23);
  ASSERT_TRUE(pty_.WaitFor("is 80x23."));
  // This wording takes 78 columns, so it fits 80 but not 60, where the 52-column one was drawn.
  EXPECT_EQ(pty_.Take(),
            "\x1b[H\x1b[2JKalendrix needs at least 73x24; this terminal is "
            "80x23. Enlarge it or press q.");
  EXPECT_FALSE(Ended());
  // One column short of the room.
  pty_.Resize(72, 24);
  ASSERT_TRUE(pty_.WaitFor("is 72x24."));
  // Emptied here so that the last check sees only what is written once there is room: nothing.
  pty_.Take();
  EXPECT_FALSE(Ended());
  pty_.Resize(73, 24);
  EXPECT_EQ(End(), RoomWaitEnd::kRoom);
  EXPECT_EQ(pty_.TakeWritten(), "");
}

TEST_F(RoomWaitTest, EscCtrlCOrQLeaveWithTheLineEnded) {
  for (const char* key : {"q", "Q", "\x1b", "\x03"}) {
    SCOPED_TRACE(testing::PrintToString(std::string(key)));
    Start(70, 20);
    ASSERT_TRUE(pty_.WaitFor("or q."));
    pty_.Take();
    ASSERT_TRUE(pty_.Type(key));
    EXPECT_EQ(End(), RoomWaitEnd::kLeft);
    EXPECT_EQ(pty_.TakeWritten(), "\r\n");
    // The next key's Start takes the keyboard again.
    tty_.Restore();
  }
}

TEST_F(RoomWaitTest, WithoutKeysOnlyTheSizeEndsTheWait) {
  pty_.Resize(60, 20);
  end_ = std::async(std::launch::async, [this] {
    // With -1 for the keyboard no q can arrive, so the line offers Ctrl-C instead.
    return WaitForRoom(pty_.slave(), -1, 0x7F, -1, kRoom);
  });
  ASSERT_TRUE(pty_.WaitFor("Enlarge, or Ctrl-C."));
  pty_.Resize(100, 40);
  EXPECT_EQ(End(), RoomWaitEnd::kRoom);
}

}  // namespace
}  // namespace kalendrix
