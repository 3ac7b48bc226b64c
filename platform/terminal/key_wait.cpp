#include "platform/terminal/key_wait.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "platform/terminal/fd_io.hpp"

namespace kalendrix {
namespace {

// How long the start of a key sequence is held for its end.
constexpr int kHeldKeyMs = 30;

}  // namespace

KeyWait::KeyWait(std::function<void()> update,
                 std::function<void(int error)> lost,
                 std::function<Clock::time_point()> now)
    : update_(std::move(update)),
      lost_(std::move(lost)),
      now_(std::move(now)) {}

void KeyWait::Open(int keyboard_fd, std::uint8_t erase_byte,
                   TerminalCharset charset) {
  keyboard_fd_ = keyboard_fd;
  decoder_ = KeyDecoder(erase_byte, charset);
}

bool KeyWait::ReadKeyboard() {
  char buffer[4096];
  const ssize_t n = read(keyboard_fd_, buffer, sizeof buffer);
  if (n > 0) {
    decoder_.Feed(std::string_view(buffer, static_cast<std::size_t>(n)));
    last_input_ = now_();
    return true;
  }
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return false;
  // End of file (a hangup: a raw terminal has no other) or an error such as
  // EIO: the terminal has gone away.
  lost_(n == 0 ? 0 : errno);
  throw ProcessEnd{0, true};
}

int KeyWait::MsSinceLastInput() const {
  return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                              now_() - last_input_)
                              .count());
}

int KeyWait::HeldKeyWaitMs() const {
  if (!decoder_.Incomplete()) return -1;
  return std::max(0, kHeldKeyMs - MsSinceLastInput());
}

void KeyWait::TimeOutHeldKey() {
  if (decoder_.Incomplete() && MsSinceLastInput() >= kHeldKeyMs) {
    decoder_.Timeout();
  }
}

bool KeyWait::KeyWaiting() {
  if (decoder_.HasKey()) return true;
  if (keyboard_fd_ < 0) return false;
  if (WaitReadable(keyboard_fd_, wake_fd_, 0) == Wake::kInput) ReadKeyboard();
  TimeOutHeldKey();
  if (decoder_.HasKey()) {
    idle_polls_ = 0;
    return true;
  }
  // Nothing yet. A single look (the line editor gathering typed keys)
  // changes nothing on the terminal; asking again and again is waiting, so
  // the screen is brought up to date and each look may wait a little.
  if (idle_polls_ < 2) ++idle_polls_;
  if (idle_polls_ > 1) {
    update_();
    int wait = kIdlePollMs;
    const int held = HeldKeyWaitMs();
    if (held >= 0) wait = std::min(wait, held);
    if (WaitReadable(keyboard_fd_, wake_fd_, wait) == Wake::kInput) {
      ReadKeyboard();
    }
    TimeOutHeldKey();
  }
  return decoder_.HasKey();
}

void KeyWait::WaitForKey() {
  idle_polls_ = 0;
  update_();
  if (keyboard_fd_ < 0) throw ProcessEnd{0, true};
  while (!decoder_.HasKey()) {
    const int held = HeldKeyWaitMs();
    switch (WaitReadable(keyboard_fd_, wake_fd_, held)) {
      case Wake::kInput:
        ReadKeyboard();
        break;
      case Wake::kTimeout:
        // The hold is over only by the clock: a wait that ended early
        // waits again for the rest.
        TimeOutHeldKey();
        break;
      case Wake::kEvent:
        update_();
        break;
    }
  }
}

Keystroke KeyWait::ReadKey() {
  WaitForKey();
  return decoder_.TakeKey();
}

void KeyWait::DiscardTypeAhead() {
  if (keyboard_fd_ >= 0) {
    // Decoded, so that the terminal's answers among the keys are seen.
    char buffer[4096];
    while (WaitReadable(keyboard_fd_, wake_fd_, 0) == Wake::kInput) {
      const ssize_t n = read(keyboard_fd_, buffer, sizeof buffer);
      if (n <= 0) break;
      decoder_.Feed(std::string_view(buffer, static_cast<std::size_t>(n)));
    }
  }
  decoder_.Clear();
}

void KeyWait::Pause() {
  update_();
  const Clock::time_point end =
      Clock::now() + std::chrono::milliseconds(kPauseMs);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          end - Clock::now())
                          .count();
    if (left <= 0) break;
    if (WaitReadable(-1, wake_fd_, static_cast<int>(left)) == Wake::kEvent) {
      update_();
    }
  }
}

}  // namespace kalendrix
