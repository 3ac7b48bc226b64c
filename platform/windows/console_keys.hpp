// Keys from the console's input buffer: key records read with
// ReadConsoleInputW, turned into key events and through the shared PC key
// map into keystrokes, kept in order until the program takes them; the
// break key, which the console reports as a signal rather than as input,
// joins them as the empty keystroke. The display is brought up to date
// before every wait, and whenever the console's size changed.
#pragma once

#include <windows.h>

#include <atomic>
#include <deque>
#include <functional>

#include "platform/platform.hpp"

namespace kalendrix {

class ConsoleKeys {
 public:
  // `update` brings the display up to date; `resized` is called when the
  // console reports that its size changed.
  ConsoleKeys(std::function<void()> update, std::function<void()> resized);
  ~ConsoleKeys();
  ConsoleKeys(const ConsoleKeys&) = delete;
  ConsoleKeys& operator=(const ConsoleKeys&) = delete;

  // Reads keys from the console input `input`. Without it there are none.
  void Open(HANDLE input);
  bool open() const { return input_ != nullptr; }

  // Each of these ends the run (ProcessEnd) when the console has gone.
  bool KeyWaiting();
  // Without a keyboard, ends the run.
  void WaitForKey();
  Keystroke ReadKey();
  void DiscardTypeAhead();
  // The key wait's short pause after a failure; keys are not read.
  void Pause();

  // Ctrl-Break was pressed; called from the console's signal thread.
  void PostBreak();

 private:
  // Takes every record the console holds now, without waiting.
  void ReadRecords();
  void TakeBreaks();

  std::function<void()> update_;
  std::function<void()> resized_;
  HANDLE input_ = nullptr;
  HANDLE break_event_ = nullptr;
  std::atomic<int> breaks_{0};
  std::deque<Keystroke> keys_;
  int idle_polls_ = 0;
};

}  // namespace kalendrix
