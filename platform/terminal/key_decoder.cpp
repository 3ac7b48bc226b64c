/*
 * Cuts a stream of terminal bytes into keys and queues their keystrokes. Feed decodes what is
 * complete and holds the rest, which the next Feed continues or Timeout settles. An answer about
 * the cursor style arrives among the keys but is kept apart from the queue.
 */
#include "platform/terminal/key_decoder.hpp"

#include "platform/kit/pc_keys.hpp"
#include "platform/terminal/key_parser.hpp"

namespace kalendrix {

KeyDecoder::KeyDecoder(std::uint8_t erase_byte, TerminalCharset charset)
    : erase_byte_(erase_byte), charset_(charset) {}

void KeyDecoder::Feed(std::string_view bytes) {
  if (held_.empty()) {
    const std::size_t used = Decode(bytes, false);
    held_.assign(bytes.substr(used));
  } else {
    held_.append(bytes);
    const std::size_t used = Decode(held_, false);
    held_.erase(0, used);
  }
}

Keystroke KeyDecoder::TakeKey() {
  const Keystroke key = keys_.front();
  keys_.pop_front();
  return key;
}

void KeyDecoder::Timeout() {
  Decode(held_, true);
  held_.clear();
  // Without this, a digit typed after the pause would be skipped as a parameter of the abandoned
  // sequence.
  discarding_ = false;
}

std::optional<int> KeyDecoder::TakeCursorStyleAnswer() {
  const std::optional<int> answer = cursor_style_answer_;
  cursor_style_answer_.reset();
  return answer;
}

void KeyDecoder::Clear() {
  keys_.clear();
  held_.clear();
  discarding_ = false;
}

std::size_t KeyDecoder::Decode(std::string_view data, bool at_end) {
  const auto* p = reinterpret_cast<const unsigned char*>(data.data());
  const std::size_t n = data.size();
  std::size_t i = 0;
  if (discarding_) {
    while (i < n &&
           (IsSequenceParameter(p[i]) || IsSequenceIntermediate(p[i]))) {
      ++i;
    }
    if (i < n) {
      discarding_ = false;
      // Only a final byte belongs to the dropped sequence. Another one, such as an Esc, broke it
      // off and is decoded below as the start of a new key.
      if (IsSequenceFinal(p[i])) ++i;
    }
  }
  while (i < n) {
    if (p[i] >= 0x20 && p[i] < 0x7F) {
      // The common case, typed or pasted text: a printable character is
      // the key of its one byte.
      Push(KeyEvent::Character(p[i]));
      ++i;
      continue;
    }
    const ParsedKey parsed =
        ParseKey(data.substr(i), erase_byte_, at_end, charset_);
    if (parsed.status == ParsedKey::Status::kNeedMore) {
      // With 64 bytes unfinished the decoder still waits; at 65 it reports all as used, so nothing
      // stays held, and discarding_ carries the skipping into the next Feed.
      if (n - i > kMaxHeldBytes) {
        discarding_ = true;
        return n;
      }
      return i;
    }
    if (parsed.status == ParsedKey::Status::kKey) Push(parsed.event);
    if (parsed.cursor_style != ParsedKey::kNoAnswer) {
      cursor_style_answer_ = parsed.cursor_style;
    }
    i += parsed.length;
  }
  return i;
}

void KeyDecoder::Push(const KeyEvent& event) {
  const std::optional<Keystroke> key = PcKeystroke(event);
  // Events without a PC keystroke vanish here, and a full queue drops the newest key, not the
  // oldest.
  if (key && keys_.size() < kMaxQueuedKeys) keys_.push_back(*key);
}

}  // namespace kalendrix
