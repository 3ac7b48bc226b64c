#include "platform/terminal/terminal_description.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/shell_helpers.hpp"

namespace kalendrix {
namespace {

namespace fs = std::filesystem;
using shell::Shell;

// The four capabilities as infocmp reads the installed entry; none when
// infocmp does not know the terminal.
std::optional<TerminalDescription> AsInfocmpReadsIt(const std::string& name) {
  const std::string listed = Shell("infocmp -1 " + name + " 2>/dev/null");
  if (listed.empty()) return std::nullopt;
  const auto has = [&](const std::string& capability) {
    return listed.find("\t" + capability) != std::string::npos;
  };
  return TerminalDescription{.background_colour_erase = has("bce,"),
                             .erase_characters = has("ech="),
                             .column_address = has("hpa="),
                             .row_address = has("vpa=")};
}

// The installed entries, in the 16-bit and the 32-bit number formats, read
// as the terminfo library reads them.
TEST(TerminalDescriptionTest, InstalledEntriesReadAsInfocmpReadsThem) {
  if (Shell("command -v infocmp").empty()) GTEST_SKIP() << "no infocmp";
  int compared = 0;
  for (const char* name : {"xterm-256color", "eterm-color", "screen",
                           "tmux-256color", "linux", "vt220", "Eterm"}) {
    SCOPED_TRACE(name);
    const std::optional<TerminalDescription> expected = AsInfocmpReadsIt(name);
    if (!expected) continue;
    EXPECT_EQ(FindTerminalDescription(name, {}), expected);
    ++compared;
  }
  EXPECT_GE(compared, 3) << "too few terminal descriptions installed";
}

// A minimal entry: the header, no names, `bools` booleans and `strings`
// string offsets, all absent but those set to 0.
std::string Entry(int bools, int strings, std::initializer_list<int> set_bools,
                  std::initializer_list<int> set_strings, int magic = 0432) {
  std::string bytes;
  const auto put = [&bytes](int value) {
    bytes.push_back(static_cast<char>(value & 0xFF));
    bytes.push_back(static_cast<char>((value >> 8) & 0xFF));
  };
  for (const int value : {magic, 0, bools, 0, strings, 0}) put(value);
  std::string flags(static_cast<std::size_t>(bools), '\0');
  for (const int b : set_bools) flags[static_cast<std::size_t>(b)] = 1;
  bytes += flags;
  if (bytes.size() % 2 != 0) bytes.push_back('\0');
  for (int k = 0; k < strings; ++k) {
    bool set = false;
    for (const int s : set_strings) set = set || s == k;
    put(set ? 0 : -1);
  }
  return bytes;
}

TEST(TerminalDescriptionTest, EntriesOfEveryShapeAndBrokenOnes) {
  EXPECT_EQ(ParseTerminalDescription(Entry(29, 128, {28}, {8, 37, 127})),
            (TerminalDescription{true, true, true, true}));
  EXPECT_EQ(ParseTerminalDescription(Entry(29, 128, {}, {8}, 01036)),
            (TerminalDescription{false, false, true, false}));
  // Short sections lack what lies beyond them.
  EXPECT_EQ(ParseTerminalDescription(Entry(5, 10, {}, {8})),
            (TerminalDescription{false, false, true, false}));
  // A cancelled string (-2) is absent.
  std::string cancelled = Entry(29, 128, {}, {37});
  const std::size_t offset = 12 + 29 + 1 + 37 * 2;
  cancelled[offset] = static_cast<char>(0xFE);
  cancelled[offset + 1] = static_cast<char>(0xFF);
  EXPECT_EQ(ParseTerminalDescription(cancelled), TerminalDescription{});
  // No entry at all: a wrong magic number, cut short, a negative count.
  EXPECT_EQ(ParseTerminalDescription(Entry(29, 128, {28}, {}, 0x1234)),
            std::nullopt);
  EXPECT_EQ(ParseTerminalDescription(Entry(29, 128, {28}, {}).substr(0, 60)),
            std::nullopt);
  EXPECT_EQ(ParseTerminalDescription(Entry(29, -3, {28}, {})), std::nullopt);
  EXPECT_EQ(ParseTerminalDescription(""), std::nullopt);
}

// TERMINFO, ~/.terminfo and TERMINFO_DIRS come before the system's
// directories, under the name's first letter or its hex code; a name that
// could reach another directory is not looked for.
TEST(TerminalDescriptionTest, LookedForWhereTheTerminfoLibraryLooks) {
  const fs::path dir = fs::path(::testing::TempDir()) /
                       ("kalendrix-terminfo-" + std::to_string(getpid()));
  fs::create_directories(dir / "own" / "x");
  fs::create_directories(dir / "home" / ".terminfo" / "78");
  fs::create_directories(dir / "more" / "x");
  std::ofstream(dir / "own" / "x" / "xterm-256color")
      << Entry(29, 128, {}, {8});
  std::ofstream(dir / "home" / ".terminfo" / "78" / "xterm-home")
      << Entry(29, 128, {28}, {});
  std::ofstream(dir / "more" / "x" / "xterm-more") << Entry(29, 128, {}, {127});
  const std::string own = (dir / "own").string();
  const std::string home = (dir / "home").string();
  const std::string dirs =
      (dir / "nowhere").string() + "::" + (dir / "more").string();
  const TerminfoPlaces places{own, home, dirs};
  EXPECT_EQ(FindTerminalDescription("xterm-256color", places),
            (TerminalDescription{false, false, true, false}));
  EXPECT_EQ(FindTerminalDescription("xterm-home", places),
            (TerminalDescription{true, false, false, false}));
  EXPECT_EQ(FindTerminalDescription("xterm-more", places),
            (TerminalDescription{false, false, false, true}));
  EXPECT_EQ(FindTerminalDescription("no-such-terminal-here", places),
            std::nullopt);
  for (const char* name :
       {"", "../x/xterm-256color", "x/xterm-256color", ".hidden"}) {
    EXPECT_EQ(FindTerminalDescription(name, places), std::nullopt) << name;
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace kalendrix
