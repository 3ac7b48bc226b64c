// The screens that the program shows on the in-memory platform for a
// script of keys, in the form in which the console probe reads a console
// back: for the console test, which types the same keys into the real
// console and compares.
//   memory_screens SCRIPT
// SCRIPT holds one step a line, each a list of keystrokes written scan/char
// in hexadecimal (1c/0d is Enter). Step 0 is the start, with no key typed.
// For each step the program runs anew with the keys of the steps up to it,
// typed one step at a time, until it waits for a key that the script does
// not hold or ends, and the screen is written:
//   step N
//   cursor ROW COLUMN SIZE VISIBLE   (from 0; the console's cursor size)
//   text HH..  and  attr HH..        (per row: character and attribute bytes
//                                     as the console shows them)
//   end STATUS                       (when the run ended)
#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/run.hpp"
#include "platform/kit/cp437.hpp"
#include "platform/windows/console_cells.hpp"
#include "tests/support/memory_platform.hpp"

namespace kalendrix {
namespace {

using Step = std::vector<Keystroke>;

std::optional<std::vector<Step>> ReadScript(const char* path) {
  std::ifstream file(path);
  if (!file) return std::nullopt;
  std::vector<Step> steps;
  std::string line;
  while (std::getline(file, line)) {
    std::istringstream words(line);
    std::string word;
    Step step;
    while (words >> word) {
      unsigned scan = 0;
      unsigned character = 0;
      if (std::sscanf(word.c_str(), "%x/%x", &scan, &character) != 2 ||
          scan > 0xFF || character > 0xFF) {
        return std::nullopt;
      }
      step.push_back(Keystroke{static_cast<std::uint8_t>(character),
                               static_cast<std::uint8_t>(scan)});
    }
    steps.push_back(std::move(step));
  }
  return steps;
}

std::string Screen(std::size_t number, const std::vector<Step>& steps) {
  MemoryPlatform platform;
  for (std::size_t i = 0; i < number; ++i) platform.TypeLater(steps[i]);
  std::optional<ProcessEnd> end;
  try {
    end = RunProgram(platform);
  } catch (const ScriptExhausted&) {
  }
  std::string text = "step " + std::to_string(number) + "\n";
  const CONSOLE_CURSOR_INFO cursor = ConsoleCursor(platform.CursorShape());
  char line[64];
  std::snprintf(line, sizeof line, "cursor %d %d %lu %d\n",
                platform.CursorRow(), platform.CursorColumn(),
                static_cast<unsigned long>(cursor.dwSize),
                cursor.bVisible ? 1 : 0);
  text += line;
  for (int row = 0; row < platform.Height(); ++row) {
    std::string chars = "text ";
    std::string attrs = "attr ";
    for (int column = 0; column < platform.Width(); ++column) {
      const CHAR_INFO shown = ConsoleCell(platform.GetCell(row, column));
      const auto byte = UnicodeToCp437(shown.Char.UnicodeChar);
      std::snprintf(line, sizeof line, "%02x", byte ? *byte : 0x3F);
      chars += line;
      std::snprintf(line, sizeof line, "%02x", shown.Attributes & 0xFF);
      attrs += line;
    }
    text += chars + "\n" + attrs + "\n";
  }
  if (end) text += "end " + std::to_string(end->status) + "\n";
  return text;
}

}  // namespace
}  // namespace kalendrix

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: memory_screens SCRIPT\n";
    return 2;
  }
  const auto steps = kalendrix::ReadScript(argv[1]);
  if (!steps) {
    std::cerr << "memory_screens: cannot read the script " << argv[1] << "\n";
    return 2;
  }
  for (std::size_t number = 0; number <= steps->size(); ++number) {
    std::cout << kalendrix::Screen(number, *steps);
  }
  return 0;
}
