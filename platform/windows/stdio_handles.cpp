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
  // Taken when first needed, and not filled: a read writes it first.
  if (!input_block_) input_block_.reset(new std::uint8_t[kInputBlock]);
  // The read would wait: show everything first.
  if (ReadMayWait()) update_();
  DWORD n = 0;
  const bool read = ReadFile(input_, input_block_.get(),
                             static_cast<DWORD>(kInputBlock), &n, nullptr) != 0;
  if (read && n > 0) {
    return std::span<const std::uint8_t>(input_block_.get(), n);
  }
  // The end of a file, a closed pipe (ERROR_BROKEN_PIPE) or a device that
  // has nothing more: the input has ended, as a read of 0 bytes says on
  // POSIX systems. Any other failure is a read error, and ends it too.
  if (!read) {
    const DWORD error = GetLastError();
    if (error != ERROR_BROKEN_PIPE && error != ERROR_HANDLE_EOF) {
      input_error_ = error;
    }
  }
  input_ended_ = true;
  return {};
}

bool StdioHandles::WriteOutput(std::string_view bytes) {
  if (output_broken_) return false;
  if (!Usable(output_)) {
    output_broken_ = true;
    output_error_ = ERROR_INVALID_HANDLE;
    return false;
  }
  while (!bytes.empty()) {
    DWORD written = 0;
    if (!WriteFile(output_, bytes.data(), static_cast<DWORD>(bytes.size()),
                   &written, nullptr)) {
      output_broken_ = true;
      output_error_ = GetLastError();
      return false;
    }
    if (written == 0) {
      output_broken_ = true;
      output_error_ = ERROR_WRITE_FAULT;
      return false;
    }
    bytes.remove_prefix(written);
  }
  return true;
}

}  // namespace kalendrix
