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

TEST_F(KeyWaitTest, TheRestOfAKeyWithinTheWaitCompletesIt) {
  // The rest comes 5 ms after the start, well within the 30 ms hold; a run
  // in which a loaded machine delayed it past 20 ms says nothing of the
  // rule and is made again.
  for (int attempt = 0; attempt < 50; ++attempt) {
    Type("\x1b[");
    const Clock::time_point start = Clock::now();
    Clock::time_point sent;
    std::thread rest([&] {
      std::this_thread::sleep_for(milliseconds(5));
      sent = Clock::now();
      Type("A");
    });
    const Keystroke key = wait_.ReadKey();
    rest.join();
    if (sent - start < milliseconds(20)) {
      EXPECT_EQ(key, (Keystroke{0, 0x48}));
      EXPECT_FALSE(wait_.KeyWaiting());
      return;
    }
    wait_.DiscardTypeAhead();
  }
  FAIL() << "the rest never came within 20 ms";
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
