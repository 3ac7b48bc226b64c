// The entry line editor: reads one line of text from the keyboard (or from
// redirected standard input) with its editing keys, echoes it through the
// text screen while it is typed, and ends on Enter. The break key and the end
// of redirected input end the whole run from inside it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/platform.hpp"
#include "runtime/run_frame.hpp"
#include "screen/text_screen.hpp"

namespace kalendrix {

// The line being edited. One buffer serves every line; nothing of it
// survives from one line to the next.
struct EntryBuffer {
  static constexpr int kMaxLength = 255;
  static constexpr int kMaxPending = 16;

  // The typed characters, codes 1 to 255, closed by a 0 byte.
  std::array<std::uint8_t, kMaxLength + 1> text{};
  int length = 0;
  // Index of the character under the cursor; `length` when the cursor stands
  // in the cell after the last character.
  int edit_position = 0;
  // Off: typed characters replace those at the edit position; on: they are
  // inserted there.
  bool insert_mode = false;
  // Characters typed while further keys were waiting, not yet placed.
  std::array<std::uint8_t, kMaxPending> pending{};
  int pending_count = 0;

  // The text, valid until the buffer changes.
  std::string_view Text() const;
  // Empty again, in overwrite mode, with nothing pending. Only the text's
  // first `length` characters are ever read, so the rest is left as it is.
  void Clear();
};

class LineEditor {
 public:
  LineEditor(TextScreen& screen, RunFrame& frame);

  // Reads and edits one line up to Enter and returns its text (bytes 1 to
  // 255). Does not return on the break key (the run ends through
  // BreakProgram) or at the end of redirected input (error "Input past end
  // of file"). The text stays valid until the next line is edited.
  std::string_view EditEntryLine();
  // With standard input and output both redirected, nothing is shown: the
  // next line is then taken in one pass when it is read ahead whole (plain
  // characters and Enter), with the text EditEntryLine would give it and
  // nothing written. Nothing, with nothing taken, for any other input,
  // which EditEntryLine then takes byte by byte.
  std::optional<std::string_view> TakeReadAheadLine();

  const EntryBuffer& buffer() const { return buffer_; }

 private:
  // What a key does; each key of the keyboard or byte of redirected input
  // maps to one of these.
  enum class Command {
    kCharacter,
    kEnter,
    kBackspace,
    kDelete,
    kLeft,
    kRight,
    kHome,
    kEnd,
    kWordLeft,
    kWordRight,
    kEraseToEnd,
    kErase,
    kInsert,
    kTab,
    kKeyLabels,
    kNothing,  // a key without effect that still ends insert mode
    kBreak,
    kSilent,  // a key without effect and without bell
    kBell,
    kIgnore,
  };

  static Command KeyCommand(Keystroke key);
  static constexpr Command ByteCommand(std::uint8_t byte);

  // Carries out one key; returns true when the key was Enter.
  bool Act(Command command, std::uint8_t character);

  // With nothing shown, the characters at the front of the input already
  // read ahead only join the pending group: they are taken in one pass, as
  // AddPending would take them one by one.
  void TakeCharacters(Platform& platform);
  // The same at the start of a line, for a line read ahead whole: its
  // plain characters, no more than the text holds, and Enter. They become
  // the text in one pass over them, as their groups would one after
  // another, and true is given; false, with nothing taken, for any other
  // input.
  bool TakeWholeLine(Platform& platform);
  // A byte of redirected input that is placed as a character.
  static bool IsPlainCharacter(std::uint8_t byte) { return kPlainBytes[byte]; }
  // IsPlainCharacter for every byte, looked up.
  static const std::array<bool, 256> kPlainBytes;
  // The number of plain characters at the front of `bytes`.
  static std::size_t PlainRun(std::span<const std::uint8_t> bytes);
  void AddPending(std::uint8_t character);
  void PlacePending();
  // Places `count` characters at the edit position as one step, or refuses
  // them all with the bell when the text would grow past its limit.
  void Place(const std::uint8_t* characters, int count);
  void Remove(int from, int count);
  void MoveTo(int position);

  // --- The echo.
  // Rewrites the cells from `from` to the end of the text, blanks the cells
  // that a text of `old_length` held beyond it, and brings the cursor back to
  // the edit position.
  void ShowChange(int from, int old_length);
  // Moves the screen cursor cell by cell to the cell of `index`.
  void MoveCursor(int index);
  void CursorBack();
  void PutCellAt(int index);
  // A cursor that has passed the last column goes on to the next row at once.
  void KeepCursorOnText();
  void ToggleKeyLabelLine();

  TextScreen& screen_;
  RunFrame& frame_;
  EntryBuffer buffer_;
  // Nothing is shown when both standard input and output are redirected.
  bool silent_ = false;
  // The index in the text of the cell the screen cursor stands on.
  int cursor_index_ = 0;
};

}  // namespace kalendrix
