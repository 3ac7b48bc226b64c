// The platform of a web page: display memory of 80 x 25 cells in the
// module's memory, which the page reads and draws after each update; the
// keyboard as a queue that the page fills from its key events; the key wait
// and the pause as real waits, during which the page runs (the module is
// built with Asyncify, so the program's blocking loop suspends there).
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/kit/display_platform.hpp"
#include "platform/kit/key_event.hpp"
#include "platform/platform.hpp"

namespace kalendrix {

// What the page reads after an update: where the cells lie (character then
// attribute, row by row) and which rows changed since the last update, one
// byte per row.
struct PageScreen {
  const Cell* cells = nullptr;
  const std::uint8_t* changed_rows = nullptr;
  int width = 0;
  int height = 0;
};

class WebPlatform : public DisplayPlatform,
                    private InputBlockSource,
                    private OutputBlockSink {
 public:
  static constexpr int kWidth = 80;
  static constexpr int kHeight = 25;

  WebPlatform();

  // --- From the page. A key event becomes a keystroke on the queue, and a
  // waiting program is woken; false when the PC keyboard has no such key.
  bool TakeKeyEvent(const KeyEvent& event);
  PageScreen screen() const;

  // --- Platform.
  BlockReader& input() override { return input_; }
  BlockWriter& output() override { return output_; }
  void Bell() override;
  bool KeyWaiting() override { return !keys_.empty(); }
  Keystroke ReadKey() override;
  void WaitForKey() override;
  void DiscardTypeAhead() override { keys_.clear(); }
  // The page is the console: its screen and its keyboard.
  bool StdinIsConsole() const override { return true; }
  bool StdoutIsConsole() const override { return true; }
  std::vector<std::string> Environment() const override { return {}; }
  bool BreakChecking() const override { return break_checking_; }
  void SetBreakChecking(bool on) override { break_checking_ = on; }
  void Pause() override;
  void Update() override;

 private:
  // A page has no standard input of its own.
  std::span<const std::uint8_t> NextInputBlock() override { return {}; }
  // Bytes for standard output (none while it is the console) go to the
  // page's log; there is no block, so each write comes here.
  void OutputBlockFull(BlockWriter&, std::string_view bytes) override {
    stdout_.append(bytes);
  }

  std::vector<std::uint8_t> changed_rows_;
  std::deque<Keystroke> keys_;
  std::string stdout_;
  BlockReader input_{*this};
  BlockWriter output_{*this, {}};
  bool break_checking_ = false;
};

}  // namespace kalendrix
