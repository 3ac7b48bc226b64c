#include "platform/windows/stdio_handles.hpp"

#include <cstddef>
#include <utility>

namespace kalendrix {
namespace {

constexpr std::size_t kInputBlock = 64 * 1024;

bool Usable(HANDLE handle) {
  return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

}  // namespace

StdioHandles::StdioHandles(HANDLE input, HANDLE output,
                           std::function<void()> update)
    : input_(input), output_(output), update_(std::move(update)) {}

bool StdioHandles::ReadMayWait() const {
  switch (GetFileType(input_)) {
    case FILE_TYPE_DISK:
      return false;
    case FILE_TYPE_PIPE: {
      DWORD available = 0;
      if (!PeekNamedPipe(input_, nullptr, 0, nullptr, &available, nullptr)) {
        return false;  // broken: the read ends the input at once
      }
      return available == 0;
    }
    default:
      return true;
  }
}

std::span<const std::uint8_t> StdioHandles::ReadInputBlock() {
  if (input_ended_) return {};
  if (!Usable(input_)) {
    input_ended_ = true;
    return {};
  }
  if (input_block_.empty()) input_block_.resize(kInputBlock);
  // The read would wait: show everything first.
  if (ReadMayWait()) update_();
  DWORD n = 0;
  if (ReadFile(input_, input_block_.data(),
               static_cast<DWORD>(input_block_.size()), &n, nullptr) &&
      n > 0) {
    return std::span<const std::uint8_t>(input_block_.data(), n);
  }
  // The end of a file, a closed pipe (ERROR_BROKEN_PIPE) or a device that
  // has nothing more: the input has ended, as a read of 0 bytes says on
  // POSIX systems.
  input_ended_ = true;
  return {};
}

bool StdioHandles::WriteOutput(std::string_view bytes) {
  if (output_broken_) return false;
  if (!Usable(output_)) {
    output_broken_ = true;
    return false;
  }
  while (!bytes.empty()) {
    DWORD written = 0;
    if (!WriteFile(output_, bytes.data(), static_cast<DWORD>(bytes.size()),
                   &written, nullptr) ||
        written == 0) {
      output_broken_ = true;
      return false;
    }
    bytes.remove_prefix(written);
  }
  return true;
}

}  // namespace kalendrix
