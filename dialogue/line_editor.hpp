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

#include "dialogue/edit_command.hpp"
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
  // Echoes through `screen`; reads the keyboard, or redirected standard
  // input through `input` (the run's flags in `frame` tell which).
  LineEditor(TextScreen& screen, RunFrame& frame, Keyboard& keyboard,
             BlockReader& input);

  // Reads and edits one line up to Enter and returns its text (bytes 1 to
  // 255). Does not return on the break key (the run ends through
  // BreakProgram) or at the end of redirected input (error "Input past end
  // of file"). The text stays valid until the next line is edited.
  std::string_view EditEntryLine();

  const EntryBuffer& buffer() const { return buffer_; }

 private:
  using Command = EditCommand;

  // Carries out one key; returns true when the key was Enter.
  // A character joins the pending group, and Enter, after what is pending,
  // ends the line, in line; every other key is a command.
  bool Act(Command command, std::uint8_t character) {
    if (command == Command::kCharacter) {
      AddPending(character);
      return false;
    }
    PlacePending();
    if (command == Command::kEnter) {
      buffer_.insert_mode = false;
      return true;
    }
    ActOnCommand(command);
    return false;
  }
  // Carries out a command other than a character or Enter.
  void ActOnCommand(Command command);

  // The run of plain characters at the front of redirected input read
  // ahead, taken in one step with the result of taking them byte by byte;
  // a line of a date's length is one step and Enter.
  void TakePlainRun();
  void AddPending(std::uint8_t character);
  void PlacePending() {
    if (buffer_.pending_count > 0) PlaceGroup();
  }
  // Places the pending group, which is not empty.
  void PlaceGroup();
  // Places `count` characters at the edit position as one step, or refuses
  // them all with the bell when the text would grow past its limit.
  void Place(const std::uint8_t* characters, int count);
  void Remove(int from, int count);
  void MoveTo(int position);

  // --- The echo.
  // Rewrites the cells from `from` to the end of the text, blanks the cells
  // that a text of `old_length` held beyond it, and brings the cursor back to
  // the edit position.
  // Nothing is shown when silent.
  void ShowChange(int from, int old_length) {
    if (!silent_) ShowShownChange(from, old_length);
  }
  void ShowShownChange(int from, int old_length);
  // Moves the screen cursor cell by cell to the cell of `index`.
  void MoveCursor(int index);
  void CursorBack();
  void PutCellAt(int index);
  // A cursor that has passed the last column goes on to the next row at once.
  // Nothing is shown when silent, so there is nothing to do.
  void KeepCursorOnText() {
    if (!silent_) KeepCursorOnShownText();
  }
  void KeepCursorOnShownText();
  void ToggleKeyLabelLine();

  TextScreen& screen_;
  RunFrame& frame_;
  Keyboard& keyboard_;
  BlockReader& input_;
  EntryBuffer buffer_;
  // Nothing is shown when both standard input and output are redirected.
  bool silent_ = false;
  // The index in the text of the cell the screen cursor stands on.
  int cursor_index_ = 0;
};

}  // namespace kalendrix
