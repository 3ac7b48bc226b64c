#include "platform/terminal/key_parser.hpp"

#include <array>
#include <optional>

namespace kalendrix {
namespace {

// Caps Lock and Num Lock, reported by some terminals; they change no code.
constexpr unsigned kLocks = 64 | 128;

// The key of one byte below 0x80 other than Esc.
KeyEvent ByteEvent(std::uint8_t byte, std::uint8_t erase_byte) {
  if (byte == erase_byte) return KeyEvent::Named(Key::kBackspace);
  switch (byte) {
    case 0x00:
      return KeyEvent::Character('2', kModCtrl);
    case 0x08:
      return KeyEvent::Named(Key::kBackspace);
    case 0x09:
      return KeyEvent::Named(Key::kTab);
    case 0x0A:
      return KeyEvent::Character('j', kModCtrl);
    case 0x0D:
      return KeyEvent::Named(Key::kEnter);
    case 0x1C:
      return KeyEvent::Character('\\', kModCtrl);
    case 0x1D:
      return KeyEvent::Character(']', kModCtrl);
    case 0x1E:
      return KeyEvent::Character('6', kModCtrl);
    case 0x1F:
      return KeyEvent::Character('-', kModCtrl);
    case 0x7F:
      return KeyEvent::Named(Key::kBackspace, kModCtrl);
    default:
      break;
  }
  if (byte < 0x20) return KeyEvent::Character(U'a' + byte - 1, kModCtrl);
  return KeyEvent::Character(byte);
}

// The parameters of a sequence: numbers separated by ';', each with
// sub-parameters separated by ':'. Missing numbers read as 0.
class Parameters {
 public:
  Parameters(const unsigned char* p, std::size_t n) {
    if (n > 0) count_ = 1;
    int param = 0;
    int sub = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const unsigned char b = p[i];
      if (b >= '0' && b <= '9') {
        if (param < kMax && sub < kSubMax) {
          std::uint32_t& value = values_[param][sub];
          value = value >= kCap ? kCap : value * 10 + (b - '0');
        }
      } else if (b == ';') {
        ++param;
        sub = 0;
        if (count_ < kMax) ++count_;
      } else if (b == ':') {
        ++sub;
      } else {
        private_ = true;  // '<', '=', '>' or '?': a report, not a key
      }
    }
  }
  int Count() const { return count_; }
  bool Private() const { return private_; }
  std::uint32_t Get(int param, int sub = 0) const {
    return param < kMax && sub < kSubMax ? values_[param][sub] : 0;
  }

 private:
  static constexpr int kMax = 4;
  static constexpr int kSubMax = 3;
  static constexpr std::uint32_t kCap = 1u << 24;
  std::array<std::array<std::uint32_t, kSubMax>, kMax> values_{};
  int count_ = 0;
  bool private_ = false;
};

constexpr unsigned ModifiersFrom(std::uint32_t m) {
  return m <= 1 ? 0 : (m - 1) & ~kLocks;
}

// The numbered keys of the VT220 form CSI n ~, with the numbers that rxvt
// and the Linux console add for Shift with F3 to F10.
std::optional<KeyEvent> NumberedKey(std::uint32_t number, unsigned mods) {
  switch (number) {
    case 1:
    case 7:
      return KeyEvent::Named(Key::kHome, mods);
    case 2:
      return KeyEvent::Named(Key::kInsert, mods);
    case 3:
      return KeyEvent::Named(Key::kDelete, mods);
    case 4:
    case 8:
      return KeyEvent::Named(Key::kEnd, mods);
    case 5:
      return KeyEvent::Named(Key::kPageUp, mods);
    case 6:
      return KeyEvent::Named(Key::kPageDown, mods);
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      return KeyEvent::Named(KeyAfter(Key::kF1, static_cast<int>(number) - 11),
                             mods);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
      return KeyEvent::Named(KeyAfter(Key::kF6, static_cast<int>(number) - 17),
                             mods);
    case 23:
      return KeyEvent::Named(Key::kF11, mods);
    case 24:
      return KeyEvent::Named(Key::kF12, mods);
    case 25:
    case 26:
      return KeyEvent::Named(KeyAfter(Key::kF3, static_cast<int>(number) - 25),
                             mods | kModShift);
    case 28:
    case 29:
      return KeyEvent::Named(KeyAfter(Key::kF5, static_cast<int>(number) - 28),
                             mods | kModShift);
    case 31:
    case 32:
    case 33:
    case 34:
      return KeyEvent::Named(KeyAfter(Key::kF7, static_cast<int>(number) - 31),
                             mods | kModShift);
    default:
      return std::nullopt;
  }
}

// A key given by its character code, as CSI-u and modifyOtherKeys send it.
std::optional<KeyEvent> CodedKey(std::uint32_t code, unsigned mods) {
  switch (code) {
    case 0x1B:
      return KeyEvent::Named(Key::kEscape, mods);
    case 0x0D:
      return KeyEvent::Named(Key::kEnter, mods);
    case 0x09:
      return KeyEvent::Named(Key::kTab, mods);
    case 0x08:
    case 0x7F:
      return KeyEvent::Named(Key::kBackspace, mods);
    default:
      break;
  }
  if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
    return std::nullopt;
  }
  if (code < 0x20) {
    KeyEvent event = ByteEvent(static_cast<std::uint8_t>(code), 0x80);
    event.mods |= mods;
    return event;
  }
  return KeyEvent::Character(code, mods);
}

// The key of the letter forms CSI [1;m] x shared by CSI and SS3.
std::optional<KeyEvent> LetterKey(std::uint8_t final_byte, unsigned mods) {
  switch (final_byte) {
    case 'A':
      return KeyEvent::Named(Key::kUp, mods);
    case 'B':
      return KeyEvent::Named(Key::kDown, mods);
    case 'C':
      return KeyEvent::Named(Key::kRight, mods);
    case 'D':
      return KeyEvent::Named(Key::kLeft, mods);
    case 'H':
      return KeyEvent::Named(Key::kHome, mods);
    case 'F':
      return KeyEvent::Named(Key::kEnd, mods);
    case 'E':
      return KeyEvent::Named(Key::kBegin, mods);
    case 'P':
      return KeyEvent::Named(Key::kF1, mods);
    case 'Q':
      return KeyEvent::Named(Key::kF2, mods);
    case 'R':
      return KeyEvent::Named(Key::kF3, mods);
    case 'S':
      return KeyEvent::Named(Key::kF4, mods);
    default:
      return std::nullopt;
  }
}

std::optional<KeyEvent> CsiKey(const Parameters& params,
                               std::uint8_t final_byte) {
  if (params.Private()) return std::nullopt;
  if (params.Get(1, 1) == 3) return std::nullopt;  // a key release
  const std::uint32_t first = params.Get(0);
  const unsigned mods = ModifiersFrom(params.Get(1));
  const int count = params.Count();
  switch (final_byte) {
    case 'u': {
      // CSI code[:shifted] ; m [; text] u
      if (count > 3) return std::nullopt;
      const std::uint32_t shifted = params.Get(0, 1);
      return CodedKey((mods & kModShift) && shifted != 0 ? shifted : first,
                      mods);
    }
    case '~':
      // CSI 27 ; m ; code ~ is modifyOtherKeys.
      if (first == 27) {
        return count == 3 ? CodedKey(params.Get(2), mods) : std::nullopt;
      }
      if (count > 2) return std::nullopt;
      return NumberedKey(first, mods);
    case '^':  // rxvt: the numbered keys with Ctrl, Shift, or both
      if (count > 1) return std::nullopt;
      return NumberedKey(first, kModCtrl);
    case '$':
      return NumberedKey(first, kModShift);
    case '@':
      if (count > 1) return std::nullopt;
      return NumberedKey(first, kModCtrl | kModShift);
    case 'Z':
      return KeyEvent::Named(Key::kTab, mods | kModShift);
    case 'G':  // the Linux console's keypad 5
      return KeyEvent::Named(Key::kBegin, mods);
    case 'a':  // rxvt: Shift with the arrows
    case 'b':
    case 'c':
    case 'd':
      return LetterKey(static_cast<std::uint8_t>(final_byte - 0x20),
                       mods | kModShift);
    default:
      break;
  }
  if (count > 2) return std::nullopt;
  if (count == 2) {
    if (first > 1) return std::nullopt;
    return LetterKey(final_byte, mods);
  }
  if (first > 1) {
    // Old terminals send the modifier as the only parameter; CSI row;col R,
    // though, is a cursor position report, not F3.
    if (final_byte == 'R') return std::nullopt;
    return LetterKey(final_byte, ModifiersFrom(first));
  }
  return LetterKey(final_byte, 0);
}

std::optional<KeyEvent> Ss3Key(const Parameters& params,
                               std::uint8_t final_byte) {
  if (params.Private()) return std::nullopt;
  // Old forms put the modifier alone (SS3 2 P) or second (SS3 1;2 P).
  const unsigned mods =
      ModifiersFrom(params.Count() >= 2 ? params.Get(1) : params.Get(0));
  if (final_byte >= 'p' && final_byte <= 'y') {
    return KeyEvent::Named(KeyAfter(Key::kPad0, final_byte - 'p'), mods);
  }
  switch (final_byte) {
    case 'a':  // rxvt: Ctrl with the arrows
    case 'b':
    case 'c':
    case 'd':
      return LetterKey(static_cast<std::uint8_t>(final_byte - 0x20),
                       mods | kModCtrl);
    case 'M':
      return KeyEvent::Named(Key::kPadEnter, mods);
    case 'I':
      return KeyEvent::Named(Key::kTab, mods);
    case 'j':
      return KeyEvent::Named(Key::kPadStar, mods);
    case 'k':
      return KeyEvent::Named(Key::kPadPlus, mods);
    case 'l':
      return KeyEvent::Character(',', mods);
    case 'm':
      return KeyEvent::Named(Key::kPadMinus, mods);
    case 'n':
      return KeyEvent::Named(Key::kPadDot, mods);
    case 'o':
      return KeyEvent::Named(Key::kPadSlash, mods);
    case 'X':
      return KeyEvent::Character('=', mods);
    default:
      return LetterKey(final_byte, mods);
  }
}

// True when the bytes are one number and nothing else: the only place where
// rxvt's '$' ends a sequence (CSI 2 $ is Shift-Ins).
bool IsOneNumber(const unsigned char* p, std::size_t n) {
  if (n == 0) return false;
  for (std::size_t i = 0; i < n; ++i) {
    if (p[i] < '0' || p[i] > '9') return false;
  }
  return true;
}

using Status = ParsedKey::Status;

// The outcome of reading one key from the start of the bytes.
struct Token {
  Status status = Status::kNeedMore;
  std::size_t length = 0;  // the bytes it takes, for kKey and kDropped
  KeyEvent event{};
  // Esc '[' or Esc 'O' that turned out to start no sequence: Alt with the
  // bracket or the letter.
  bool bare = false;
  int cursor_style = ParsedKey::kNoAnswer;
};

Token KeyToken(KeyEvent event, std::size_t length) {
  return Token{Status::kKey, length, event, false};
}
Token DropToken(std::size_t length) {
  return Token{Status::kDropped, length, {}, false};
}
Token BareToken(char32_t introducer, std::size_t length) {
  return Token{Status::kKey, length, KeyEvent::Character(introducer, kModAlt),
               true};
}

class Parser {
 public:
  Parser(std::uint8_t erase_byte, bool at_end, TerminalCharset charset)
      : erase_byte_(erase_byte), at_end_(at_end), charset_(charset) {}

  // Reads one key from p[0 .. n), n >= 1.
  Token Parse(const unsigned char* p, std::size_t n) const {
    const unsigned char b = p[0];
    if (b == 0x1B) return ParseEscape(p, n);
    if (b < 0x80) return KeyToken(ByteEvent(b, erase_byte_), 1);
    // The 8-bit forms of CSI and SS3.
    if (b == 0x9B) return ParseCsi(p, n, 1, 0);
    if (b == 0x8F) return ParseSs3(p, n, 1, 0);
    if (charset_ == TerminalCharset::kLatin1 ||
        charset_ == TerminalCharset::kLatin9) {
      // One byte a character; the other C1 controls are no keys.
      const char32_t code = TypedCodePoint(charset_, b);
      return code != 0 ? KeyToken(KeyEvent::Character(code), 1) : DropToken(1);
    }
    return ParseUtf8(p, n);
  }

 private:
  // Bytes ran out inside a key: wait for more, or drop them all at the end.
  Token Unfinished(std::size_t n) const {
    return at_end_ ? DropToken(n) : Token{};
  }

  Token ParseEscape(const unsigned char* p, std::size_t n) const {
    const Token escape = KeyToken(KeyEvent::Named(Key::kEscape), 1);
    if (n == 1) return at_end_ ? escape : Token{};
    const unsigned char next = p[1];
    if (next == '[') return ParseCsi(p, n, 2, U'[');
    if (next == 'O') return ParseSs3(p, n, 2, U'O');
    if (next == 'P') {
      const Token answer = ParseStatusAnswer(p, n);
      if (answer.status != Status::kKey) return answer;
    }
    if (next == 0x1B) {
      // Esc Esc: the first is the Esc key, unless the second starts a
      // sequence that the first gives Alt to (rxvt's Alt with the arrows).
      if (n == 2) return at_end_ ? escape : Token{};
      if (p[2] != '[' && p[2] != 'O') return escape;
      Token inner = p[2] == '[' ? ParseCsi(p + 1, n - 1, 2, U'[')
                                : ParseSs3(p + 1, n - 1, 2, U'O');
      if (inner.status == Status::kNeedMore) return inner;
      if (inner.bare) return escape;
      return WithAlt(inner);
    }
    const Token inner = Parse(p + 1, n - 1);
    if (inner.status == Status::kNeedMore) return inner;
    // Alt with a printable character does nothing in the program, but Esc
    // does: a multiplexer that holds a typed Esc for a while passes it on
    // together with the next key, so Esc and a character are the two keys.
    if (inner.status == Status::kKey && next != 0x9B && next != 0x8F &&
        IsPlainCharacter(inner.event)) {
      return escape;
    }
    return WithAlt(inner);
  }

  static bool IsPlainCharacter(const KeyEvent& event) {
    return !event.named && event.mods == 0 && event.code >= 0x20 &&
           event.code != 0x7F;
  }

  // The answer to DECRQSS: DCS Ps $ r text ST, Ps 1 for a setting the
  // terminal reports (0 in older xterms) and 0 for one it does not (1
  // there). The cursor style's text is "n q", and its number is kept.
  // Bytes that turn out not to be such an answer are Esc and then 'P'
  // (kKey, for the caller to read as it reads Esc with a character).
  Token ParseStatusAnswer(const unsigned char* p, std::size_t n) const {
    static constexpr std::string_view kIntroducer = "\x1bP?$r";
    // An answer is short; longer bytes are typed text after an Esc.
    static constexpr std::size_t kLongest = 32;
    std::size_t j = 0;
    for (; j < kIntroducer.size(); ++j) {
      if (j == n) return at_end_ ? KeyToken({}, 1) : Token{};
      const unsigned char wanted = kIntroducer[j];
      if (wanted == '?' ? p[j] != '0' && p[j] != '1' : p[j] != wanted) {
        return KeyToken({}, 1);
      }
    }
    const std::size_t text = j;
    for (; j + 1 < n && j < kLongest; ++j) {
      if (p[j] == 0x1B && p[j + 1] == '\\') {
        Token answer = DropToken(j + 2);
        answer.cursor_style = CursorStyleIn(p + text, j - text);
        return answer;
      }
    }
    if (j >= kLongest) return KeyToken({}, 1);
    return at_end_ ? DropToken(n) : Token{};
  }

  static int CursorStyleIn(const unsigned char* text, std::size_t n) {
    if (n < 3 || text[n - 2] != ' ' || text[n - 1] != 'q' || n - 2 > 2) {
      return ParsedKey::kNoStyle;
    }
    int style = 0;
    for (std::size_t k = 0; k + 2 < n; ++k) {
      if (text[k] < '0' || text[k] > '9') return ParsedKey::kNoStyle;
      style = style * 10 + (text[k] - '0');
    }
    return style;
  }

  static Token WithAlt(Token token) {
    token.length += 1;
    token.event.mods |= kModAlt;
    token.bare = false;
    return token;
  }

  // CSI: parameter bytes, intermediate bytes, one final byte. `start` is
  // the index after the introducer; `bare` is the key that Esc and the
  // introducer give when no sequence follows them.
  Token ParseCsi(const unsigned char* p, std::size_t n, std::size_t start,
                 char32_t bare) const {
    std::size_t j = start;
    if (j == n) {
      return at_end_ && bare != 0 ? BareToken(bare, start) : Unfinished(n);
    }
    if (p[j] == '[') {
      // The Linux console's F1 to F5: CSI [ A to CSI [ E.
      if (j + 1 == n) return Unfinished(n);
      const unsigned char f = p[j + 1];
      if (!IsSequenceFinal(f)) return DropToken(j + 1);
      if (f >= 'A' && f <= 'E') {
        return KeyToken(KeyEvent::Named(KeyAfter(Key::kF1, f - 'A')), j + 2);
      }
      return DropToken(j + 2);
    }
    while (j < n && IsSequenceParameter(p[j])) ++j;
    const std::size_t parameters_end = j;
    if (j < n && p[j] == '$' && IsOneNumber(p + start, j - start)) {
      return Finish(Parameters(p + start, j - start), '$', j + 1, false);
    }
    while (j < n && IsSequenceIntermediate(p[j])) ++j;
    if (j == n) return Unfinished(n);
    if (!IsSequenceFinal(p[j])) {
      if (bare != 0 && j == start) return BareToken(bare, start);
      return DropToken(j);  // the byte that broke it is read again
    }
    return Finish(Parameters(p + start, parameters_end - start), p[j], j + 1,
                  j > parameters_end);
  }

  static Token Finish(const Parameters& params, std::uint8_t final_byte,
                      std::size_t length, bool intermediates) {
    if (intermediates) return DropToken(length);
    const std::optional<KeyEvent> event = CsiKey(params, final_byte);
    return event ? KeyToken(*event, length) : DropToken(length);
  }

  Token ParseSs3(const unsigned char* p, std::size_t n, std::size_t start,
                 char32_t bare) const {
    std::size_t j = start;
    if (j == n) {
      return at_end_ && bare != 0 ? BareToken(bare, start) : Unfinished(n);
    }
    while (j < n && IsSequenceParameter(p[j])) ++j;
    if (j == n) return Unfinished(n);
    if (!IsSequenceFinal(p[j])) {
      if (bare != 0 && j == start) return BareToken(bare, start);
      return DropToken(j);
    }
    const std::optional<KeyEvent> event =
        Ss3Key(Parameters(p + start, j - start), p[j]);
    return event ? KeyToken(*event, j + 1) : DropToken(j + 1);
  }

  // One UTF-8 character. An invalid one is dropped up to the byte that
  // broke it, which is read again.
  Token ParseUtf8(const unsigned char* p, std::size_t n) const {
    const unsigned char lead = p[0];
    std::size_t length;
    unsigned char low = 0x80;  // the range of the second byte
    unsigned char high = 0xBF;
    char32_t code;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
      code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      code = lead & 0x0F;
      if (lead == 0xE0) low = 0xA0;   // no overlong forms
      if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      code = lead & 0x07;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
    } else {
      return DropToken(1);
    }
    for (std::size_t k = 1; k < length; ++k) {
      if (k == n) return Unfinished(n);
      const unsigned char b = p[k];
      if (b < low || b > high) return DropToken(k);
      low = 0x80;
      high = 0xBF;
      code = (code << 6) | (b & 0x3F);
    }
    return KeyToken(KeyEvent::Character(code), length);
  }

  std::uint8_t erase_byte_;
  bool at_end_;
  TerminalCharset charset_;
};

// The erase byte as the parser uses it. A disabled one (0), Esc and Enter
// cannot be Backspace; 0x80 matches no byte that reaches the test.
std::uint8_t UsableEraseByte(std::uint8_t byte) {
  if (byte == 0x7F) return byte;
  if (byte == 0x00 || byte >= 0x20 || byte == 0x1B || byte == 0x0D) return 0x80;
  return byte;
}

}  // namespace

ParsedKey ParseKey(std::string_view bytes, std::uint8_t erase_byte, bool at_end,
                   TerminalCharset charset) {
  const Parser parser(UsableEraseByte(erase_byte), at_end, charset);
  const Token token = parser.Parse(
      reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  return ParsedKey{token.status, token.length, token.event, token.cursor_style};
}

}  // namespace kalendrix
