// The screens that the browser edition must show for a script of page
// events, from the whole program on the in-memory platform: prints, as
// JSON, the screen each time the program waits for a key (once at the
// start, then after each event) and when it ends. The browser tests send
// the same events to the page and compare what it draws with this.
//
// The script, on standard input, holds one event a line, fields split by
// tabs:
//   key  <KeyboardEvent.key>  <KeyboardEvent.code>  <modifier bits>
//   paste  <code points in hex, split by commas>
// Each event is sent once the program waits for a key, as the tests do.
#include <cstdio>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/run.hpp"
#include "platform/kit/pc_keys.hpp"
#include "platform/web/browser_keys.hpp"
#include "platform/web/page_glyph.hpp"
#include "platform/web/page_keys.hpp"
#include "tests/support/memory_platform.hpp"

namespace kalendrix {
namespace {

std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab - start));
    if (tab == std::string::npos) return fields;
    start = tab + 1;
  }
}

// The keystrokes of one line of the script.
std::vector<Keystroke> Keystrokes(const std::string& line) {
  std::vector<Keystroke> keys;
  const std::vector<std::string> fields = Fields(line);
  auto add = [&keys](const std::optional<KeyEvent>& event) {
    if (!event) return;
    if (const std::optional<Keystroke> key = PcKeystroke(*event)) {
      keys.push_back(*key);
    }
  };
  if (fields[0] == "key" && fields.size() == 4) {
    const std::optional<KeyEvent> event = PageKeyEvent(
        fields[1], fields[2], static_cast<unsigned>(std::stoul(fields[3])));
    if (event && !LeftToBrowser(*event)) add(event);
  } else if (fields[0] == "paste" && fields.size() == 2) {
    std::istringstream codes(fields[1]);
    std::string code;
    char32_t previous = 0;
    while (std::getline(codes, code, ',')) {
      const auto character =
          static_cast<char32_t>(std::stoul(code, nullptr, 16));
      add(PastedKeyEvent(character, previous));
      previous = character;
    }
  } else if (!line.empty()) {
    throw std::invalid_argument("unknown script line: " + line);
  }
  return keys;
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// A JSON string of a row's glyphs; the only characters to escape are the
// quote and the backslash, since no glyph is a control character.
void AppendRow(std::string& out, const MemoryPlatform& platform, int row) {
  out += '"';
  for (int column = 0; column < platform.Width(); ++column) {
    const char32_t glyph = PageGlyph(platform.GetCell(row, column).character);
    if (glyph == U'"' || glyph == U'\\') out += '\\';
    AppendUtf8(out, glyph);
  }
  out += '"';
}

class ScriptedPlatform : public MemoryPlatform {
 public:
  explicit ScriptedPlatform(std::vector<std::string> script)
      : script_(std::move(script)) {}

  void WaitForKey() override {
    while (keys_waiting() == 0) {
      Snapshot();
      if (next_line_ == script_.size()) throw ScriptExhausted{};
      TypeKeys(Keystrokes(script_[next_line_++]));
    }
  }
  Keystroke ReadKey() override {
    const Keystroke key = MemoryPlatform::ReadKey();
    taken_.push_back(key);
    return key;
  }
  // The tests send an event only once the program waits for a key, never
  // during the pause.
  void Pause() override {}

  void Snapshot() {
    std::string& out = snapshots_.emplace_back("{\"rows\":[");
    for (int row = 0; row < Height(); ++row) {
      if (row > 0) out += ',';
      AppendRow(out, *this, row);
    }
    out += "],\"attributes\":[";
    for (int row = 0; row < Height(); ++row) {
      out += row > 0 ? ",[" : "[";
      for (int column = 0; column < Width(); ++column) {
        if (column > 0) out += ',';
        out += std::to_string(GetCell(row, column).attribute);
      }
      out += ']';
    }
    const std::uint16_t shape = CursorShape();
    const int start = (shape >> 8) & 0x1F;
    const int end = std::min(shape & 0x1F, 7);
    const bool visible = (shape & 0x2000) == 0 && start <= end;
    const bool insert = visible && end - start >= 1;
    out += "],\"cursor\":{\"row\":" + std::to_string(cursor_row()) +
           ",\"col\":" + std::to_string(cursor_column()) +
           ",\"visible\":" + (visible ? "true" : "false") +
           ",\"insert\":" + (insert ? "true" : "false") + "}}";
  }

  std::string Json(bool exited, int status) const {
    std::string out = "{\"snapshots\":[";
    for (std::size_t i = 0; i < snapshots_.size(); ++i) {
      if (i > 0) out += ",\n";
      out += snapshots_[i];
    }
    out += "],\n\"keystrokes\":[";
    for (std::size_t i = 0; i < taken_.size(); ++i) {
      if (i > 0) out += ',';
      out += "{\"character\":" + std::to_string(taken_[i].character) +
             ",\"scan\":" + std::to_string(taken_[i].scan) + "}";
    }
    out += "],\"exited\":" + std::string(exited ? "true" : "false") +
           ",\"status\":" + (exited ? std::to_string(status) : "null") + "}\n";
    return out;
  }

 private:
  std::vector<std::string> script_;
  std::size_t next_line_ = 0;
  std::vector<std::string> snapshots_;
  std::vector<Keystroke> taken_;
};

}  // namespace
}  // namespace kalendrix

int main() {
  std::vector<std::string> script;
  for (std::string line; std::getline(std::cin, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    script.push_back(line);
  }
  try {
    kalendrix::ScriptedPlatform platform(std::move(script));
    bool exited = false;
    int status = 0;
    try {
      status = kalendrix::RunProgram(platform).status;
      exited = true;
      platform.Snapshot();
    } catch (const kalendrix::ScriptExhausted&) {
    }
    std::fputs(platform.Json(exited, status).c_str(), stdout);
    return 0;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "web_screen_script: %s\n", error.what());
    return 1;
  }
}
