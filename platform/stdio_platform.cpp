/*
 * Gathers output in one block of 64 KiB and hands it to the back-end when it fills or is flushed;
 * input comes in by the block too. A failed delivery sets a flag that is not cleared here. Once it
 * is set, the next full block or flush that may end the run throws ProcessEnd.
 */
#include "platform/stdio_platform.hpp"

#include <cstddef>

namespace kalendrix {
namespace {

constexpr std::size_t kStdoutBlock = 64 * 1024;

}  // namespace

StdioPlatform::StdioPlatform() : stdout_block_(kStdoutBlock) {
  SetStdoutBlock(stdout_block_.data(),
                 stdout_block_.data() + stdout_block_.size());
}

std::optional<std::uint8_t> StdioPlatform::NextStdinBlock() {
  const std::span<const std::uint8_t> block = ReadStdinBlock();
  if (block.empty()) return std::nullopt;
  SetStdinBlock(block.data() + 1, block.data() + block.size());
  return block[0];
}

void StdioPlatform::StdoutBlockFull(std::string_view bytes) {
  if (stdout_broken_) throw ProcessEnd{0, true};
  FlushStdout(true);
  // The flush above keeps the bytes in order. Bytes larger than the whole block, say 70000 against
  // 65536, could not be gathered even now, so they are delivered directly.
  if (bytes.size() > stdout_block_.size()) {
    if (!DeliverStdout(bytes)) {
      StdoutBroken();
      throw ProcessEnd{0, true};
    }
    return;
  }
  WriteStdout(bytes);
}

void StdioPlatform::FlushStdout(bool may_end) {
  const std::string_view gathered = StdoutGathered();
  if (!gathered.empty()) {
    if (!DeliverStdout(gathered)) StdoutBroken();
    ClearStdoutGathered();
  }
  // Nobody reads the output any more: the run ends as at the end of its
  // input.
  if (stdout_broken_ && may_end) throw ProcessEnd{0, true};
}

void StdioPlatform::StdoutBroken() {
  stdout_broken_ = true;
  SetStdoutBlock(nullptr, nullptr);
}

}  // namespace kalendrix
