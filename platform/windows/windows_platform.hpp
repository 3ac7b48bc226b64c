// The platform in a Windows console, composed of the back-end's parts:
// display memory mirrored onto a console screen buffer of the program's own
// (after a wait for a console large enough, and with the waiting line in
// its place while the window is made too small during the run), the
// keyboard read
// as console key records and turned into PC keystrokes, standard input and
// output through their handles in large blocks, and the console always
// given back as it was found, on every end of the run and on the signals
// that end the process.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/kit/stdio_platform.hpp"
#include "platform/platform.hpp"
#include "platform/windows/console_ctrl.hpp"
#include "platform/windows/console_keys.hpp"
#include "platform/windows/console_screen.hpp"
#include "platform/windows/stdio_handles.hpp"

namespace kalendrix {

class WindowsPlatform : public StdioPlatform, private ConsoleCtrlTarget {
 public:
  // Takes over the console of the process's standard handles. The display
  // is the console screen buffer of standard output, else the console's
  // active one when standard input is the console, else none; the keyboard
  // is the console input when standard input is it.
  // A console window smaller than `needed` is waited for until it has grown;
  // if the user leaves instead, left() is true and the run must not begin.
  explicit WindowsPlatform(ScreenRoom needed = {});
  ~WindowsPlatform() override;
  WindowsPlatform(const WindowsPlatform&) = delete;
  WindowsPlatform& operator=(const WindowsPlatform&) = delete;

  // Gives the console back: the last update, then the user's screen buffer
  // as it was found (made active again, or its cells, size, window,
  // attributes, cursor and modes written back), and the input mode. Only
  // the first call acts.
  void Restore();
  // The console was too small for the dialogue and the user left instead
  // of enlarging it.
  bool left() const { return left_; }

  bool has_display() const { return screen_.active(); }
  bool has_keyboard() const { return keys_.open(); }

  // --- Platform.
  void Bell() override { screen_.Bell(); }
  bool KeyWaiting() override { return keys_.KeyWaiting(); }
  Keystroke ReadKey() override { return keys_.ReadKey(); }
  void WaitForKey() override { keys_.WaitForKey(); }
  void DiscardTypeAhead() override { keys_.DiscardTypeAhead(); }
  void SetBreakChecking(bool on) override;
  void Pause() override { keys_.Pause(); }
  void Update() override { Draw(false, true); }

 protected:
  std::span<const std::uint8_t> ReadStdinBlock() override;
  bool DeliverStdout(std::string_view bytes) override;
  // The system's text of a Windows error code.
  std::string ErrorText(int error) const override;

 private:
  // --- ConsoleCtrlTarget, called on the console's signal thread.
  bool TakesBreakKeys() const override;
  void BreakKeyPressed(bool ctrl_break) override;
  void ProcessEnding() override { Restore(); }

  // The input mode with the keys read one by one, unechoed, and Ctrl-C as
  // a key unless break checking is on; window sizes reported.
  void SetInputMode();
  // The console's size changed: the screen is fitted and drawn again, or
  // the waiting line shown while the window is too small for the dialogue.
  void Resized();
  // A look at the window's size, for consoles that do not report every
  // change: acts as Resized when it changed.
  void LookAtWindow();
  // Draws what changed; `final` asks for the cursor as it is given back.
  // With `may_end`, a closed standard output ends the run.
  void Draw(bool final, bool may_end);

  // Drawing and giving back may come from the signal thread too.
  std::recursive_mutex lock_;
  HANDLE stdin_ = nullptr;
  HANDLE stdout_ = nullptr;
  // The console screen buffer opened for the display, when standard output
  // is not it.
  HANDLE display_owned_ = nullptr;
  DWORD saved_input_mode_ = 0;
  ConsoleScreen screen_;
  ConsoleKeys keys_;
  StdioHandles stdio_;
  bool ctrl_installed_ = false;
  bool left_ = false;
  // Set by the break keys that come as signals during the wait for room.
  HANDLE room_leave_ = nullptr;
  std::atomic<bool> waiting_for_room_{false};
  // The room the dialogue needs; the window's size when last seen during
  // the run, and whether it is too small for the dialogue, which then gives
  // way to the waiting line.
  ScreenRoom needed_;
  COORD window_seen_{};
  bool cramped_ = false;
  std::atomic<bool> restored_{false};
};

}  // namespace kalendrix
