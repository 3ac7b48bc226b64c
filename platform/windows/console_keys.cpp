#include "platform/windows/console_keys.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include "platform/kit/pc_keys.hpp"
#include "platform/windows/key_records.hpp"

namespace kalendrix {
namespace {

// How long a wait for keys lasts before the console is looked at.
constexpr DWORD kLookMs = 200;

}  // namespace

ConsoleKeys::ConsoleKeys(std::function<void()> update,
                         std::function<void()> resized,
                         std::function<void()> look)
    : update_(std::move(update)),
      resized_(std::move(resized)),
      look_(std::move(look)),
      break_event_(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}

ConsoleKeys::~ConsoleKeys() {
  if (break_event_ != nullptr) CloseHandle(break_event_);
}

void ConsoleKeys::Open(HANDLE input) { input_ = input; }

void ConsoleKeys::PostBreak(bool ctrl_break) {
  {
    std::lock_guard<std::mutex> hold(breaks_lock_);
    // The PC queues Ctrl-Break as a keystroke with both codes 0, Ctrl-C as
    // the C key's scan code with character 3.
    breaks_.push_back(ctrl_break ? Keystroke{} : Keystroke{0x03, 0x2E});
  }
  if (break_event_ != nullptr) SetEvent(break_event_);
}

void ConsoleKeys::TakeBreaks() {
  std::lock_guard<std::mutex> hold(breaks_lock_);
  keys_.insert(keys_.end(), breaks_.begin(), breaks_.end());
  breaks_.clear();
}

bool ConsoleKeys::WaitForInput(DWORD ms) {
  const HANDLE handles[2] = {input_, break_event_};
  for (;;) {
    const DWORD slice = std::min(ms, kLookMs);
    const DWORD woke = WaitForMultipleObjects(2, handles, FALSE, slice);
    if (woke == WAIT_FAILED) return false;
    // Looked at a few times a second, however the waits fall.
    const ULONGLONG now = GetTickCount64();
    if (now - last_look_ >= kLookMs) {
      last_look_ = now;
      look_();
    }
    if (woke != WAIT_TIMEOUT) return true;
    if (ms != INFINITE) {
      ms -= slice;
      if (ms == 0) return true;
    }
  }
}

void ConsoleKeys::ReadRecords() {
  TakeBreaks();
  if (input_ == nullptr) return;
  for (;;) {
    DWORD count = 0;
    if (!GetNumberOfConsoleInputEvents(input_, &count)) {
      throw ProcessEnd{0, true};
    }
    // ReadConsoleInputW blocks on an empty buffer, so the loop must stop at 0.
    if (count == 0) return;
    std::array<INPUT_RECORD, 64> records;
    DWORD read = 0;
    if (!ReadConsoleInputW(input_, records.data(),
                           static_cast<DWORD>(records.size()), &read)) {
      throw ProcessEnd{0, true};
    }
    for (DWORD i = 0; i < read; ++i) {
      if (records[i].EventType == WINDOW_BUFFER_SIZE_EVENT) {
        resized_();
        continue;
      }
      if (records[i].EventType != KEY_EVENT) continue;
      const KEY_EVENT_RECORD& record = records[i].Event.KeyEvent;
      if (IsBreakRecord(record)) {
        keys_.push_back(Keystroke{});
        continue;
      }
      const std::optional<KeyEvent> event = KeyEventOfRecord(record);
      if (!event) continue;
      const std::optional<Keystroke> key = PcKeystroke(*event);
      if (!key) continue;
      // One record can stand for several presses: a repeat count of 3 queues three keystrokes, a
      // count of 0 still one, and a release that maps to a keystroke counts once.
      const int repeat =
          record.bKeyDown ? std::max<int>(record.wRepeatCount, 1) : 1;
      for (int n = 0; n < repeat; ++n) keys_.push_back(*key);
    }
  }
}

bool ConsoleKeys::KeyWaiting() {
  ReadRecords();
  if (!keys_.empty()) {
    idle_polls_ = 0;
    return true;
  }
  // A single look (the line editor gathering typed keys) changes nothing;
  // asking again and again is waiting, so the screen is brought up to date
  // and each look may wait a little.
  if (idle_polls_ < 2) ++idle_polls_;
  if (idle_polls_ > 1 && input_ != nullptr) {
    update_();
    WaitForInput(static_cast<DWORD>(kIdlePollMs));
    ReadRecords();
  }
  return !keys_.empty();
}

void ConsoleKeys::WaitForKey() {
  idle_polls_ = 0;
  update_();
  if (input_ == nullptr) throw ProcessEnd{0, true};
  for (;;) {
    ReadRecords();
    if (!keys_.empty()) return;
    if (!WaitForInput(INFINITE)) throw ProcessEnd{0, true};
  }
}

Keystroke ConsoleKeys::ReadKey() {
  WaitForKey();
  const Keystroke key = keys_.front();
  keys_.pop_front();
  return key;
}

void ConsoleKeys::DiscardTypeAhead() {
  {
    std::lock_guard<std::mutex> hold(breaks_lock_);
    breaks_.clear();
  }
  keys_.clear();
  if (input_ != nullptr) FlushConsoleInputBuffer(input_);
}

void ConsoleKeys::Pause() {
  update_();
  Sleep(kPauseMs);
}

}  // namespace kalendrix
