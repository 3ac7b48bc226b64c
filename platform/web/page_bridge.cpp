#include "platform/web/page_bridge.hpp"

#include <emscripten.h>

#include <cstring>
#include <optional>
#include <string_view>

#include "platform/web/browser_keys.hpp"
#include "platform/web/page_glyph.hpp"
#include "platform/web/page_keys.hpp"

namespace {

kalendrix::WebPlatform* page_platform = nullptr;

// Where the page writes a key's `key` and `code` names as UTF-8 before it
// calls kalendrix_key: two NUL-ended fields of kKeyNameSize bytes.
constexpr std::size_t kKeyNameSize = 64;
char key_names[2 * kKeyNameSize];

std::string_view KeyName(const char* field) {
  return std::string_view(field, strnlen(field, kKeyNameSize));
}

EM_JS(void, PageEnded, (int status), { Module.kalendrixEnded(status); });

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE char* kalendrix_key_names() { return key_names; }
EMSCRIPTEN_KEEPALIVE int kalendrix_key_name_size() {
  return static_cast<int>(kKeyNameSize);
}

// A keydown with the names written to kalendrix_key_names(): 1 when the
// program takes the key (the page then keeps it from the browser), 0 for
// keys it leaves to the browser.
EMSCRIPTEN_KEEPALIVE int kalendrix_key(unsigned mods) {
  if (page_platform == nullptr) return 0;
  const std::optional<kalendrix::KeyEvent> event = kalendrix::PageKeyEvent(
      KeyName(key_names), KeyName(key_names + kKeyNameSize), mods);
  return event && !kalendrix::LeftToBrowser(*event) &&
                 page_platform->TakeKeyEvent(*event)
             ? 1
             : 0;
}

// One character of pasted text.
EMSCRIPTEN_KEEPALIVE int kalendrix_paste(unsigned character,
                                         unsigned previous) {
  if (page_platform == nullptr) return 0;
  const std::optional<kalendrix::KeyEvent> event =
      kalendrix::PastedKeyEvent(character, previous);
  return event && page_platform->TakeKeyEvent(*event) ? 1 : 0;
}

// The code point that the page draws for a cell's byte: the glyph of the
// program's code page, a blank for 0.
EMSCRIPTEN_KEEPALIVE unsigned kalendrix_glyph(int byte) {
  return kalendrix::PageGlyph(static_cast<std::uint8_t>(byte));
}

}  // extern "C"

namespace kalendrix {

void AttachPage(WebPlatform& platform) { page_platform = &platform; }
void DetachPage() { page_platform = nullptr; }
void TellPageEnded(int status) { PageEnded(status); }

}  // namespace kalendrix
