#include "platform/terminal/terminal_description.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <string>

namespace kalendrix {
namespace {

// The magic numbers of the two formats: 16-bit numbers, and 32-bit ones.
constexpr int kMagic16 = 0432;
constexpr int kMagic32 = 01036;
// The capabilities' places in the boolean and string sections.
constexpr int kBackColorErase = 28;  // bce
constexpr int kColumnAddress = 8;    // hpa
constexpr int kEraseChars = 37;      // ech
constexpr int kRowAddress = 127;     // vpa
// Entries are a few kilobytes; anything longer is not read whole.
constexpr std::size_t kMaxEntry = 32768;

constexpr std::array<std::string_view, 3> kSystemDirs = {
    "/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"};

int Short(std::string_view bytes, std::size_t at) {
  const auto low = static_cast<std::uint8_t>(bytes[at]);
  const auto high = static_cast<std::uint8_t>(bytes[at + 1]);
  return static_cast<std::int16_t>(low | (high << 8));
}

// The whole file, or empty when it cannot be read or is too long.
std::string ReadEntry(const std::string& path) {
  std::string bytes;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return bytes;
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
    if (bytes.size() > kMaxEntry) {
      bytes.clear();
      break;
    }
  }
  close(fd);
  return bytes;
}

// The entry of `name` in the directory `dir`, which keeps entries under
// their first character or, on some systems, its two hex digits.
std::optional<TerminalDescription> FindIn(std::string_view dir,
                                          std::string_view name) {
  if (dir.empty()) return std::nullopt;
  static constexpr char kHex[] = "0123456789abcdef";
  const auto first = static_cast<std::uint8_t>(name[0]);
  const std::string base = std::string(dir) + "/";
  for (const std::string& sub :
       {std::string(1, name[0]),
        std::string{kHex[first >> 4], kHex[first & 15]}}) {
    const std::string bytes = ReadEntry(base + sub + "/" + std::string(name));
    if (!bytes.empty()) return ParseTerminalDescription(bytes);
  }
  return std::nullopt;
}

}  // namespace

std::optional<TerminalDescription> ParseTerminalDescription(
    std::string_view entry) {
  constexpr std::size_t kHeader = 12;
  if (entry.size() < kHeader) return std::nullopt;
  const int magic = Short(entry, 0);
  const int names_size = Short(entry, 2);
  const int bool_count = Short(entry, 4);
  const int number_count = Short(entry, 6);
  const int string_count = Short(entry, 8);
  if ((magic != kMagic16 && magic != kMagic32) || names_size < 0 ||
      bool_count < 0 || number_count < 0 || string_count < 0) {
    return std::nullopt;
  }
  const std::size_t number_size = magic == kMagic16 ? 2 : 4;
  const std::size_t bools_at = kHeader + static_cast<std::size_t>(names_size);
  std::size_t numbers_at = bools_at + static_cast<std::size_t>(bool_count);
  // The numbers start on an even byte.
  if (numbers_at % 2 != 0) ++numbers_at;
  const std::size_t strings_at =
      numbers_at + static_cast<std::size_t>(number_count) * number_size;
  if (strings_at + static_cast<std::size_t>(string_count) * 2 > entry.size()) {
    return std::nullopt;
  }
  const auto has_bool = [&](int index) {
    return index < bool_count &&
           entry[bools_at + static_cast<std::size_t>(index)] == 1;
  };
  // An absent string's offset is -1, a cancelled one's -2.
  const auto has_string = [&](int index) {
    return index < string_count &&
           Short(entry, strings_at + static_cast<std::size_t>(index) * 2) >= 0;
  };
  return TerminalDescription{
      .background_colour_erase = has_bool(kBackColorErase),
      .erase_characters = has_string(kEraseChars),
      .column_address = has_string(kColumnAddress),
      .row_address = has_string(kRowAddress)};
}

std::optional<TerminalDescription> FindTerminalDescription(
    std::string_view name, const TerminfoPlaces& places) {
  // A name is one file name: nothing that reaches another directory.
  if (name.empty() || name.size() > 255 || name[0] == '.' ||
      name.find('/') != std::string_view::npos) {
    return std::nullopt;
  }
  if (auto found = FindIn(places.terminfo, name)) return found;
  if (!places.home.empty()) {
    if (auto found = FindIn(std::string(places.home) + "/.terminfo", name)) {
      return found;
    }
  }
  std::string_view dirs = places.terminfo_dirs;
  while (!dirs.empty()) {
    const std::size_t colon = dirs.find(':');
    const std::string_view dir = dirs.substr(0, colon);
    if (dir.empty()) {
      for (const std::string_view system : kSystemDirs) {
        if (auto found = FindIn(system, name)) return found;
      }
    } else if (auto found = FindIn(dir, name)) {
      return found;
    }
    if (colon == std::string_view::npos) break;
    dirs.remove_prefix(colon + 1);
  }
  for (const std::string_view system : kSystemDirs) {
    if (auto found = FindIn(system, name)) return found;
  }
  return std::nullopt;
}

}  // namespace kalendrix
