/*
 * Runs TtyModes and the terminal questions against a pseudo-terminal pair. The fixture opens the
 * pair and records the slave's modes; tests change them through TtyModes, read them back with
 * tcgetattr and compare them with the record after Restore. The master plays the terminal's side,
 * so bytes written to the slave can be read there.
 */
#include "platform/terminal/tty_modes.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace kalendrix {
namespace {

// Compares the mode fields one by one, as a memcmp of the whole struct would also take in padding
// and the line speeds.
bool SameModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag &&
         a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

class TtyModesTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
    ASSERT_EQ(tcgetattr(slave_, &before_), 0);
  }
  void TearDown() override {
    close(master_);
    close(slave_);
  }
  termios Modes() const {
    termios modes;
    tcgetattr(slave_, &modes);
    return modes;
  }

  // Stays -1 until openpty succeeds: googletest runs TearDown even after a fatal failure in SetUp,
  // and close(-1) just fails where a 0 would close standard input.
  int master_ = -1;
  int slave_ = -1;
  termios before_{};
};

TEST_F(TtyModesTest, TheKeyboardIsRawUntilRestored) {
  TtyModes tty;
  ASSERT_TRUE(tty.TakeKeyboard(slave_));
  EXPECT_EQ(tty.keyboard_fd(), slave_);
  EXPECT_EQ(Modes().c_lflag & (ICANON | ECHO | ISIG), 0u);
  EXPECT_TRUE(tty.found_signal_keys());
  EXPECT_EQ(tty.erase_byte(), before_.c_cc[VERASE]);

  // Signal keys on and off, reported only when they change.
  EXPECT_TRUE(tty.SetSignalKeys(true));
  EXPECT_NE(Modes().c_lflag & ISIG, 0u);
  EXPECT_FALSE(tty.SetSignalKeys(true));
  EXPECT_TRUE(tty.SetSignalKeys(false));
  EXPECT_EQ(Modes().c_lflag & ISIG, 0u);

  tty.Restore();
  EXPECT_TRUE(SameModes(Modes(), before_));
}

TEST_F(TtyModesTest, AQuietDisplayKeepsItsSignalsAndIsRestored) {
  TtyModes tty;
  tty.QuietDisplay(slave_);
  EXPECT_EQ(Modes().c_lflag & ECHO, 0u);
  EXPECT_NE(Modes().c_lflag & ISIG, 0u);
  EXPECT_FALSE(tty.SetSignalKeys(false)) << "there is no keyboard";
  tty.Restore();
  EXPECT_TRUE(SameModes(Modes(), before_));
}

TEST_F(TtyModesTest, NoTerminalNoKeyboard) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  TtyModes tty;
  EXPECT_FALSE(tty.TakeKeyboard(fds[0]));
  EXPECT_EQ(tty.keyboard_fd(), -1);
  // With no terminal to ask for VERASE, the erase byte is DEL.
  EXPECT_EQ(tty.erase_byte(), 0x7F);
  EXPECT_FALSE(SameTerminal(fds[0], fds[1]));
  int columns = 0;
  int rows = 0;
  EXPECT_FALSE(TerminalSize(fds[1], columns, rows));
  close(fds[0]);
  close(fds[1]);
}

TEST_F(TtyModesTest, ExtendedKeysAreAskedForAndTheirUndoKnown) {
  TtyModes tty;
  EXPECT_EQ(tty.ExtendedKeysUndo(), "");
  tty.RequestExtendedKeys(slave_);
  char buffer[32];
  pollfd fd = {master_, POLLIN, 0};
  // The wait of one second makes a missing request fail here, where the read below would block for
  // good.
  ASSERT_EQ(poll(&fd, 1, 1000), 1);
  const ssize_t n = read(master_, buffer, sizeof buffer);
  // A failed read gives -1, which as a size would be huge, so it counts as an empty string.
  EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(n > 0 ? n : 0)),
            kExtendedKeysOn);
  EXPECT_EQ(tty.ExtendedKeysUndo(), kExtendedKeysOff);
}

TEST_F(TtyModesTest, TerminalQuestions) {
  // A second descriptor for the same slave device; O_NOCTTY keeps the open from making it the
  // test's controlling terminal.
  const int other = open(ptsname(master_), O_RDWR | O_NOCTTY);
  ASSERT_GE(other, 0);
  EXPECT_TRUE(SameTerminal(slave_, other));
  close(other);
  winsize size = {};
  size.ws_row = 30;
  size.ws_col = 100;
  ASSERT_EQ(ioctl(slave_, TIOCSWINSZ, &size), 0);
  int columns = 0;
  int rows = 0;
  ASSERT_TRUE(TerminalSize(slave_, columns, rows));
  EXPECT_EQ(columns, 100);
  EXPECT_EQ(rows, 30);
  EXPECT_FALSE(LineFeedIsBare(slave_));
  termios raw = Modes();
  // Without OPOST the terminal driver no longer turns LF into CR LF.
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  tcsetattr(slave_, TCSANOW, &raw);
  EXPECT_TRUE(LineFeedIsBare(slave_));
}

}  // namespace
}  // namespace kalendrix
