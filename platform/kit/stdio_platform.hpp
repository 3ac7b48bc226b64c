// A display platform whose redirected standard streams go through the
// system in large blocks: it holds the block reader and writer of standard
// input and output and is their source and sink, the glue between them and
// the back-end's reads and writes, the same for every back-end that runs as
// a process. The back-end reads a block of input and hands written bytes
// on (to a file or pipe, or to the console's screen); the output block, a
// closed output and the end of the run that it means are kept here.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/kit/display_platform.hpp"

namespace kalendrix {

class StdioPlatform : public DisplayPlatform,
                      private InputBlockSource,
                      private OutputBlockSink {
 public:
  BlockReader& input() final { return input_; }
  BlockWriter& output() final { return output_; }
  bool StdinIsConsole() const final { return stdin_is_console_; }
  bool StdoutIsConsole() const final { return stdout_is_console_; }
  std::vector<std::string> Environment() const final { return environment_; }
  bool BreakChecking() const final { return break_checking_; }

 protected:
  StdioPlatform();

  // What the back-end finds at start: whether each stream is the console,
  // the process's environment, and whether break checking is on (which a
  // signal thread may read).
  bool stdin_is_console_ = false;
  bool stdout_is_console_ = false;
  std::vector<std::string> environment_;
  std::atomic<bool> break_checking_{false};

  // --- The back-end's side.
  // The next block of standard input, in the back-end's storage; empty at
  // the input's end, and after a read error, which the back-end reports
  // first with StdinFailed. The back-end brings the display up to date
  // before a read that would wait.
  virtual std::span<const std::uint8_t> ReadStdinBlock() = 0;
  // Hands bytes of standard output on; false when they cannot go. A reader
  // that has left (a closed pipe) is a quiet end of the run, as at the end
  // of its input; any other failure the back-end reports first with
  // StdoutFailed, and the run ends with kStreamFaultStatus.
  virtual bool DeliverStdout(std::string_view bytes) = 0;
  // The text of the back-end's error number `error`; the C library's
  // (errno values) unless the back-end has numbers of its own.
  virtual std::string ErrorText(int error) const;

  // A read of standard input or a write of standard output failed with
  // `error`; or the console itself failed, as `text` says. Only the first
  // failure is kept.
  void StdinFailed(int error);
  void StdoutFailed(int error);
  void ConsoleFailed(std::string text);

  // Hands on what has been gathered. With `may_end`, an output that nobody
  // reads any more ends the run, as at the end of its input.
  void FlushStdout(bool may_end);
  // Nobody reads standard output any more: nothing more is gathered.
  void StdoutBroken();
  bool stdout_broken() const { return stdout_broken_; }

 public:
  std::string StreamFault() const final { return stream_fault_; }

 private:
  std::span<const std::uint8_t> NextInputBlock() final {
    return ReadStdinBlock();
  }
  void OutputBlockFull(BlockWriter& writer, std::string_view bytes) final;

  // The end of the run once standard output cannot take more.
  [[noreturn]] void EndAtBrokenStdout() const;

  std::string stream_fault_;
  std::unique_ptr<char[]> stdout_block_;
  BlockReader input_{*this};
  BlockWriter output_;
  bool stdout_broken_ = false;
};

}  // namespace kalendrix
