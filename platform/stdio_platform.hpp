// A display platform whose redirected standard streams go through the
// system in large blocks: the glue between the stream blocks of Platform
// and the back-end's reads and writes, the same for every back-end that runs
// as a process. The back-end reads a block of input and hands written bytes
// on (to a file or pipe, or to the console's screen); the output block, a
// closed output and the end of the run that it means are kept here.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/display_platform.hpp"

namespace kalendrix {

class StdioPlatform : public DisplayPlatform {
 protected:
  StdioPlatform();

  // --- The back-end's side.
  // The next block of standard input, in the back-end's storage; empty at
  // the input's end. The back-end brings the display up to date before a
  // read that would wait.
  virtual std::span<const std::uint8_t> ReadStdinBlock() = 0;
  // Hands bytes of standard output on; false when nobody takes them any
  // more.
  virtual bool DeliverStdout(std::string_view bytes) = 0;

  // Hands on what has been gathered. With `may_end`, an output that nobody
  // reads any more ends the run, as at the end of its input.
  void FlushStdout(bool may_end);
  // Nobody reads standard output any more: nothing more is gathered.
  void StdoutBroken();
  bool stdout_broken() const { return stdout_broken_; }

  std::optional<std::uint8_t> NextStdinBlock() final;
  void StdoutBlockFull(std::string_view bytes) final;

 private:
  std::vector<char> stdout_block_;
  bool stdout_broken_ = false;
};

}  // namespace kalendrix
