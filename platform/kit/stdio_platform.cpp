#include "platform/kit/stdio_platform.hpp"

#include <cstddef>
#include <cstring>
#include <utility>

namespace kalendrix {
namespace {

constexpr std::size_t kStdoutBlock = 64 * 1024;

}  // namespace

// The output block is not filled: the writer writes each byte before it
// hands the block on.
StdioPlatform::StdioPlatform()
    : stdout_block_(new char[kStdoutBlock]),
      output_(*this, std::span<char>(stdout_block_.get(), kStdoutBlock)) {}

void StdioPlatform::OutputBlockFull(BlockWriter& writer,
                                    std::string_view bytes) {
  if (stdout_broken_) EndAtBrokenStdout();
  FlushStdout(true);
  if (bytes.size() > kStdoutBlock) {
    if (!DeliverStdout(bytes)) {
      StdoutBroken();
      EndAtBrokenStdout();
    }
    return;
  }
  writer.Write(bytes);
}

void StdioPlatform::FlushStdout(bool may_end) {
  const std::string_view gathered = output_.Gathered();
  if (!gathered.empty()) {
    if (!DeliverStdout(gathered)) StdoutBroken();
    output_.ClearGathered();
  }
  if (stdout_broken_ && may_end) EndAtBrokenStdout();
}

void StdioPlatform::EndAtBrokenStdout() const {
  // Nobody reads the output any more: the run ends as at the end of its
  // input. A failed write ends it with the failure's status.
  throw ProcessEnd{stream_fault_.empty() ? 0 : kStreamFaultStatus, true};
}

std::string StdioPlatform::ErrorText(int error) const {
  return std::strerror(error);
}

void StdioPlatform::StdinFailed(int error) {
  if (stream_fault_.empty()) {
    stream_fault_ = "cannot read standard input: " + ErrorText(error);
  }
}

void StdioPlatform::StdoutFailed(int error) {
  if (stream_fault_.empty()) {
    stream_fault_ = "cannot write standard output: " + ErrorText(error);
  }
}

void StdioPlatform::ConsoleFailed(std::string text) {
  if (stream_fault_.empty()) stream_fault_ = std::move(text);
}

void StdioPlatform::StdoutBroken() {
  stdout_broken_ = true;
  output_.SetBlock({});
}

}  // namespace kalendrix
