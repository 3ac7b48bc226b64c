#include "platform/kit/pc_keys.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/kit/cp437.hpp"
#include "tests/support/keystroke_print.hpp"

namespace kalendrix {

namespace {

// The keystroke table of every key (tests/platform/kit/pc_keys_table.inc).
constexpr std::string_view kTable =
#include "tests/platform/kit/pc_keys_table.inc"
    ;

// The table's names of the named keys, in the order of `Key`.
constexpr std::string_view kKeyNames[] = {
    "Up",    "Down",      "Left",  "Right",    "Home", "End",  "PgUp", "PgDn",
    "Ins",   "Del",       "Begin", "F1",       "F2",   "F3",   "F4",   "F5",
    "F6",    "F7",        "F8",    "F9",       "F10",  "F11",  "F12",  "Tab",
    "Enter", "Backspace", "Esc",   "PadEnter", "Pad*", "Pad+", "Pad-", "Pad/",
    "Pad.",  "Pad0",      "Pad1",  "Pad2",     "Pad3", "Pad4", "Pad5", "Pad6",
    "Pad7",  "Pad8",      "Pad9"};
static_assert(std::size(kKeyNames) == static_cast<std::size_t>(Key::kCount));

// A key's keystrokes alone and with Shift, Ctrl and Alt.
using Forms = std::array<std::optional<Keystroke>, 4>;

struct KeyTable {
  std::map<Key, Forms> named;
  std::map<char32_t, Forms> characters;  // every printable ASCII character
};

bool IsKeystroke(std::string_view token) {
  return token == "--" || (token.size() == 5 && token[2] == '/');
}

std::optional<Keystroke> ParseKeystroke(std::string_view token) {
  if (token == "--") return std::nullopt;
  const auto hex = [](std::string_view digits) {
    return static_cast<std::uint8_t>(
        std::stoi(std::string(digits), nullptr, 16));
  };
  return Keystroke{hex(token.substr(3, 2)), hex(token.substr(0, 2))};
}

KeyTable ReadTable() {
  KeyTable table;
  std::istringstream lines{std::string(kTable)};
  for (std::string line; std::getline(lines, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    std::vector<std::string> tokens;
    for (std::string word; words >> word;) tokens.push_back(word);
    const bool named = IsKeystroke(tokens.at(1));
    const std::size_t first = named ? 1 : 2;
    Forms forms;
    for (std::size_t i = 0; i < 4; ++i) {
      EXPECT_TRUE(IsKeystroke(tokens.at(first + i))) << line;
      forms[i] = ParseKeystroke(tokens[first + i]);
    }
    if (named) {
      const auto* name =
          std::find(std::begin(kKeyNames), std::end(kKeyNames), tokens[0]);
      EXPECT_NE(name, std::end(kKeyNames)) << line;
      const auto key = static_cast<Key>(name - std::begin(kKeyNames));
      EXPECT_TRUE(table.named.emplace(key, forms).second) << line;
      continue;
    }
    const auto character = [](const std::string& token) {
      return token == "SP" ? U' ' : static_cast<char32_t>(token.at(0));
    };
    // The shifted character gives the shifted keystroke alone or with
    // Shift, and the key's own with Ctrl and Alt.
    const Forms shifted = {forms[1], forms[1], forms[2], forms[3]};
    table.characters.emplace(character(tokens[0]), forms);
    table.characters.emplace(character(tokens[1]), shifted);
  }
  return table;
}

// The form the modifiers pick: Alt before Ctrl before Shift; Ctrl with Alt,
// and any modifier the PC lacks, give nothing.
std::optional<Keystroke> Pick(const Forms& forms, unsigned mods) {
  if ((mods & ~(kModShift | kModCtrl | kModAlt)) != 0) return std::nullopt;
  if ((mods & kModAlt) && (mods & kModCtrl)) return std::nullopt;
  if (mods & kModAlt) return forms[3];
  if (mods & kModCtrl) return forms[2];
  if (mods & kModShift) return forms[1];
  return forms[0];
}

TEST(PcKeysTest, TheTableHasEveryKey) {
  const KeyTable table = ReadTable();
  EXPECT_EQ(table.named.size(), static_cast<std::size_t>(Key::kCount));
  EXPECT_EQ(table.characters.size(), 0x7Fu - 0x20u);
}

// Every named key and every character with every set of modifier bits,
// against the table: ASCII by its rows, control characters never (they
// come as named keys or with Ctrl), and beyond ASCII the code page 437
// byte without a scan code, alone or with Shift only, unless the byte is a
// control code, whose glyph would act as that control's key.
TEST(PcKeysTest, EveryEventGivesTheKeystrokeOfTheTable) {
  const KeyTable table = ReadTable();
  for (const auto& [key, forms] : table.named) {
    for (unsigned mods = 0; mods < 256; ++mods) {
      ASSERT_EQ(PcKeystroke(KeyEvent::Named(key, mods)), Pick(forms, mods))
          << kKeyNames[static_cast<int>(key)] << " mods " << mods;
    }
  }
  const Forms none{};
  for (char32_t code = 0; code < 0x3000; ++code) {
    Forms forms = none;
    if (const auto row = table.characters.find(code);
        row != table.characters.end()) {
      forms = row->second;
    } else if (code >= 0x80) {
      const std::optional<std::uint8_t> byte = UnicodeToCp437(code);
      if (byte && *byte >= 0x20) {
        forms = {Keystroke{*byte, 0}, Keystroke{*byte, 0}, std::nullopt,
                 std::nullopt};
      }
    }
    for (unsigned mods = 0; mods < 256; ++mods) {
      ASSERT_EQ(PcKeystroke(KeyEvent::Character(code, mods)), Pick(forms, mods))
          << "U+" << std::hex << static_cast<unsigned>(code) << std::dec
          << " mods " << mods;
    }
  }
}

}  // namespace
}  // namespace kalendrix
