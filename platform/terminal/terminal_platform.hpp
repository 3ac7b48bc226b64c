// The platform on a Unix terminal: display memory mirrored onto the terminal
// with escape sequences, the keyboard read in raw mode and decoded into PC
// keystrokes, standard input and output in large blocks, and the terminal
// always given back as it was found, on every end of the run and on the
// signals that end the process.
#pragma once

#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.hpp"
#include "platform/terminal/key_decoder.hpp"
#include "platform/terminal/screen_renderer.hpp"

namespace kalendrix {

class TerminalPlatform : public Platform {
 public:
  // Takes over the terminal(s) of `input_fd` (the keyboard, when it is a
  // terminal) and `output_fd`. The display is the terminal of `output_fd`,
  // else that of `input_fd`, else none; `environment` is the process's.
  explicit TerminalPlatform(int input_fd = STDIN_FILENO,
                            int output_fd = STDOUT_FILENO,
                            char** environment = environ);
  ~TerminalPlatform() override;
  TerminalPlatform(const TerminalPlatform&) = delete;
  TerminalPlatform& operator=(const TerminalPlatform&) = delete;

  // Gives the terminal back: the last update, colours reset, the cursor shown
  // in the terminal's own shape at the position the program set, the
  // keyboard modes and the saved terminal settings. The screen keeps what
  // was drawn. Only the first call acts.
  void Restore();

  bool has_display() const { return display_fd_ >= 0; }
  bool has_keyboard() const { return keyboard_fd_ >= 0; }

  // --- Platform.
  int Width() const override { return width_; }
  int Height() const override { return height_; }
  Cell GetCell(int row, int column) const override;
  void PutCell(int row, int column, Cell cell) override;
  void ScrollUp(int top, int left, int bottom, int right, int lines,
                std::uint8_t attribute) override;
  void SetCursorPosition(int row, int column) override;
  int CursorRow() const override { return cursor_row_; }
  int CursorColumn() const override { return cursor_column_; }
  void SetCursorShape(std::uint16_t shape) override;
  std::uint16_t CursorShape() const override { return cursor_shape_; }
  void SetBorder(std::uint8_t colour) override { border_ = colour; }
  void Bell() override;
  bool KeyWaiting() override;
  Keystroke ReadKey() override;
  void WaitForKey() override;
  void DiscardTypeAhead() override;
  PlatformVersion Version() const override { return {6, 22}; }
  bool StdinIsConsole() const override { return stdin_is_tty_; }
  bool StdoutIsConsole() const override { return stdout_is_tty_; }
  std::vector<std::string> Environment() const override { return environment_; }
  bool BreakChecking() const override { return break_checking_; }
  void SetBreakChecking(bool on) override;
  MemoryReport Memory() const override { return {}; }
  void Pause() override;
  void Update() override;

 protected:
  std::optional<std::uint8_t> NextStdinBlock() override;
  void StdoutBlockFull(std::string_view bytes) override;

 private:
  enum class Wake { kInput, kTimeout, kEvent };

  std::size_t Index(int row, int column) const {
    return static_cast<std::size_t>(row) * static_cast<std::size_t>(width_) +
           static_cast<std::size_t>(column);
  }
  void SetUpTerminals(int input_fd, int output_fd);
  RendererOptions ChooseRendererOptions() const;
  std::string_view EnvironmentValue(std::string_view name) const;
  // Draws what changed; `final` asks for the cursor as it is given back.
  void Draw(bool final, bool may_end);
  // A resize or a return from a stop: the terminal is cleared and display
  // memory drawn again, cut to the terminal's size now.
  void HandleEvents();
  // Waits until `fd` is readable, a signal event comes, or `timeout_ms`
  // (-1 for ever) passes.
  Wake WaitReadable(int fd, int timeout_ms);
  // Reads what the keyboard has now into the decoder; false when nothing
  // was there. Ends the run when the terminal is gone.
  bool ReadKeyboard();
  // The decoder holds the start of a key whose end did not come in time.
  void TimeOutHeldKey();
  int HeldKeyWaitMs() const;
  void FlushStdout(bool may_end);
  // Nobody reads standard output any more: every later write ends the run.
  void StdoutBroken();
  // Writes all of `bytes`; false when the file descriptor fails for good.
  static bool WriteAll(int fd, std::string_view bytes);
  void InstallSignalHandlers();
  void RemoveSignalHandlers();

  std::vector<std::string> environment_;
  bool stdin_is_tty_ = false;
  bool stdout_is_tty_ = false;
  int input_fd_;
  int output_fd_;

  // The terminal written to, and whether this object opened it.
  int display_fd_ = -1;
  bool display_fd_owned_ = false;
  // The terminal read from, in raw mode; -1 without a keyboard.
  int keyboard_fd_ = -1;
  termios keyboard_saved_{};
  termios keyboard_active_{};
  // A display terminal that is not the keyboard, with its echo switched off.
  int quiet_fd_ = -1;
  termios quiet_saved_{};
  termios quiet_active_{};
  bool extended_keys_sent_ = false;
  bool break_checking_ = false;

  int width_ = 80;
  int height_ = 25;
  std::vector<Cell> cells_;
  std::vector<std::uint8_t> written_;
  bool any_written_ = false;
  int cursor_row_ = 0;
  int cursor_column_ = 0;
  bool cursor_placed_ = false;
  std::uint16_t cursor_shape_ = kCursorUnderline;
  bool cursor_shape_set_ = false;
  std::uint8_t border_ = 0;

  ScreenRenderer renderer_;
  // Bytes for the display's next write (the bell, a clear after a resize).
  std::string pending_;
  std::string frame_;

  KeyDecoder decoder_;
  std::chrono::steady_clock::time_point last_input_{};
  int idle_polls_ = 0;

  std::vector<std::uint8_t> stdin_block_;
  bool stdin_ended_ = false;
  std::vector<char> stdout_block_;
  bool stdout_broken_ = false;

  struct sigaction previous_pipe_ = {};
  bool handlers_installed_ = false;
  bool restored_ = false;
};

}  // namespace kalendrix
