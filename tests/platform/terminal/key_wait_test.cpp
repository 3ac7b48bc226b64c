#include "platform/terminal/key_wait.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string_view>
#include <thread>
#include <vector>

namespace kalendrix {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Keys come from a pipe, which reads as a terminal in raw mode does.
class KeyWaitTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(pipe2(fds_, O_CLOEXEC), 0);
    wait_.Open(fds_[0], 0x7F);
  }
  void TearDown() override {
    close(fds_[0]);
    // The test of a gone keyboard closes this end itself and stores -1, so that it is not closed
    // twice.
    if (fds_[1] >= 0) close(fds_[1]);
  }
  void Type(std::string_view bytes) {
    ASSERT_EQ(write(fds_[1], bytes.data(), bytes.size()),
              static_cast<ssize_t>(bytes.size()));
  }

  int fds_[2] = {-1, -1};
  int updates_ = 0;
  std::vector<int> lost_;
  KeyWait wait_{[this] { ++updates_; }, [this](int e) { lost_.push_back(e); }};
};

TEST_F(KeyWaitTest, ALoneEscIsTheEscKeyAfterAShortWait) {
  Type("\x1b");
  const Clock::time_point start = Clock::now();
  EXPECT_EQ(wait_.ReadKey(), (Keystroke{0x1B, 0x01}));
  const auto waited = Clock::now() - start;
  EXPECT_GE(waited, milliseconds(25));
  // Not held for ever: a bound that a loaded machine keeps, far above the
  // hold itself.
  EXPECT_LT(waited, milliseconds(5000));
}

// The hold for the end of a key, timed by a clock the test moves: the rest
// of the key is in the pipe before each look, so no thread and no sleep
// decides the outcome.
class KeyWaitHoldTest : public KeyWaitTest {
 protected:
  KeyWait held_{[] {}, [](int) {}, [this] { return now_; }};
  Clock::time_point now_{};
};

TEST_F(KeyWaitHoldTest, TheRestWithinTheHoldCompletesTheKeyAndLaterDoesNot) {
  struct Case {
    int rest_after_ms;
    std::vector<Keystroke> keys;
  };
  const Keystroke up{0, 0x48}, alt_bracket{0, 0x1A}, a{'A', 0x1E};
  for (const Case& c : std::vector<Case>{{0, {up}},
                                         {29, {up}},
                                         {30, {alt_bracket, a}},
                                         {500, {alt_bracket, a}}}) {
    SCOPED_TRACE(c.rest_after_ms);
    held_.Open(fds_[0], 0x7F);
    Type("\x1b[");
    // One look reads the start of the key and holds it.
    ASSERT_FALSE(held_.KeyWaiting());
    now_ += milliseconds(c.rest_after_ms);
    // Once the hold is over, the start is a key of its own even before the
    // rest comes.
    EXPECT_EQ(held_.KeyWaiting(), c.rest_after_ms >= 30);
    Type("A");
    std::vector<Keystroke> keys;
    for (std::size_t i = 0; i < c.keys.size(); ++i) {
      keys.push_back(held_.ReadKey());
    }
    EXPECT_EQ(keys, c.keys);
    EXPECT_FALSE(held_.KeyWaiting());
  }
}

TEST_F(KeyWaitHoldTest, AWaitForTheRestEndsOnlyWhenTheHoldIsOver) {
  // The clock stands still: however long the waits take on a slow machine,
  // the hold is not over, so the rest still completes the key.
  held_.Open(fds_[0], 0x7F);
  Type("\x1b[");
  ASSERT_FALSE(held_.KeyWaiting());
  now_ += milliseconds(29);
  std::thread rest([this] {
    std::this_thread::sleep_for(milliseconds(100));
    Type("A");
  });
  const Keystroke key = held_.ReadKey();
  rest.join();
  EXPECT_EQ(key, (Keystroke{0, 0x48}));
}

TEST_F(KeyWaitTest, TheDisplayIsUpdatedBeforeWaitingNotForOneLook) {
  // One look at the keyboard is no wait.
  EXPECT_FALSE(wait_.KeyWaiting());
  EXPECT_EQ(updates_, 0);
  // Looking again and again is.
  EXPECT_FALSE(wait_.KeyWaiting());
  EXPECT_EQ(updates_, 1);
  Type("a");
  EXPECT_EQ(wait_.ReadKey(), (Keystroke{'a', 0x1E}));
  EXPECT_EQ(updates_, 2);
}

TEST_F(KeyWaitTest, DiscardTypeAheadForgetsReadAndUnreadKeys) {
  Type("abc");
  ASSERT_TRUE(wait_.KeyWaiting());
  // Were the unfinished ESC [ left behind, the z typed later would be taken as its end.
  Type("def\x1b[");
  wait_.DiscardTypeAhead();
  EXPECT_FALSE(wait_.KeyWaiting());
  Type("z");
  EXPECT_EQ(wait_.ReadKey(), (Keystroke{'z', 0x2C}));
}

TEST_F(KeyWaitTest, AGoneKeyboardEndsTheRun) {
  close(fds_[1]);
  fds_[1] = -1;
  EXPECT_THROW(wait_.ReadKey(), ProcessEnd);
  EXPECT_EQ(lost_, std::vector<int>{0}) << "reported as a hangup first";
}

TEST(KeyWaitWithoutKeyboardTest, NoKeyIsWaitingAndWaitingEndsTheRun) {
  int updates = 0;
  KeyWait wait([&updates] { ++updates; }, [](int) { FAIL() << "no keyboard"; });
  EXPECT_FALSE(wait.KeyWaiting());
  EXPECT_THROW(wait.WaitForKey(), ProcessEnd);
  EXPECT_EQ(updates, 1) << "the display is up to date when the run ends";
}

}  // namespace
}  // namespace kalendrix
