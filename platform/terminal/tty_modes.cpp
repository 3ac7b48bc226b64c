#include "platform/terminal/tty_modes.hpp"

#include <sys/ioctl.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/terminal/fd_io.hpp"

namespace kalendrix {

namespace {

// Sets `wanted` on the terminal `fd`. tcsetattr succeeds when any part of
// the change was made, so the modes that matter are read back; on a failure
// the saved ones are set again, and the error number is returned (0 on
// success).
int ChangeModes(int fd, const termios& wanted, const termios& saved) {
  int error = 0;
  termios now{};
  if (tcsetattr(fd, TCSANOW, &wanted) != 0 || tcgetattr(fd, &now) != 0) {
    error = errno != 0 ? errno : EIO;
  } else if (((now.c_lflag ^ wanted.c_lflag) & (ICANON | ECHO)) != 0) {
    // Lines still gathered and echoed by the terminal: no key would come
    // as the dialogue needs it.
    error = EINVAL;
  }
  if (error != 0) tcsetattr(fd, TCSANOW, &saved);
  return error;
}

}  // namespace

bool TtyModes::TakeKeyboard(int fd) {
  if (tcgetattr(fd, &keyboard_saved_) != 0) return false;
  keyboard_active_ = keyboard_saved_;
  // Ctrl-C, Ctrl-S, Ctrl-Z and the rest included.
  cfmakeraw(&keyboard_active_);
  keyboard_active_.c_cc[VMIN] = 1;
  keyboard_active_.c_cc[VTIME] = 0;
  failure_ = ChangeModes(fd, keyboard_active_, keyboard_saved_);
  if (failure_ != 0) return false;
  keyboard_fd_ = fd;
  return true;
}

bool TtyModes::QuietDisplay(int fd) {
  if (tcgetattr(fd, &quiet_saved_) != 0) return true;
  termios quiet = quiet_saved_;
  quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL);
  failure_ = ChangeModes(fd, quiet, quiet_saved_);
  if (failure_ != 0) return false;
  quiet_fd_ = fd;
  quiet_active_ = quiet;
  return true;
}

bool TtyModes::SetSignalKeys(bool on) {
  if (keyboard_fd_ < 0) return false;
  const bool signals_on = (keyboard_active_.c_lflag & ISIG) != 0;
  // Raw mode has cleared ISIG, so right after TakeKeyboard a call with false changes nothing and
  // returns false, while one with true sets the modes.
  if (on == signals_on) return false;
  if (on) {
    keyboard_active_.c_lflag |= ISIG;
  } else {
    keyboard_active_.c_lflag &= ~static_cast<tcflag_t>(ISIG);
  }
  tcsetattr(keyboard_fd_, TCSANOW, &keyboard_active_);
  return true;
}

void TtyModes::RequestExtendedKeys(int display_fd, bool keypad_transmit) {
  extended_keys_ = true;
  keypad_transmit_ = keypad_transmit;
  WriteAll(display_fd,
           keypad_transmit ? kExtendedKeysAndKeypadOn : kExtendedKeysOn);
}

void TtyModes::Restore() {
  // Only the termios modes go back here; sending the bytes of ExtendedKeysUndo is left to the
  // caller.
  if (keyboard_fd_ >= 0) tcsetattr(keyboard_fd_, TCSANOW, &keyboard_saved_);
  if (quiet_fd_ >= 0) tcsetattr(quiet_fd_, TCSANOW, &quiet_saved_);
}

bool TtyModes::found_signal_keys() const {
  return (keyboard_saved_.c_lflag & ISIG) != 0;
}

std::uint8_t TtyModes::erase_byte() const {
  return keyboard_fd_ >= 0 && keyboard_saved_.c_cc[VERASE] != 0
             ? keyboard_saved_.c_cc[VERASE]
             : 0x7F;
}

bool SameTerminal(int a, int b) {
  if (a < 0 || b < 0) return false;
  struct stat first;
  struct stat second;
  if (fstat(a, &first) != 0 || fstat(b, &second) != 0) return false;
  // st_rdev identifies a device only for device files, so two regular files must not be compared
  // by it.
  return S_ISCHR(first.st_mode) && S_ISCHR(second.st_mode) &&
         first.st_rdev == second.st_rdev;
}

bool TerminalSize(int fd, int& columns, int& rows) {
  winsize size = {};
  // A size of zero counts as unknown, and the caller's values then stay untouched.
  if (fd < 0 || ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 ||
      size.ws_row == 0) {
    return false;
  }
  columns = size.ws_col;
  rows = size.ws_row;
  return true;
}

bool LineFeedIsBare(int fd) {
  termios modes;
  if (fd < 0 || tcgetattr(fd, &modes) != 0) return false;
  // ONLCR has no effect without OPOST, so either one being off is enough.
  return (modes.c_oflag & OPOST) == 0 || (modes.c_oflag & ONLCR) == 0;
}

}  // namespace kalendrix
