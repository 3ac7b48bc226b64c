#include "app/command_line.hpp"

#include <algorithm>
#include <array>

namespace kalendrix {
namespace {

// Whether `argument` is `word`, letters in either case.
bool SameLetters(std::string_view argument, std::string_view word) {
  return argument.size() == word.size() &&
         std::equal(argument.begin(), argument.end(), word.begin(),
                    [](char a, char b) {
                      return (a >= 'A' && a <= 'Z' ? a + ('a' - 'A') : a) == b;
                    });
}

bool IsHelp(std::string_view argument, CommandLineStyle style) {
  if (argument == "-h" || argument == "--help") return true;
  // A POSIX system has no switches with a slash: there `/?` and `/h` are
  // paths, ignored like any other argument. Windows programs take their
  // switches in either case, and `-?` as `/?`.
  return style == CommandLineStyle::kWindows &&
         (argument == "/?" || argument == "-?" || SameLetters(argument, "/h") ||
          SameLetters(argument, "/help"));
}

// The help's lines, each without its line end: the usage line, what
// Kalendrix does and how it is used, which every system shares, and the
// batch examples in each system's shell.
constexpr const char* kPosixUsage =
    "Usage: kalendrix [-h | --help] [--version]";
constexpr const char* kWindowsUsage =
    "Usage: kalendrix [/? | -h | --help] [--version]";

constexpr std::array kAbout = {
    "",
    "Counts the days between two dates and shows the span in days, years and",
    "hours, with a hint for the weekday of the starting date.",
    "",
    "Type each date as  month, day, year  (for example 1,31,2000) and press",
    "Enter. After the result, press N for the next computation or E to exit.",
    "",
    "With standard input or output redirected it works as a batch tool:",
};

constexpr std::array kPosixBatch = {
    "  printf '1,31,2000\\r3,1,2000\\rE' | kalendrix",
    "",
    "Other arguments are ignored.",
};

constexpr std::array kWindowsBatch = {
    "  kalendrix < dates.txt > spans.txt",
    "  type dates.txt | kalendrix",
    "A carriage return (CR) ends each line of input. Files from Windows",
    "editors end their lines with CR LF, whose LF then counts as a key of its",
    "own: see the README for how to convert them.",
    "",
    "Other arguments are ignored.",
};

template <std::size_t N>
void AddLines(std::string& text, const std::array<const char*, N>& lines,
              std::string_view line_end) {
  for (const char* line : lines) {
    text += line;
    text += line_end;
  }
}

}  // namespace

CommandRequest ReadCommandLine(std::span<const char* const> arguments,
                               CommandLineStyle style) {
  for (const char* argument : arguments) {
    if (IsHelp(argument, style)) return CommandRequest::kHelp;
    if (std::string_view(argument) == "--version") {
      return CommandRequest::kVersion;
    }
  }
  return CommandRequest::kRun;
}

std::string HelpText(CommandLineStyle style) {
  const bool windows = style == CommandLineStyle::kWindows;
  const std::string_view line_end = windows ? "\r\n" : "\n";
  std::string text = windows ? kWindowsUsage : kPosixUsage;
  text += line_end;
  AddLines(text, kAbout, line_end);
  if (windows) {
    AddLines(text, kWindowsBatch, line_end);
  } else {
    AddLines(text, kPosixBatch, line_end);
  }
  return text;
}

std::string VersionText(std::string_view version, CommandLineStyle style) {
  return "kalendrix " + std::string(version) +
         (style == CommandLineStyle::kWindows ? "\r\n" : "\n");
}

}  // namespace kalendrix
