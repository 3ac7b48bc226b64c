#include "platform/terminal/key_decoder.hpp"

#include <array>
#include <cstddef>

#include "platform/cp437.hpp"

namespace kalendrix {
namespace {

// Modifier bits, as terminals encode them in the parameter m = 1 + bits.
constexpr unsigned kShift = 1;
constexpr unsigned kAlt = 2;
constexpr unsigned kCtrl = 4;
constexpr unsigned kPcModifiers = kShift | kAlt | kCtrl;
// Caps Lock and Num Lock, reported by some terminals; they change no code.
constexpr unsigned kLocks = 64 | 128;

// A keystroke written the PC way round, scan code first.
constexpr Keystroke K(std::uint8_t scan, std::uint8_t character) {
  return Keystroke{character, scan};
}
// The empty keystroke: the PC keyboard has no code for the key.
constexpr Keystroke kNone{};

// The keys that have no character of their own, or that send different
// codes from their character with a modifier.
enum class Key : std::uint8_t {
  kUp,
  kDown,
  kLeft,
  kRight,
  kHome,
  kEnd,
  kPageUp,
  kPageDown,
  kInsert,
  kDelete,
  kBegin,  // keypad 5 without Num Lock
  kF1,
  kF2,
  kF3,
  kF4,
  kF5,
  kF6,
  kF7,
  kF8,
  kF9,
  kF10,
  kF11,
  kF12,
  kTab,
  kEnter,
  kBackspace,
  kEscape,
  kPadEnter,
  kPadStar,
  kPadPlus,
  kPadMinus,
  kPadSlash,
  kPadDot,
  kPad0,
  kCount = kPad0 + 10,
};

constexpr Key Offset(Key base, int offset) {
  return static_cast<Key>(static_cast<int>(base) + offset);
}

// What the PC keyboard delivers for a key alone and with Shift, Ctrl or Alt.
struct PcCodes {
  Keystroke plain, shift, ctrl, alt;
};

constexpr std::array<PcCodes, static_cast<std::size_t>(Key::kCount)>
MakePcCodes() {
  std::array<PcCodes, static_cast<std::size_t>(Key::kCount)> codes{};
  auto set = [&codes](Key key, PcCodes pc) {
    codes[static_cast<std::size_t>(key)] = pc;
  };
  // Shift does not change the cursor keys' codes.
  auto cursor = [&set](Key key, std::uint8_t plain, std::uint8_t ctrl,
                       std::uint8_t alt) {
    set(key, {K(plain, 0), K(plain, 0), K(ctrl, 0), K(alt, 0)});
  };
  cursor(Key::kUp, 0x48, 0x8D, 0x98);
  cursor(Key::kDown, 0x50, 0x91, 0xA0);
  cursor(Key::kLeft, 0x4B, 0x73, 0x9B);
  cursor(Key::kRight, 0x4D, 0x74, 0x9D);
  cursor(Key::kHome, 0x47, 0x77, 0x97);
  cursor(Key::kEnd, 0x4F, 0x75, 0x9F);
  cursor(Key::kPageUp, 0x49, 0x84, 0x99);
  cursor(Key::kPageDown, 0x51, 0x76, 0xA1);
  cursor(Key::kInsert, 0x52, 0x92, 0xA2);
  cursor(Key::kDelete, 0x53, 0x93, 0xA3);
  set(Key::kBegin, {K(0x4C, 0), K(0x4C, 0), K(0x8F, 0), kNone});
  for (int i = 0; i < 10; ++i) {
    const auto n = static_cast<std::uint8_t>(i);
    set(Offset(Key::kF1, i),
        {K(0x3B + n, 0), K(0x54 + n, 0), K(0x5E + n, 0), K(0x68 + n, 0)});
  }
  set(Key::kF11, {K(0x85, 0), K(0x87, 0), K(0x89, 0), K(0x8B, 0)});
  set(Key::kF12, {K(0x86, 0), K(0x88, 0), K(0x8A, 0), K(0x8C, 0)});
  set(Key::kTab, {K(0x0F, 0x09), K(0x0F, 0), K(0x94, 0), K(0xA5, 0)});
  set(Key::kEnter, {K(0x1C, 0x0D), K(0x1C, 0x0D), K(0x1C, 0x0A), K(0x1C, 0)});
  set(Key::kBackspace,
      {K(0x0E, 0x08), K(0x0E, 0x08), K(0x0E, 0x7F), K(0x0E, 0)});
  set(Key::kEscape, {K(0x01, 0x1B), K(0x01, 0x1B), K(0x01, 0x1B), K(0x01, 0)});
  set(Key::kPadEnter,
      {K(0xE0, 0x0D), K(0xE0, 0x0D), K(0xE0, 0x0A), K(0xA6, 0)});
  set(Key::kPadStar, {K(0x37, '*'), K(0x37, '*'), K(0x96, 0), K(0x37, 0)});
  set(Key::kPadPlus, {K(0x4E, '+'), K(0x4E, '+'), K(0x90, 0), K(0x4E, 0)});
  set(Key::kPadMinus, {K(0x4A, '-'), K(0x4A, '-'), K(0x8E, 0), K(0x4A, 0)});
  set(Key::kPadSlash, {K(0xE0, '/'), K(0xE0, '/'), K(0x95, 0), K(0xA4, 0)});
  set(Key::kPadDot, {K(0x53, '.'), K(0x53, '.'), kNone, kNone});
  // The keypad digits with Num Lock on; Alt with them is the PC's way of
  // typing a code by number, which no terminal passes on.
  constexpr std::uint8_t kPadScans[10] = {0x52, 0x4F, 0x50, 0x51, 0x4B,
                                          0x4C, 0x4D, 0x47, 0x48, 0x49};
  for (int i = 0; i < 10; ++i) {
    const auto digit = static_cast<std::uint8_t>('0' + i);
    set(Offset(Key::kPad0, i),
        {K(kPadScans[i], digit), K(kPadScans[i], digit), kNone, kNone});
  }
  return codes;
}

constexpr auto kPcCodes = MakePcCodes();

// The scan codes of the printable ASCII characters on the PC's US keyboard,
// and the character that Shift makes of each unshifted one.
struct AsciiTables {
  std::array<std::uint8_t, 128> scan{};
  std::array<std::uint8_t, 128> shifted{};
};

constexpr AsciiTables MakeAsciiTables() {
  AsciiTables tables{};
  for (int c = 0; c < 128; ++c)
    tables.shifted[c] = static_cast<std::uint8_t>(c);
  // Each row: the unshifted keys, their shifted characters, the first scan.
  struct Row {
    std::string_view plain, shift;
    std::uint8_t first_scan;
  };
  constexpr Row kRows[] = {
      {"1234567890-=", "!@#$%^&*()_+", 0x02},
      {"qwertyuiop[]", "QWERTYUIOP{}", 0x10},
      {"asdfghjkl;'`", "ASDFGHJKL:\"~", 0x1E},
      {"\\zxcvbnm,./", "|ZXCVBNM<>?", 0x2B},
      {" ", " ", 0x39},
  };
  for (const Row& row : kRows) {
    for (std::size_t i = 0; i < row.plain.size(); ++i) {
      const auto scan = static_cast<std::uint8_t>(row.first_scan + i);
      const auto plain = static_cast<unsigned char>(row.plain[i]);
      const auto shift = static_cast<unsigned char>(row.shift[i]);
      tables.scan[plain] = scan;
      tables.scan[shift] = scan;
      tables.shifted[plain] = shift;
    }
  }
  return tables;
}

constexpr AsciiTables kAscii = MakeAsciiTables();

// A key as the terminal reported it, before it becomes a PC keystroke:
// either one of the keys above or a character, with modifiers.
struct Event {
  bool special = false;
  Key key = Key::kEscape;
  char32_t code = 0;
  unsigned mods = 0;
};

constexpr Event SpecialEvent(Key key, unsigned mods = 0) {
  return Event{true, key, 0, mods};
}
constexpr Event CharEvent(char32_t code, unsigned mods = 0) {
  return Event{false, Key::kEscape, code, mods};
}

Keystroke MapCharacter(char32_t code, unsigned mods) {
  if (code >= 0x80) {
    if (mods & (kCtrl | kAlt)) return kNone;
    const std::optional<std::uint8_t> byte = UnicodeToCp437(code);
    // A glyph of a control code would act as that control key (the note
    // glyph as Enter, the arrow glyphs as Esc and the cursor keys), so such
    // characters are dropped like those the code page lacks.
    if (!byte || *byte < 0x20) return kNone;
    return K(0, *byte);
  }
  if (code < 0x20 || code == 0x7F) return kNone;
  auto character = static_cast<std::uint8_t>(code);
  const std::uint8_t scan = kAscii.scan[character];
  if (mods & kCtrl) {
    if ((character | 0x20) >= 'a' && (character | 0x20) <= 'z') {
      return K(scan, character & 0x1F);
    }
    switch (character) {
      case '[':
      case '{':
        return K(0x1A, 0x1B);
      case '\\':
      case '|':
        return K(0x2B, 0x1C);
      case ']':
      case '}':
        return K(0x1B, 0x1D);
      case '6':
      case '^':
        return K(0x07, 0x1E);
      case '-':
      case '_':
        return K(0x0C, 0x1F);
      case '2':
      case '@':
        return K(0x03, 0x00);
      case ' ':
        return K(0x39, ' ');
      default:
        return kNone;
    }
  }
  if (mods & kAlt) {
    if (character == ' ') return K(0x39, ' ');
    // The top row's digits, minus and equals have codes of their own.
    if (scan >= 0x02 && scan <= 0x0D) return K(0x76 + scan, 0);
    return K(scan, 0);
  }
  if (mods & kShift) character = kAscii.shifted[character];
  return K(kAscii.scan[character], character);
}

// The PC keystroke of a terminal key; kNone when the PC has none. With
// several modifiers the PC's order holds: Alt before Ctrl before Shift;
// Ctrl with Alt gives no code.
Keystroke Map(const Event& event) {
  const unsigned mods = event.mods;
  if ((mods & ~kPcModifiers) != 0) return kNone;
  if ((mods & kAlt) && (mods & kCtrl)) return kNone;
  if (!event.special) return MapCharacter(event.code, mods);
  const PcCodes& codes = kPcCodes[static_cast<std::size_t>(event.key)];
  if (mods & kAlt) return codes.alt;
  if (mods & kCtrl) return codes.ctrl;
  if (mods & kShift) return codes.shift;
  return codes.plain;
}

// The key of one byte below 0x80 other than Esc.
Event ByteEvent(std::uint8_t byte, std::uint8_t erase_byte) {
  if (byte == erase_byte) return SpecialEvent(Key::kBackspace);
  switch (byte) {
    case 0x00:
      return CharEvent('2', kCtrl);
    case 0x08:
      return SpecialEvent(Key::kBackspace);
    case 0x09:
      return SpecialEvent(Key::kTab);
    case 0x0A:
      return CharEvent('j', kCtrl);
    case 0x0D:
      return SpecialEvent(Key::kEnter);
    case 0x1C:
      return CharEvent('\\', kCtrl);
    case 0x1D:
      return CharEvent(']', kCtrl);
    case 0x1E:
      return CharEvent('6', kCtrl);
    case 0x1F:
      return CharEvent('-', kCtrl);
    case 0x7F:
      return SpecialEvent(Key::kBackspace, kCtrl);
    default:
      break;
  }
  if (byte < 0x20) return CharEvent(U'a' + byte - 1, kCtrl);
  return CharEvent(byte);
}

constexpr bool IsParameter(std::uint8_t b) { return b >= 0x30 && b <= 0x3F; }
constexpr bool IsIntermediate(std::uint8_t b) { return b >= 0x20 && b <= 0x2F; }
constexpr bool IsFinal(std::uint8_t b) { return b >= 0x40 && b <= 0x7E; }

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
std::optional<Event> NumberedKey(std::uint32_t number, unsigned mods) {
  switch (number) {
    case 1:
    case 7:
      return SpecialEvent(Key::kHome, mods);
    case 2:
      return SpecialEvent(Key::kInsert, mods);
    case 3:
      return SpecialEvent(Key::kDelete, mods);
    case 4:
    case 8:
      return SpecialEvent(Key::kEnd, mods);
    case 5:
      return SpecialEvent(Key::kPageUp, mods);
    case 6:
      return SpecialEvent(Key::kPageDown, mods);
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      return SpecialEvent(Offset(Key::kF1, static_cast<int>(number) - 11),
                          mods);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
      return SpecialEvent(Offset(Key::kF6, static_cast<int>(number) - 17),
                          mods);
    case 23:
      return SpecialEvent(Key::kF11, mods);
    case 24:
      return SpecialEvent(Key::kF12, mods);
    case 25:
    case 26:
      return SpecialEvent(Offset(Key::kF3, static_cast<int>(number) - 25),
                          mods | kShift);
    case 28:
    case 29:
      return SpecialEvent(Offset(Key::kF5, static_cast<int>(number) - 28),
                          mods | kShift);
    case 31:
    case 32:
    case 33:
    case 34:
      return SpecialEvent(Offset(Key::kF7, static_cast<int>(number) - 31),
                          mods | kShift);
    default:
      return std::nullopt;
  }
}

// A key given by its character code, as CSI-u and modifyOtherKeys send it.
std::optional<Event> CodedKey(std::uint32_t code, unsigned mods) {
  switch (code) {
    case 0x1B:
      return SpecialEvent(Key::kEscape, mods);
    case 0x0D:
      return SpecialEvent(Key::kEnter, mods);
    case 0x09:
      return SpecialEvent(Key::kTab, mods);
    case 0x08:
    case 0x7F:
      return SpecialEvent(Key::kBackspace, mods);
    default:
      break;
  }
  if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
    return std::nullopt;
  }
  if (code < 0x20) {
    Event event = ByteEvent(static_cast<std::uint8_t>(code), 0x80);
    event.mods |= mods;
    return event;
  }
  return CharEvent(code, mods);
}

// The key of the letter forms CSI [1;m] x shared by CSI and SS3.
std::optional<Event> LetterKey(std::uint8_t final_byte, unsigned mods) {
  switch (final_byte) {
    case 'A':
      return SpecialEvent(Key::kUp, mods);
    case 'B':
      return SpecialEvent(Key::kDown, mods);
    case 'C':
      return SpecialEvent(Key::kRight, mods);
    case 'D':
      return SpecialEvent(Key::kLeft, mods);
    case 'H':
      return SpecialEvent(Key::kHome, mods);
    case 'F':
      return SpecialEvent(Key::kEnd, mods);
    case 'E':
      return SpecialEvent(Key::kBegin, mods);
    case 'P':
      return SpecialEvent(Key::kF1, mods);
    case 'Q':
      return SpecialEvent(Key::kF2, mods);
    case 'R':
      return SpecialEvent(Key::kF3, mods);
    case 'S':
      return SpecialEvent(Key::kF4, mods);
    default:
      return std::nullopt;
  }
}

std::optional<Event> CsiKey(const Parameters& params, std::uint8_t final_byte) {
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
      return CodedKey((mods & kShift) && shifted != 0 ? shifted : first, mods);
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
      return NumberedKey(first, kCtrl);
    case '$':
      return NumberedKey(first, kShift);
    case '@':
      if (count > 1) return std::nullopt;
      return NumberedKey(first, kCtrl | kShift);
    case 'Z':
      return SpecialEvent(Key::kTab, mods | kShift);
    case 'G':  // the Linux console's keypad 5
      return SpecialEvent(Key::kBegin, mods);
    case 'a':  // rxvt: Shift with the arrows
    case 'b':
    case 'c':
    case 'd':
      return LetterKey(static_cast<std::uint8_t>(final_byte - 0x20),
                       mods | kShift);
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

std::optional<Event> Ss3Key(const Parameters& params, std::uint8_t final_byte) {
  if (params.Private()) return std::nullopt;
  // Old forms put the modifier alone (SS3 2 P) or second (SS3 1;2 P).
  const unsigned mods =
      ModifiersFrom(params.Count() >= 2 ? params.Get(1) : params.Get(0));
  if (final_byte >= 'p' && final_byte <= 'y') {
    return SpecialEvent(Offset(Key::kPad0, final_byte - 'p'), mods);
  }
  switch (final_byte) {
    case 'a':  // rxvt: Ctrl with the arrows
    case 'b':
    case 'c':
    case 'd':
      return LetterKey(static_cast<std::uint8_t>(final_byte - 0x20),
                       mods | kCtrl);
    case 'M':
      return SpecialEvent(Key::kPadEnter, mods);
    case 'I':
      return SpecialEvent(Key::kTab, mods);
    case 'j':
      return SpecialEvent(Key::kPadStar, mods);
    case 'k':
      return SpecialEvent(Key::kPadPlus, mods);
    case 'l':
      return CharEvent(',', mods);
    case 'm':
      return SpecialEvent(Key::kPadMinus, mods);
    case 'n':
      return SpecialEvent(Key::kPadDot, mods);
    case 'o':
      return SpecialEvent(Key::kPadSlash, mods);
    case 'X':
      return CharEvent('=', mods);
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

enum class Status : std::uint8_t { kKey, kDrop, kNeedMore };

// The outcome of reading one key from the start of the bytes.
struct Token {
  Status status = Status::kNeedMore;
  std::size_t length = 0;  // the bytes it takes, for kKey and kDrop
  Event event{};
  // Esc '[' or Esc 'O' that turned out to start no sequence: Alt with the
  // bracket or the letter.
  bool bare = false;
};

Token KeyToken(Event event, std::size_t length) {
  return Token{Status::kKey, length, event, false};
}
Token DropToken(std::size_t length) {
  return Token{Status::kDrop, length, {}, false};
}
Token BareToken(char32_t introducer, std::size_t length) {
  return Token{Status::kKey, length, CharEvent(introducer, kAlt), true};
}

class Parser {
 public:
  Parser(std::uint8_t erase_byte, bool at_end)
      : erase_byte_(erase_byte), at_end_(at_end) {}

  // Reads one key from p[0 .. n), n >= 1.
  Token Parse(const unsigned char* p, std::size_t n) const {
    const unsigned char b = p[0];
    if (b == 0x1B) return ParseEscape(p, n);
    if (b < 0x80) return KeyToken(ByteEvent(b, erase_byte_), 1);
    // The 8-bit forms of CSI and SS3.
    if (b == 0x9B) return ParseCsi(p, n, 1, 0);
    if (b == 0x8F) return ParseSs3(p, n, 1, 0);
    return ParseUtf8(p, n);
  }

 private:
  // Bytes ran out inside a key: wait for more, or drop them all at the end.
  Token Unfinished(std::size_t n) const {
    return at_end_ ? DropToken(n) : Token{};
  }

  Token ParseEscape(const unsigned char* p, std::size_t n) const {
    const Token escape = KeyToken(SpecialEvent(Key::kEscape), 1);
    if (n == 1) return at_end_ ? escape : Token{};
    const unsigned char next = p[1];
    if (next == '[') return ParseCsi(p, n, 2, U'[');
    if (next == 'O') return ParseSs3(p, n, 2, U'O');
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
    return WithAlt(inner);
  }

  static Token WithAlt(Token token) {
    token.length += 1;
    token.event.mods |= kAlt;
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
      if (!IsFinal(f)) return DropToken(j + 1);
      if (f >= 'A' && f <= 'E') {
        return KeyToken(SpecialEvent(Offset(Key::kF1, f - 'A')), j + 2);
      }
      return DropToken(j + 2);
    }
    while (j < n && IsParameter(p[j])) ++j;
    const std::size_t parameters_end = j;
    if (j < n && p[j] == '$' && IsOneNumber(p + start, j - start)) {
      return Finish(Parameters(p + start, j - start), '$', j + 1, false);
    }
    while (j < n && IsIntermediate(p[j])) ++j;
    if (j == n) return Unfinished(n);
    if (!IsFinal(p[j])) {
      if (bare != 0 && j == start) return BareToken(bare, start);
      return DropToken(j);  // the byte that broke it is read again
    }
    return Finish(Parameters(p + start, parameters_end - start), p[j], j + 1,
                  j > parameters_end);
  }

  static Token Finish(const Parameters& params, std::uint8_t final_byte,
                      std::size_t length, bool intermediates) {
    if (intermediates) return DropToken(length);
    const std::optional<Event> event = CsiKey(params, final_byte);
    return event ? KeyToken(*event, length) : DropToken(length);
  }

  Token ParseSs3(const unsigned char* p, std::size_t n, std::size_t start,
                 char32_t bare) const {
    std::size_t j = start;
    if (j == n) {
      return at_end_ && bare != 0 ? BareToken(bare, start) : Unfinished(n);
    }
    while (j < n && IsParameter(p[j])) ++j;
    if (j == n) return Unfinished(n);
    if (!IsFinal(p[j])) {
      if (bare != 0 && j == start) return BareToken(bare, start);
      return DropToken(j);
    }
    const std::optional<Event> event =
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
    return KeyToken(CharEvent(code), length);
  }

  std::uint8_t erase_byte_;
  bool at_end_;
};

// The erase byte as the decoder uses it. A disabled one (0), Esc and Enter
// cannot be Backspace; 0x80 matches no byte that reaches the test.
std::uint8_t UsableEraseByte(std::uint8_t byte) {
  if (byte == 0x7F) return byte;
  if (byte == 0x00 || byte >= 0x20 || byte == 0x1B || byte == 0x0D) return 0x80;
  return byte;
}

}  // namespace

KeyDecoder::KeyDecoder(std::uint8_t erase_byte)
    : erase_byte_(UsableEraseByte(erase_byte)) {}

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
  discarding_ = false;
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
    while (i < n && (IsParameter(p[i]) || IsIntermediate(p[i]))) ++i;
    if (i < n) {
      discarding_ = false;
      if (IsFinal(p[i])) ++i;
    }
  }
  const Parser parser(erase_byte_, at_end);
  while (i < n) {
    const unsigned char b = p[i];
    if (b >= 0x20 && b < 0x7F) {  // the common case: a printable character
      Push(K(kAscii.scan[b], b));
      ++i;
      continue;
    }
    const Token token = parser.Parse(p + i, n - i);
    if (token.status == Status::kNeedMore) {
      if (n - i > kMaxHeldBytes) {
        discarding_ = true;
        return n;
      }
      return i;
    }
    if (token.status == Status::kKey) {
      const Keystroke key = Map(token.event);
      if (key != kNone) Push(key);
    }
    i += token.length;
  }
  return i;
}

void KeyDecoder::Push(Keystroke key) {
  if (keys_.size() < kMaxQueuedKeys) keys_.push_back(key);
}

}  // namespace kalendrix
