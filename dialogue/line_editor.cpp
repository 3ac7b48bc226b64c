#include "dialogue/line_editor.hpp"

#include <algorithm>
#include <cstring>
#include <optional>

#include "runtime/messages.hpp"

namespace kalendrix {
namespace {

constexpr int kTabStop = 8;
constexpr int kLabelWidth = 8;

// Only ASCII letters and digits make up a word, so a comma or point in a date separates two words
// for the word moves.
bool IsWordCharacter(std::uint8_t c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ||
         (c >= 'a' && c <= 'z');
}

}  // namespace

std::string_view EntryBuffer::Text() const {
  return std::string_view(reinterpret_cast<const char*>(text.data()),
                          static_cast<std::size_t>(length));
}

void EntryBuffer::Clear() {
  text[0] = 0;
  length = 0;
  edit_position = 0;
  insert_mode = false;
  pending_count = 0;
}

LineEditor::LineEditor(TextScreen& screen, RunFrame& frame, Keyboard& keyboard,
                       BlockReader& input)
    : screen_(screen), frame_(frame), keyboard_(keyboard), input_(input) {}

std::string_view LineEditor::EditEntryLine() {
  buffer_.Clear();
  cursor_index_ = 0;
  silent_ = frame_.input_redirected() && frame_.output_redirected();
  // A prompt that filled its row leaves the cursor behind the last column:
  // the text begins on the next row.
  KeepCursorOnText();

  if (frame_.input_redirected()) {
    for (;;) {
      // The plain characters read ahead are taken as one step; the byte
      // after them is read as the keyboard's keys are, with the cursor shown
      // while the read may wait.
      TakePlainRun();
      if (!silent_) screen_.ShowCursor(buffer_.insert_mode);
      const std::optional<std::uint8_t> byte = input_.ReadByte();
      if (!silent_) screen_.HideCursor();
      if (!byte) {
        PlacePending();
        MoveTo(buffer_.length);
        KeepCursorOnText();
        frame_.FatalError(message::kInputPastEndOfFile);
      }
      bool done = false;
      if (*byte == 254) {
        // A byte that the keyboard could not send: refused.
        PlacePending();
        screen_.SoundBell();
      } else {
        done = Act(ByteCommand(*byte), *byte);
      }
      KeepCursorOnText();
      if (done) return buffer_.Text();
    }
  }

  for (;;) {
    // Characters typed ahead are gathered; they are placed as soon as the
    // typist pauses.
    if (buffer_.pending_count > 0 && !keyboard_.KeyWaiting()) {
      PlacePending();
      KeepCursorOnText();
    }
    screen_.ShowCursor(buffer_.insert_mode);
    const Keystroke key = keyboard_.ReadKey();
    screen_.HideCursor();
    const bool done = Act(KeyCommand(key), key.character);
    KeepCursorOnText();
    if (done) return buffer_.Text();
  }
}

void LineEditor::ActOnCommand(Command command) {
  EntryBuffer& b = buffer_;
  switch (command) {
    case Command::kLeft:
    case Command::kRight:
    case Command::kHome:
    case Command::kEnd:
    case Command::kWordLeft:
    case Command::kWordRight:
    case Command::kEraseToEnd:
    case Command::kErase:
    case Command::kNothing:
    case Command::kBreak:
      b.insert_mode = false;
      break;
    default:
      break;
  }
  switch (command) {
    case Command::kCharacter:
    case Command::kEnter:
      break;
    case Command::kBackspace:
      if (b.edit_position > 0) {
        --b.edit_position;
        Remove(b.edit_position, 1);
      } else if (b.length > 0) {
        Remove(0, 1);
      }
      break;
    case Command::kDelete:
      if (b.edit_position < b.length) Remove(b.edit_position, 1);
      break;
    case Command::kLeft:
      if (b.edit_position > 0) MoveTo(b.edit_position - 1);
      break;
    case Command::kRight:
      if (b.edit_position < b.length) {
        MoveTo(b.edit_position + 1);
      } else {
        // At the end of the text Right types a blank.
        AddPending(' ');
      }
      break;
    case Command::kHome:
      MoveTo(0);
      break;
    case Command::kEnd:
      MoveTo(b.length);
      break;
    case Command::kWordLeft: {
      int position = b.edit_position;
      while (position > 0 && !IsWordCharacter(b.text[position - 1])) {
        --position;
      }
      while (position > 0 && IsWordCharacter(b.text[position - 1])) {
        --position;
      }
      MoveTo(position);
      break;
    }
    case Command::kWordRight: {
      int position = b.edit_position;
      while (position < b.length && IsWordCharacter(b.text[position])) {
        ++position;
      }
      while (position < b.length && !IsWordCharacter(b.text[position])) {
        ++position;
      }
      MoveTo(position);
      break;
    }
    case Command::kEraseToEnd:
      Remove(b.edit_position, b.length - b.edit_position);
      break;
    case Command::kErase:
      b.edit_position = 0;
      Remove(0, b.length);
      break;
    case Command::kInsert:
      b.insert_mode = !b.insert_mode;
      break;
    case Command::kTab: {
      const int count = kTabStop - b.edit_position % kTabStop;
      std::array<std::uint8_t, kTabStop> blanks;
      blanks.fill(' ');
      Place(blanks.data(), count);
      break;
    }
    case Command::kKeyLabels:
      ToggleKeyLabelLine();
      break;
    case Command::kNothing:
    case Command::kSilent:
    case Command::kIgnore:
      break;
    case Command::kBell:
      screen_.SoundBell();
      break;
    case Command::kBreak:
      // "*Break*" is written right behind the text.
      MoveTo(b.length);
      KeepCursorOnText();
      frame_.BreakProgram();
  }
}

void LineEditor::TakePlainRun() {
  const std::span<const std::uint8_t> unread = input_.Unread();
  EntryBuffer& b = buffer_;
  std::size_t run = 0;
  // The characters join the pending group as each would join it byte by
  // byte, and every full group is placed as the next character comes. A run
  // that ends inside the block read ahead is placed before any wait, and so
  // in one step with what is pending when the text holds all of it: each
  // group of it would then be placed in turn, with the same result.
  if (b.pending_count == 0 && !b.insert_mode && b.edit_position == b.length) {
    // Behind the end of the text, as at a line's start: each byte is copied
    // there as it is looked at, which for a run of a date's length costs
    // less than a scan and then a copy. Nothing behind the text's length is
    // ever read, so a run that is not placed this way leaves no trace.
    const int length = b.length;
    const std::size_t most = std::min(
        unread.size(),
        static_cast<std::size_t>(EntryBuffer::kMaxLength - length) + 1);
    std::uint8_t* const to = &b.text[static_cast<std::size_t>(length)];
    // Eight bytes at a time while none of them is below 32 or 254, which
    // makes every one a plain character; the rest one by one.
    constexpr std::uint64_t kOnes = 0x0101010101010101u;
    constexpr std::uint64_t kHighs = 0x8080808080808080u;
    while (run + 8 <= most) {
      std::uint64_t word;
      std::memcpy(&word, &unread[run], 8);
      const std::uint64_t below_32 = (word - kOnes * 32) & ~word & kHighs;
      const std::uint64_t at_254 =
          ((word ^ (kOnes * 254)) - kOnes) & ~(word ^ (kOnes * 254)) & kHighs;
      if ((below_32 | at_254) != 0) break;
      std::memcpy(&to[run], &word, 8);
      run += 8;
    }
    for (; run < most && IsPlainByte(unread[run]); ++run) {
      to[run] = unread[run];
    }
    if (run < most) {
      if (run == 0) return;
      b.length = length + static_cast<int>(run);
      b.text[static_cast<std::size_t>(b.length)] = 0;
      b.edit_position = b.length;
      ShowChange(length, length);
      KeepCursorOnText();
      input_.Skip(run);
      return;
    }
  }
  while (run < unread.size() && IsPlainByte(unread[run])) ++run;
  if (run == 0) return;
  const int count = b.pending_count + static_cast<int>(run);
  const int new_length = b.insert_mode
                             ? b.length + count
                             : std::max(b.length, b.edit_position + count);
  if (run < unread.size() && new_length <= EntryBuffer::kMaxLength) {
    PlacePending();
    Place(unread.data(), static_cast<int>(run));
    KeepCursorOnText();
    input_.Skip(run);
    return;
  }
  // Else group by group, as byte by byte: a full group is placed before the
  // next character joins it, and a cursor that placing left behind the last
  // column goes on to the next row, as after any key.
  for (std::size_t taken = 0; taken < run;) {
    if (b.pending_count == EntryBuffer::kMaxPending) {
      PlacePending();
      KeepCursorOnText();
    }
    const std::size_t room =
        static_cast<std::size_t>(EntryBuffer::kMaxPending - b.pending_count);
    const std::size_t piece = std::min(run - taken, room);
    std::memcpy(reinterpret_cast<char*>(
                    &b.pending[static_cast<std::size_t>(b.pending_count)]),
                reinterpret_cast<const char*>(&unread[taken]), piece);
    b.pending_count += static_cast<int>(piece);
    taken += piece;
  }
  input_.Skip(run);
}

void LineEditor::AddPending(std::uint8_t character) {
  if (buffer_.pending_count == EntryBuffer::kMaxPending) PlacePending();
  buffer_.pending[buffer_.pending_count++] = character;
}

void LineEditor::PlaceGroup() {
  const int count = buffer_.pending_count;
  buffer_.pending_count = 0;
  Place(buffer_.pending.data(), count);
}

[[gnu::always_inline]] inline void LineEditor::Place(
    const std::uint8_t* characters, int count) {
  EntryBuffer& b = buffer_;
  const int position = b.edit_position;
  const int old_length = b.length;
  const int new_length = b.insert_mode ? old_length + count
                                       : std::max(old_length, position + count);
  if (new_length > EntryBuffer::kMaxLength) {
    screen_.SoundBell();
    return;
  }
  if (b.insert_mode) {
    std::memmove(&b.text[position + count], &b.text[position],
                 static_cast<std::size_t>(old_length - position));
  }
  std::memcpy(&b.text[position], characters, static_cast<std::size_t>(count));
  b.length = new_length;
  b.text[new_length] = 0;
  b.edit_position = position + count;
  ShowChange(position, old_length);
}

// The range must lie inside the text. The edit position is not adjusted here, so a caller that
// needs another one sets it beforehand.
void LineEditor::Remove(int from, int count) {
  if (count <= 0) return;
  EntryBuffer& b = buffer_;
  const int old_length = b.length;
  std::memmove(&b.text[from], &b.text[from + count],
               static_cast<std::size_t>(old_length - from - count));
  b.length = old_length - count;
  b.text[b.length] = 0;
  ShowChange(from, old_length);
}

void LineEditor::MoveTo(int position) {
  buffer_.edit_position = position;
  MoveCursor(position);
}

void LineEditor::ShowShownChange(int from, int old_length) {
  MoveCursor(from);
  for (int index = from; index < buffer_.length; ++index) {
    screen_.PutChar(buffer_.text[index]);
  }
  for (int index = buffer_.length; index < old_length; ++index) {
    screen_.PutChar(' ');
  }
  cursor_index_ = std::max(buffer_.length, old_length);
  MoveCursor(buffer_.edit_position);
}

// Going left only moves the cursor, while going right rewrites the cells passed, with blanks
// beyond the text, so nothing shown changes.
void LineEditor::MoveCursor(int index) {
  if (silent_) return;
  while (cursor_index_ > index) CursorBack();
  while (cursor_index_ < index) PutCellAt(cursor_index_);
}

void LineEditor::CursorBack() {
  int row = screen_.cursor_row();
  int column = screen_.cursor_column() - 1;
  // Left of the first column lies the last column of the row above, as a long text runs over
  // several rows. In the top row the cursor stays, but the index still goes down, so the loop in
  // MoveCursor ends.
  if (column < 1) {
    if (row > 1) {
      --row;
      column = screen_.width();
    } else {
      column = 1;
    }
  }
  screen_.PlaceCursor(row, column);
  --cursor_index_;
}

void LineEditor::PutCellAt(int index) {
  screen_.PutChar(index < buffer_.length ? buffer_.text[index]
                                         : std::uint8_t{' '});
  cursor_index_ = index + 1;
}

void LineEditor::KeepCursorOnShownText() {
  if (screen_.cursor_column() != screen_.width() + 1) return;
  PutCellAt(cursor_index_);
  CursorBack();
}

void LineEditor::ToggleKeyLabelLine() {
  const bool shown = !screen_.key_label_line();
  screen_.set_key_label_line(shown);
  // The setting is switched even when nothing is shown; only the drawing is left out.
  if (silent_) return;
  const int row = screen_.cursor_row();
  const int column = screen_.cursor_column();
  screen_.PlaceCursor(screen_.height(), 1);
  if (shown) {
    // Each label is its number padded with blanks to 8 cells, so a width of 80 gives the labels 1
    // to 10.
    for (int label = 1; label <= screen_.width() / kLabelWidth; ++label) {
      std::string text = std::to_string(label);
      text.resize(kLabelWidth, ' ');
      for (const char c : text) screen_.PutChar(static_cast<std::uint8_t>(c));
    }
  } else {
    for (int cell = 0; cell < screen_.width(); ++cell) screen_.PutChar(' ');
  }
  // The bottom row was written outside the text, so the cursor must return to its old place for
  // cursor_index_ to hold again.
  screen_.PlaceCursor(row, column);
}

}  // namespace kalendrix
