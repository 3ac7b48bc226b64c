/*
 * Joins the program's blocking calls to the page's script: key events come in as queued
 * keystrokes, and Update sends out the gathered output text and the screen. A wait on an empty
 * queue and a pause both run Update before they suspend, so the page shows the latest screen
 * meanwhile.
 */
#include "platform/web/web_platform.hpp"

#include <emscripten.h>

#include "platform/kit/pc_keys.hpp"

namespace kalendrix {
namespace {

static_assert(sizeof(Cell) == 2, "the page reads two bytes per cell");

// --- The page's side: functions of the Module object that the page made.

EM_JS(void, PageShow,
      (const void* cells, const void* rows, int width, int height, int row,
       int column, int shape),
      {
        Module.kalendrixShow(cells, rows, width, height, row, column, shape);
      });

EM_JS(void, PageBell, (), { Module.kalendrixBell(); });

EM_JS(void, PageKeyTaken, (int character, int scan),
      { Module.kalendrixKeyTaken(character, scan); });

EM_JS(void, PageWakeWaiter, (), { Module.kalendrixWake(); });

EM_JS(void, PageLog, (const char* text, int length),
      { Module.kalendrixLog(UTF8ToString(text, length)); });

// Resolves once the page has put a key on the queue (or woken the program
// for another reason): the program's stack is suspended meanwhile.
EM_ASYNC_JS(void, PageWaitForKey, (), { await Module.kalendrixWaitForKey(); });

}  // namespace

WebPlatform::WebPlatform() {
  memory_.Keep(kWidth, kHeight);
  // Sized once and only overwritten later, so the pointer that screen() and Update hand out stays
  // valid.
  changed_rows_.assign(static_cast<std::size_t>(kHeight), 0);
}

bool WebPlatform::TakeKeyEvent(const KeyEvent& event) {
  const std::optional<Keystroke> key = PcKeystroke(event);
  if (!key) return false;
  keys_.push_back(*key);
  // The keystroke is already queued, so the loop in WaitForKey ends when it resumes.
  PageWakeWaiter();
  return true;
}

PageScreen WebPlatform::screen() const {
  return {memory_.cells().data(), changed_rows_.data(), memory_.width(),
          memory_.height()};
}

void WebPlatform::Bell() { PageBell(); }

void WebPlatform::WaitForKey() {
  // Type-ahead skips the update: the screen stays as last sent until the queue runs dry.
  if (!keys_.empty()) return;
  Update();
  while (keys_.empty()) PageWaitForKey();
}

Keystroke WebPlatform::ReadKey() {
  WaitForKey();
  const Keystroke key = keys_.front();
  keys_.pop_front();
  // Reported when the program takes the key, not when it is queued; keys dropped by
  // DiscardTypeAhead are not reported.
  PageKeyTaken(key.character, key.scan);
  return key;
}

void WebPlatform::Pause() {
  Update();
  emscripten_sleep(kPauseMs);
}

void WebPlatform::Update() {
  if (!stdout_.empty()) {
    PageLog(stdout_.data(), static_cast<int>(stdout_.size()));
    stdout_.clear();
  }
  // The flags are copied because ClearWritten resets the memory's own; the copy holds until the
  // next Update.
  for (int row = 0; row < memory_.height(); ++row) {
    changed_rows_[static_cast<std::size_t>(row)] = memory_.RowWritten(row);
  }
  PageShow(memory_.cells().data(), changed_rows_.data(), memory_.width(),
           memory_.height(), memory_.cursor_row(), memory_.cursor_column(),
           memory_.cursor_shape());
  memory_.ClearWritten();
}

}  // namespace kalendrix
