// The batch edition under node: standard input and output in large blocks
// through node's own file calls, and the streams told apart by what node
// says of them, a console (a terminal) or anything else. Only redirected
// streams are served: a console would need a screen and a keyboard, which
// this edition has not got (the terminal and browser editions have). The
// display memory, which nothing shows, keeps no cells, as with the terminal
// edition's batch runs.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/display_platform.hpp"
#include "platform/platform.hpp"

namespace kalendrix {

class NodePlatform : public DisplayPlatform {
 public:
  NodePlatform();

  // Standard input or output is a console.
  bool has_console() const { return stdin_console_ || stdout_console_; }
  // Writes what is still gathered; false when standard output is closed.
  bool Flush();

  // --- Platform.
  void SetBorder(std::uint8_t) override {}
  void Bell() override {}
  // No keyboard: nothing is ever waiting, and a wait ends the run as the
  // terminal edition's does without one.
  bool KeyWaiting() override { return false; }
  Keystroke ReadKey() override { throw ProcessEnd{0, true}; }
  void WaitForKey() override { throw ProcessEnd{0, true}; }
  void DiscardTypeAhead() override {}
  PlatformVersion Version() const override { return {6, 22}; }
  bool StdinIsConsole() const override { return stdin_console_; }
  bool StdoutIsConsole() const override { return stdout_console_; }
  std::vector<std::string> Environment() const override;
  bool BreakChecking() const override { return break_checking_; }
  void SetBreakChecking(bool on) override { break_checking_ = on; }
  MemoryReport Memory() const override { return {}; }
  void Pause() override {}
  void Update() override;

 protected:
  std::optional<std::uint8_t> NextStdinBlock() override;
  void StdoutBlockFull(std::string_view bytes) override;

 private:
  static constexpr std::size_t kBlockSize = 64 * 1024;
  // Writes all of `bytes`; false, and nothing written ever after, once
  // nobody reads standard output.
  bool Write(std::string_view bytes);

  bool stdin_console_ = false;
  bool stdout_console_ = false;
  bool break_checking_ = false;
  bool input_ended_ = false;
  bool output_broken_ = false;
  std::vector<std::uint8_t> input_block_;
  std::vector<char> output_block_;
};

}  // namespace kalendrix
