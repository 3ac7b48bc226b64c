// Redirected standard input and output through their Windows handles, in
// binary: input read a block at a time, with the display brought up to date
// before a read that would wait; output written whole, and a closed output
// remembered.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace kalendrix {

class StdioHandles {
 public:
  // `update` brings the display up to date.
  StdioHandles(HANDLE input, HANDLE output, std::function<void()> update);
  StdioHandles(const StdioHandles&) = delete;
  StdioHandles& operator=(const StdioHandles&) = delete;

  // The next block of input; empty at its end or after a read error, and
  // for ever after.
  std::span<const std::uint8_t> ReadInputBlock();
  // The system error code of the read that failed; 0 when none did.
  DWORD input_error() const { return input_error_; }

  // Writes `bytes` to standard output; false when it is closed or fails,
  // now or before. Nothing is written after that.
  bool WriteOutput(std::string_view bytes);
  bool output_broken() const { return output_broken_; }
  // The system error code of the write that failed (ERROR_NO_DATA,
  // ERROR_BROKEN_PIPE or ERROR_PIPE_NOT_CONNECTED: the reader has left); 0
  // when none did.
  DWORD output_error() const { return output_error_; }

 private:
  // A read now could wait: a pipe with nothing in it, or a device. A file
  // never waits.
  bool ReadMayWait() const;

  HANDLE input_;
  HANDLE output_;
  std::function<void()> update_;
  std::unique_ptr<std::uint8_t[]> input_block_;
  bool input_ended_ = false;
  bool output_broken_ = false;
  DWORD input_error_ = 0;
  DWORD output_error_ = 0;
};

}  // namespace kalendrix
