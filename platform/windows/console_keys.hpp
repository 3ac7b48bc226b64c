// Keys from the console's input buffer: key records read with
// ReadConsoleInputW, turned into key events and through the shared PC key
// map into keystrokes, kept in order until the program takes them; the
// break key, which the console reports as a signal rather than as input,
// joins them as the empty keystroke. The display is brought up to date
// before every wait, and whenever the console's size changed.
#pragma once

#include <windows.h>

#include <deque>
#include <functional>
#include <mutex>
#include <vector>

#include "platform/platform.hpp"

namespace kalendrix {

class ConsoleKeys {
 public:
  // `update` brings the display up to date; `resized` is called when the
  // console reports that its size changed, and `look` whenever a wait for
  // keys has lasted a while (for a console that does not report it).
  ConsoleKeys(std::function<void()> update, std::function<void()> resized,
              std::function<void()> look);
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

  // Ctrl-Break, or Ctrl-C, came as the console's signal; called from the
  // console's signal thread.
  void PostBreak(bool ctrl_break);

 private:
  // Takes every record the console holds now, without waiting.
  void ReadRecords();
  void TakeBreaks();
  // Waits for a record or a break key for at most `ms`, looking at the
  // console at least every few hundred milliseconds; false when the wait
  // failed.
  bool WaitForInput(DWORD ms);

  std::function<void()> update_;
  std::function<void()> resized_;
  std::function<void()> look_;
  HANDLE input_ = nullptr;
  HANDLE break_event_ = nullptr;
  // The break keys posted by the signal thread, in order.
  std::mutex breaks_lock_;
  std::vector<Keystroke> breaks_;
  ULONGLONG last_look_ = 0;
  std::deque<Keystroke> keys_;
  int idle_polls_ = 0;
};

}  // namespace kalendrix
