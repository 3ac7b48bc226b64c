// The message catalogue: every text that the run-time frame and the date
// entry show, looked up by a 16-bit code whose high byte is the category.
#pragma once

#include <cstdint>
#include <string_view>

namespace kalendrix {

using MessageCode = std::uint16_t;

namespace message {
// Numbered run-time errors (category 0x10).
inline constexpr MessageCode kIllegalFunctionCall = 0x1005;
inline constexpr MessageCode kOverflow = 0x1006;
inline constexpr MessageCode kOutOfMemory = 0x1007;
inline constexpr MessageCode kTypeMismatch = 0x100D;
inline constexpr MessageCode kInputPastEndOfFile = 0x103E;
// Pieces of the report and notices (category 0x80).
inline constexpr MessageCode kRedoFromStart = 0x8000;
inline constexpr MessageCode kHitAnyKey = 0x8007;
inline constexpr MessageCode kIn = 0x8008;
inline constexpr MessageCode kModule = 0x800B;
inline constexpr MessageCode kAtAddress = 0x800C;
inline constexpr MessageCode kBreak = 0x800D;
// Internal failures (category 0x90).
inline constexpr MessageCode kOutOfStackSpace = 0x9007;
// Start-up failures (category 0x98 and up): reported without a location.
inline constexpr MessageCode kRequiresDos210 = 0x9800;
inline constexpr MessageCode kStartupOutOfMemory = 0x9802;
inline constexpr MessageCode kFirstStartupFailure = 0x9800;
}  // namespace message

// The name of the main module as the fatal report prints it: a field of
// exactly eight characters.
inline constexpr std::string_view kModuleName = "QUORVANT";

// A code whose high byte is 0 stands for the numbered error of its low byte.
constexpr MessageCode NormalizeMessageCode(MessageCode code) {
  return (code & 0xFF00) == 0 ? static_cast<MessageCode>(0x1000 | code) : code;
}

// The catalogue text of `code` (first matching entry); empty when the
// catalogue holds no entry for it.
std::string_view MessageText(MessageCode code);

// Whatever raises a run-time error: FatalError never returns. The run-time
// frame implements it; the date entry's item conversion raises through it.
class ErrorRaiser {
 public:
  virtual ~ErrorRaiser() = default;
  [[noreturn]] virtual void FatalError(MessageCode code) = 0;
};

}  // namespace kalendrix
