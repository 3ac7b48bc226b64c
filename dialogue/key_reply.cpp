#include "dialogue/key_reply.hpp"

#include <algorithm>
#include <cstdint>

#include "platform/scan_codes.hpp"

namespace kalendrix {
namespace {

// Keys without a character code that give a two-byte text; every other one
// is dropped.
bool IsReportedScanCode(std::uint8_t scan) {
  return scan == kScanCtrl2 || scan == kScanShiftTab ||
         IsLetterScanCode(scan) || (scan >= kScanF1 && scan <= kScanF10) ||
         (scan >= kScanHome && scan <= kScanPageUp) || scan == kScanLeft ||
         scan == kScanRight || (scan >= kScanEnd && scan <= kScanAltF12);
}

}  // namespace

KeyText UpperCase(KeyText key) {
  const auto upper = [](char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - ('a' - 'A')) : c;
  };
  const std::string_view text = key.view();
  switch (text.size()) {
    case 1:
      return KeyText(upper(text[0]));
    case 2:
      return KeyText(upper(text[0]), upper(text[1]));
    default:
      return key;
  }
}

int CompareTexts(std::string_view a, std::string_view b) {
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    const auto x = static_cast<unsigned char>(a[i]);
    const auto y = static_cast<unsigned char>(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

bool TextEquals(std::string_view a, std::string_view b) {
  return CompareTexts(a, b) == 0;
}

KeyText KeyReply::PollKey() {
  if (frame_.input_redirected()) {
    const std::optional<std::uint8_t> byte = input_.ReadByte();
    if (!byte) frame_.EndProgram();
    return KeyText(static_cast<char>(*byte));
  }
  while (keyboard_.KeyWaiting()) {
    Keystroke key = keyboard_.ReadKey();
    if (key.character == 0 && key.scan == 0) continue;  // Ctrl-Break
    // The enhanced keyboard's marker stands for no character.
    if (key.character == kEnhancedMarker ||
        key.character == kEnhancedMarkerAlt) {
      key.character = 0;
    }
    if (key.character != 0) return KeyText(static_cast<char>(key.character));
    if (IsReportedScanCode(key.scan)) {
      return KeyText('\0', static_cast<char>(key.scan));
    }
  }
  return {};
}

ReplyChoice KeyReply::WaitReplyKey() {
  // Kalendrix waits for the keyboard instead of polling in a busy loop; the
  // keys and their results are the same as with polling.
  for (key_ = PollKey(); key_.empty(); key_ = PollKey()) {
    keyboard_.WaitForKey();
  }
  upper_key_ = UpperCase(key_);
  // A key text equals "N" when it is that one byte.
  if (upper_key_ == KeyText('N')) return ReplyChoice::Next;
  if (upper_key_ == KeyText('E')) return ReplyChoice::Exit;
  return ReplyChoice::Other;
}

}  // namespace kalendrix
