/*
 * Checks how argument lists become requests and how the help and version texts read, in both the
 * POSIX and the Windows style. One table gives the request expected in each style, and every row
 * is read once per style. The text tests pin the line ends, LF for POSIX and CR LF for Windows,
 * and the examples each help shows.
 */
#include "app/command_line.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace kalendrix {
namespace {

using Style = CommandLineStyle;

CommandRequest Read(std::vector<const char*> arguments, Style style) {
  return ReadCommandLine(arguments, style);
}

TEST(CommandLine, HelpAndVersionRequestsOfEachSystem) {
  struct Case {
    std::vector<const char*> arguments;
    CommandRequest posix;
    CommandRequest windows;
  };
  // In the row with dates.txt, the POSIX style passes over "/?" and reaches "--version", while the
  // Windows style stops at "/?". The last row joins near misses: one wrongly recognised would turn
  // kRun into another request.
  const Case cases[] = {
      {{}, CommandRequest::kRun, CommandRequest::kRun},
      {{"--help"}, CommandRequest::kHelp, CommandRequest::kHelp},
      {{"-h"}, CommandRequest::kHelp, CommandRequest::kHelp},
      // Paths on a POSIX system, switches on Windows.
      {{"/?"}, CommandRequest::kRun, CommandRequest::kHelp},
      {{"/h"}, CommandRequest::kRun, CommandRequest::kHelp},
      {{"/H"}, CommandRequest::kRun, CommandRequest::kHelp},
      {{"-?"}, CommandRequest::kRun, CommandRequest::kHelp},
      {{"/help"}, CommandRequest::kRun, CommandRequest::kHelp},
      {{"/HELP"}, CommandRequest::kRun, CommandRequest::kHelp},
      {{"--version"}, CommandRequest::kVersion, CommandRequest::kVersion},
      // The first request decides; anything else is ignored.
      {{"--version", "-h"}, CommandRequest::kVersion, CommandRequest::kVersion},
      {{"dates.txt", "/?", "--version"},
       CommandRequest::kVersion,
       CommandRequest::kHelp},
      {{"-help", "--HELP", "/hh", "/helpme", "h", "-v", "?", "/-?"},
       CommandRequest::kRun,
       CommandRequest::kRun},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const char* a : c.arguments) shown += std::string(a) + " ";
    EXPECT_EQ(Read(c.arguments, Style::kPosix), c.posix) << shown;
    EXPECT_EQ(Read(c.arguments, Style::kWindows), c.windows) << shown;
  }
}

TEST(CommandLine, WindowsHelpEndsEveryLineWithCrLfAndShowsItsShells) {
  const std::string help = HelpText(Style::kWindows);
  // Must stop the test here: on a shorter text, size() - 2 wraps around and substr throws.
  ASSERT_GE(help.size(), 2u);
  EXPECT_EQ(help.substr(help.size() - 2), "\r\n");
  for (std::size_t at = help.find('\n'); at != std::string::npos;
       at = help.find('\n', at + 1)) {
    // An LF at byte 0 has no byte before it, and at - 1 would wrap around.
    ASSERT_GT(at, 0u);
    EXPECT_EQ(help[at - 1], '\r') << "a bare LF at byte " << at;
  }
  EXPECT_NE(help.find("  kalendrix < dates.txt > spans.txt\r\n"),
            std::string::npos);
  EXPECT_NE(help.find("  type dates.txt | kalendrix\r\n"), std::string::npos);
  EXPECT_NE(help.find("CR LF"), std::string::npos);
  EXPECT_EQ(help.find("printf"), std::string::npos);
}

TEST(CommandLine, PosixHelpHasLfLineEndsAndAPipeExample) {
  const std::string help = HelpText(Style::kPosix);
  EXPECT_EQ(help.find('\r'), std::string::npos);
  EXPECT_EQ(help.back(), '\n');
  // The doubled backslashes stand for a visible \r that printf itself converts, so the example
  // adds no CR byte.
  EXPECT_NE(help.find("  printf '1,31,2000\\r3,1,2000\\rE' | kalendrix\n"),
            std::string::npos);
}

TEST(CommandLine, VersionText) {
  EXPECT_EQ(VersionText("1.2.3", Style::kPosix), "kalendrix 1.2.3\n");
  EXPECT_EQ(VersionText("1.2.3", Style::kWindows), "kalendrix 1.2.3\r\n");
}

}  // namespace
}  // namespace kalendrix
