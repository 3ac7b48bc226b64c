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
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/kit/stdio_platform.hpp"
#include "platform/platform.hpp"

namespace kalendrix {

class NodePlatform : public StdioPlatform {
 public:
  NodePlatform();

  // Standard input or output is a console.
  bool has_console() const { return stdin_is_console_ || stdout_is_console_; }
  // Writes what is still gathered.
  void Flush() { FlushStdout(false); }

  // --- Platform.
  void Bell() override {}
  // No keyboard: nothing is ever waiting, and a wait ends the run as the
  // terminal edition's does without one.
  bool KeyWaiting() override { return false; }
  Keystroke ReadKey() override { throw ProcessEnd{0, true}; }
  void WaitForKey() override { throw ProcessEnd{0, true}; }
  void DiscardTypeAhead() override {}
  void SetBreakChecking(bool on) override { break_checking_ = on; }
  void Pause() override {}
  void Update() override { FlushStdout(true); }

 protected:
  std::span<const std::uint8_t> ReadStdinBlock() override;
  // Writes all of `bytes`; false once nobody reads standard output.
  bool DeliverStdout(std::string_view bytes) override;
  // The text of the last failed read or write, as node reported it.
  std::string ErrorText(int error) const override;

 private:
  static constexpr std::size_t kBlockSize = 64 * 1024;

  bool input_ended_ = false;
  std::unique_ptr<std::uint8_t[]> input_block_;
};

}  // namespace kalendrix
