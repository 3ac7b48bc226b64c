// Direct console output, as the console driver of the PC did it: with
// standard output on the console a byte is placed at the console's cursor
// in the colours already in the cell (a line end at the last row moves the
// whole screen up, the bell byte sounds the bell); with standard output
// redirected the byte is written there.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/platform.hpp"

namespace kalendrix {

class DirectConsoleOutput {
 public:
  // Writes on `video`, or to `output` when `host` says standard output is
  // not the console.
  DirectConsoleOutput(Video& video, BlockWriter& output, const Host& host)
      : video_(video), output_(output), host_(host) {}

  void Write(std::uint8_t byte);
  void Write(std::string_view bytes);

 private:
  void LineFeed(int& row);

  Video& video_;
  BlockWriter& output_;
  const Host& host_;
};

}  // namespace kalendrix
