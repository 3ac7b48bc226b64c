#include "dialogue/line_editor.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "runtime/messages.hpp"
#include "runtime/run_frame.hpp"
#include "screen/text_screen.hpp"
#include "tests/support/expected_screen.hpp"
#include "tests/support/memory_platform.hpp"

namespace kalendrix {
namespace {

// Background 1 in the high four bits and foreground 15 in the low four, the attribute that
// SetColours(15, 1, 0) selects in the Rig.
constexpr std::uint8_t kWhiteOnBlue = 0x1F;

// Keys as the PC keyboard delivers them.
const Keystroke kEnter{13, 0x1C};
// Same character code as Enter but another scan code. Ctrl-H and Backspace, Ctrl-I and Tab, and
// Ctrl-J and Ctrl-Enter are such pairs too, and the tests expect both keys of a pair to act alike.
const Keystroke kCtrlM{13, 0x32};
const Keystroke kBackspace{8, 0x0E};
const Keystroke kCtrlH{8, 0x23};
const Keystroke kTab{9, 0x0F};
const Keystroke kCtrlI{9, 0x17};
const Keystroke kEsc{27, 0x01};
const Keystroke kCtrlU{21, 0x16};
const Keystroke kCtrlBracket{29, 0x1B};
const Keystroke kCtrlBackslash{28, 0x2B};
const Keystroke kCtrlK{11, 0x25};
const Keystroke kCtrlN{14, 0x31};
const Keystroke kCtrlB{2, 0x30};
const Keystroke kCtrlF{6, 0x21};
const Keystroke kCtrlE{5, 0x12};
const Keystroke kCtrlR{18, 0x13};
const Keystroke kCtrlT{20, 0x14};
const Keystroke kCtrlJ{10, 0x24};
const Keystroke kCtrlEnter{10, 0x1C};
const Keystroke kCtrlC{3, 0x2E};
const Keystroke kCtrlBreak{0, 0};
const Keystroke kCtrlA{1, 0x1E};
// Despite its name this key erases nothing: code 0x7F is placed in the text as a character, as the
// case CodesShownAsGlyphs shows.
const Keystroke kCtrlBackspace{0x7F, 0x0E};
const Keystroke kHome = ExtendedKey(0x47);
const Keystroke kUp = ExtendedKey(0x48);
const Keystroke kPageUp = ExtendedKey(0x49);
const Keystroke kLeft = ExtendedKey(0x4B);
const Keystroke kRight = ExtendedKey(0x4D);
const Keystroke kEnd = ExtendedKey(0x4F);
const Keystroke kIns = ExtendedKey(0x52);
const Keystroke kDel = ExtendedKey(0x53);
const Keystroke kCtrlLeft = ExtendedKey(0x73);
const Keystroke kCtrlRight = ExtendedKey(0x74);
const Keystroke kCtrlEnd = ExtendedKey(0x75);
// The enhanced keyboard's separate cursor keys.
const Keystroke kGreyLeft{0xE0, 0x4B};
// Code 0xE0 with a scan code acts like the extended key of that scan code. With scan code 0 the
// same 0xE0 is a character and goes into the text, so the editor has to look at both bytes.
const Keystroke kGreyDel{0xE0, 0x53};

std::vector<Keystroke> Chars(std::string_view text) {
  std::vector<Keystroke> keys;
  for (const char c : text) keys.push_back(CharKey(c));
  return keys;
}

// A part in braces lists single keys, so Join({Chars("12"), {kHome}}) gives three keystrokes: "1",
// "2" and Home.
std::vector<Keystroke> Join(
    std::initializer_list<std::vector<Keystroke>> parts) {
  std::vector<Keystroke> keys;
  for (const auto& part : parts)
    keys.insert(keys.end(), part.begin(), part.end());
  return keys;
}

// The screen as the dialogue leaves it when it asks for a date: white on
// blue, viewport rows 12 to 24, the cursor behind the label and "? ".
class Rig {
 public:
  explicit Rig(bool input_redirected = false, bool output_redirected = false)
      : console(platform, platform.output(), platform),
        frame(platform, platform, console),
        screen(platform, console, frame, output_redirected),
        editor(screen, frame, platform, platform.input()) {
    frame.AttachScreen(&screen);
    frame.SetRedirection(input_redirected, output_redirected);
    platform.SetStdoutRedirected(output_redirected);
    screen.SelectTextMode(0);
    screen.SetColours(15, 1, 0);
    screen.ClearScreen();
    screen.SetTextViewport(12, 24);
    screen.PlaceCursor(12, 34);
  }

  // Runs the editor until the script runs out: the state is then that of
  // the editor waiting for the next key.
  void EditUntilWaiting() {
    EXPECT_THROW(editor.EditEntryLine(), ScriptExhausted);
  }

  // Types the keys one at a time, each only after the editor has waited.
  void TypeOneByOne(const std::vector<Keystroke>& keys) {
    for (const Keystroke& key : keys) platform.TypeLater({key});
  }

  // Row 12 from column 34, where the text begins.
  std::string EntryRow() const { return platform.RowText(12).substr(33); }

  // The cleared screen with `text` from row 12, column 34 on, where the
  // editor shows it.
  static ExpectedScreen Showing(std::string_view text) {
    // A text longer than 47 characters goes on in column 1 of the next row: the 48th character
    // stands on row 13, column 1. An empty text gives the plain cleared screen.
    return ExpectedScreen(kWhiteOnBlue).Write(12, 34, text);
  }

  MemoryPlatform platform;
  DirectConsoleOutput console;
  RunFrame frame;
  TextScreen screen;
  LineEditor editor;
};

// --- The key table, one key or short sequence per case.

struct EditCase {
  const char* name;
  std::vector<Keystroke> keys;
  std::string text;
  // Counted from 0 at the first character, so it equals the text's length when the cursor stands
  // behind the last one: typing "12,5" leaves it at 4.
  int position;
  bool insert;
  int bells = 0;
  bool key_labels = false;  // the function-key label line shown on row 25
};

// The label line: each function key's number in a field of 8.
std::string KeyLabels() {
  // Ten fields of 8 fill the 80 columns exactly. The tenth begins at offset 72, where "10" is
  // followed by six blanks.
  std::string labels;
  for (int key = 1; key <= 10; ++key) {
    std::string label = std::to_string(key);
    label.resize(8, ' ');
    labels += label;
  }
  return labels;
}

class KeyTableTest : public testing::TestWithParam<EditCase> {};

// Fits texts whose edit position stays on the first row, that is positions 0 to 46, since the
// cursor is expected on row 12 in column 34 plus the position. The name and the keys of the case
// are not read.
void CheckWaitingState(const Rig& rig, const EditCase& c) {
  const EntryBuffer& buffer = rig.editor.buffer();
  EXPECT_EQ(buffer.Text(), c.text);
  EXPECT_EQ(buffer.edit_position, c.position);
  EXPECT_EQ(buffer.insert_mode, c.insert);
  // Characters that are gathered but not yet placed would be missing from the text and the screen,
  // so the editor has to place them before it waits for a key.
  EXPECT_EQ(buffer.pending_count, 0);
  EXPECT_EQ(rig.platform.bells(), c.bells);
  // The echo: the text from column 34, and nothing else on the screen.
  ExpectedScreen expected = Rig::Showing(c.text);
  if (c.key_labels) expected.Write(25, 1, KeyLabels());
  EXPECT_TRUE(ScreenIs(rig.platform, expected));
  // The cursor waits, shown in the mode's shape, on the edit position.
  EXPECT_EQ(rig.screen.cursor_row(), 12);
  EXPECT_EQ(rig.screen.cursor_column(), 34 + c.position);
  // The screen object's cursor and the platform's are checked apart, since one could move without
  // the other.
  EXPECT_EQ(rig.platform.cursor_row(), 12);
  EXPECT_EQ(rig.platform.cursor_column(), 34 + c.position);
  EXPECT_EQ(rig.platform.CursorShape(),
            c.insert ? kCursorBlock : kCursorUnderline);
}

TEST_P(KeyTableTest, KeysTypedOneByOne) {
  Rig rig;
  rig.TypeOneByOne(GetParam().keys);
  rig.EditUntilWaiting();
  CheckWaitingState(rig, GetParam());
}

// Typed ahead, the characters are gathered and placed together; what the
// user sees in the end is the same.
TEST_P(KeyTableTest, KeysTypedAhead) {
  Rig rig;
  rig.platform.TypeKeys(GetParam().keys);
  rig.EditUntilWaiting();
  CheckWaitingState(rig, GetParam());
}

// InsertThenLeftOverwrites, traced: "123", Home, Ins and "x" give "x123" at position 1; Left goes
// to 0 and ends insert mode, so "y" replaces "x" and leaves "y123" at position 1. TabOverwrites
// starts at position 1 and writes seven blanks over "b" to "h" to reach the stop at 8, while in
// insert mode a tab pushes the text right instead. For the word keys blanks, commas and full stops
// separate words, so Ctrl-Left from the end of "12, 345" stops at 4, on the "3".
const EditCase kEditCases[] = {
    {"Characters", Chars("12,5"), "12,5", 4, false},
    {"CodesShownAsGlyphs",
     {kCtrlA, CharKey(4), CharKey(15), CharKey(16), CharKey(17), CharKey(19),
      CharKey(22), CharKey(26), kCtrlBackspace, CharKey(254), CharKey(255),
      Keystroke{0xE0, 0}},
     "\x01\x04\x0F\x10\x11\x13\x16\x1A\x7F\xFE\xFF\xE0",
     12,
     false},
    {"OverwriteInside", Join({Chars("12345"), {kHome, kRight}, Chars("ab")}),
     "1ab45", 3, false},
    {"OverwritePastEnd", Join({Chars("123"), {kLeft}, Chars("abc")}), "12abc",
     5, false},
    {"InsertInside", Join({Chars("1245"), {kLeft, kLeft, kIns}, Chars("3")}),
     "12345", 3, true},
    {"InsertThenLeftOverwrites",
     Join({Chars("123"), {kHome, kIns}, Chars("x"), {kLeft}, Chars("y")}),
     "y123", 1, false},
    {"CtrlRTogglesInsertTwice",
     Join({Chars("12"), {kHome, kCtrlR, kCtrlR}, Chars("x")}), "x2", 1, false},
    {"BackspaceRemovesLeft", Join({Chars("1234"), {kLeft, kBackspace}}), "124",
     2, false},
    {"CtrlHRemovesLeft", Join({Chars("12"), {kCtrlH}}), "1", 1, false},
    {"BackspaceAtStartRemovesUnderCursor",
     Join({Chars("123"), {kHome, kBackspace}}), "23", 0, false},
    {"BackspaceOnEmptyText", {kBackspace}, "", 0, false},
    {"BackspaceKeepsInsert", Join({Chars("12"), {kIns, kBackspace}}), "1", 1,
     true},
    {"DelRemovesUnderCursor", Join({Chars("123"), {kLeft, kLeft, kDel}}), "13",
     1, false},
    {"DelAtEnd", Join({Chars("123"), {kDel}}), "123", 3, false},
    {"GreyDelAndLeft", Join({Chars("123"), {kGreyLeft, kGreyDel}}), "12", 2,
     false},
    {"LeftAtStart", Join({Chars("1"), {kHome, kLeft}}), "1", 0, false},
    {"LeftEndsInsert", Join({Chars("12"), {kIns, kLeft}}), "12", 1, false},
    {"CtrlBracketIsLeft", Join({Chars("12"), {kCtrlBracket}}), "12", 1, false},
    {"RightInside", Join({Chars("12"), {kHome, kRight}}), "12", 1, false},
    {"RightAtEndTypesBlank", Join({Chars("12"), {kRight}}), "12 ", 3, false},
    {"RightBlankJoinsTyping", Join({Chars("1"), {kRight}, Chars("2")}), "1 2",
     3, false},
    {"CtrlBackslashIsRight", Join({Chars("1"), {kCtrlBackslash}}), "1 ", 2,
     false},
    {"HomeAndEnd", Join({Chars("123"), {kHome, kEnd, kHome}}), "123", 0, false},
    {"CtrlKIsHome", Join({Chars("123"), {kCtrlK}}), "123", 0, false},
    {"CtrlNIsEnd", Join({Chars("123"), {kHome, kCtrlN}}), "123", 3, false},
    {"CtrlLeftToWordStart", Join({Chars("12, 345"), {kCtrlLeft}}), "12, 345", 4,
     false},
    {"CtrlLeftTwice", Join({Chars("12, 345"), {kCtrlLeft, kCtrlLeft}}),
     "12, 345", 0, false},
    {"CtrlLeftFromInsideWord", Join({Chars("ab cd"), {kLeft, kCtrlLeft}}),
     "ab cd", 3, false},
    {"CtrlLeftOverLeadingSeparators", Join({Chars("  ,12"), {kCtrlB, kCtrlB}}),
     "  ,12", 0, false},
    {"CtrlRightToNextWord", Join({Chars("12, 345"), {kHome, kCtrlRight}}),
     "12, 345", 4, false},
    {"CtrlRightToEnd",
     Join({Chars("12, 345"), {kHome, kCtrlRight, kCtrlRight}}), "12, 345", 7,
     false},
    {"CtrlFFromSeparator", Join({Chars("a..b"), {kHome, kRight, kCtrlF}}),
     "a..b", 3, false},
    {"CtrlEndRemovesToEnd",
     Join({Chars("12345"), {kHome, kRight, kRight, kCtrlEnd}}), "12", 2, false},
    {"CtrlERemovesToEnd", Join({Chars("12345"), {kLeft, kIns, kCtrlE}}), "1234",
     4, false},
    {"EscErases", Join({Chars("12345"), {kLeft, kEsc}}), "", 0, false},
    {"CtrlUErases", Join({Chars("12345"), {kIns, kCtrlU}}), "", 0, false},
    {"TabAtThree", Join({Chars("abc"), {kTab}}), "abc     ", 8, false},
    {"TabAtStop", Join({Chars("12345678"), {kCtrlI}}), "12345678        ", 16,
     false},
    {"TabInserts", Join({Chars("ab"), {kHome, kIns, kTab}}), "        ab", 8,
     true},
    {"TabOverwrites", Join({Chars("abcdefghij"), {kHome, kRight, kTab}}),
     "a       ij", 8, false},
    {"CtrlJEndsInsertOnly", Join({Chars("12"), {kIns, kCtrlJ}}), "12", 2,
     false},
    {"CtrlEnterEndsInsertOnly", Join({Chars("12"), {kIns, kCtrlEnter}}), "12",
     2, false},
    {"CtrlTKeepsText", Join({Chars("12"), {kLeft, kIns, kCtrlT}}), "12", 1,
     true, 0, true},
};

// The case's name becomes part of the test's name, so each has to be unique within its table and
// made of letters and digits, without blanks or punctuation.
INSTANTIATE_TEST_SUITE_P(LineEditor, KeyTableTest,
                         testing::ValuesIn(kEditCases),
                         [](const auto& info) { return info.param.name; });

// --- Keys that change nothing: some sound the bell, none touches the text
// or insert mode.

struct InertKey {
  const char* name;
  Keystroke key;
  int bells;
};

class InertKeyTest : public testing::TestWithParam<InertKey> {};

TEST_P(InertKeyTest, LeavesTextAndInsertMode) {
  Rig rig;
  // Ins has to follow Left, because Left ends insert mode. The key under test then meets "12" with
  // the cursor on the "2" and insert mode on, so a key that moved, removed or typed something, or
  // changed the mode, would show.
  rig.platform.TypeKeys(Join({Chars("12"), {kLeft, kIns, GetParam().key}}));
  rig.EditUntilWaiting();
  CheckWaitingState(rig, {"", {}, "12", 1, true, GetParam().bells});
}

// Code 253 from the keyboard is passed over in silence, yet as a redirected byte it is placed in
// the text. Code 254 is the reverse: typed it is placed, redirected it is dropped with a bell. The
// cases Byte253Placed and Byte254Dropped below hold the other half of this rule.
const InertKey kInertKeys[] = {
    {"F1", ExtendedKey(0x3B), 0},
    {"F5", ExtendedKey(0x3F), 0},
    {"F10", ExtendedKey(0x44), 0},
    {"F11", ExtendedKey(0x85), 0},
    {"F12", ExtendedKey(0x86), 0},
    {"Up", kUp, 1},
    {"GreyUp", Keystroke{0xE0, 0x48}, 1},
    {"Down", ExtendedKey(0x50), 1},
    {"PgUp", kPageUp, 1},
    {"PgDn", ExtendedKey(0x51), 1},
    {"CtrlHome", ExtendedKey(0x77), 1},
    {"CtrlPgUp", ExtendedKey(0x84), 1},
    {"CtrlPgDn", ExtendedKey(0x76), 1},
    {"ShiftTab", ExtendedKey(0x0F), 1},
    {"Ctrl2", ExtendedKey(0x03), 1},
    {"CtrlPrtSc", ExtendedKey(0x72), 1},
    {"AltQ", ExtendedKey(0x10), 1},
    {"AltA", ExtendedKey(0x1E), 1},
    {"AltM", ExtendedKey(0x32), 1},
    {"Alt1", ExtendedKey(0x78), 1},
    {"AltEquals", ExtendedKey(0x83), 1},
    {"ShiftF1", ExtendedKey(0x54), 1},
    {"CtrlF5", ExtendedKey(0x62), 1},
    {"AltF10", ExtendedKey(0x71), 1},
    {"ShiftF11", ExtendedKey(0x87), 1},
    {"AltF12", ExtendedKey(0x8C), 1},
    {"CtrlG", Keystroke{7, 0x22}, 1},
    {"CtrlL", Keystroke{12, 0x26}, 1},
    {"Ctrl6", Keystroke{30, 0x07}, 1},
    {"CtrlMinus", Keystroke{31, 0x0C}, 1},
    {"Typed253", Keystroke{253, 0}, 0},
    {"Keypad5", ExtendedKey(0x4C), 0},
    {"AltEnter", ExtendedKey(0x1C), 0},
    {"AltEsc", ExtendedKey(0x01), 0},
    {"AltBackspace", ExtendedKey(0x0E), 0},
    {"CtrlUp", ExtendedKey(0x8D), 0},
    {"AltZ", ExtendedKey(0x2C), 1},
    {"UnknownExtended", ExtendedKey(0xFF), 0},
};

INSTANTIATE_TEST_SUITE_P(LineEditor, InertKeyTest,
                         testing::ValuesIn(kInertKeys),
                         [](const auto& info) { return info.param.name; });

// --- Enter.

TEST(LineEditorTest, EnterTakesWholeTextWhereverTheCursorIs) {
  for (const Keystroke enter : {kEnter, kCtrlM}) {
    Rig rig;
    rig.platform.TypeKeys(
        Join({Chars("1,31,2000"), {kHome, kRight, kRight, kIns, enter}}));
    EXPECT_EQ(rig.editor.EditEntryLine(), "1,31,2000");
    // Home and two Rights lead to position 2, which is column 34 + 2 = 36. Enter neither moves the
    // cursor nor cuts the text there, but it does end insert mode.
    EXPECT_EQ(rig.editor.buffer().edit_position, 2);
    EXPECT_FALSE(rig.editor.buffer().insert_mode);
    // The cursor stays on the cell where it stood, hidden.
    EXPECT_EQ(rig.screen.cursor_row(), 12);
    EXPECT_EQ(rig.screen.cursor_column(), 36);
    EXPECT_EQ(rig.platform.CursorShape(), kCursorHidden);
  }
}

TEST(LineEditorTest, EachLineStartsEmptyInOverwriteMode) {
  Rig rig;
  rig.platform.TypeKeys(Join({{kIns}, Chars("12"), {kEnter}}));
  EXPECT_EQ(rig.editor.EditEntryLine(), "12");
  // The editor does not end the row after Enter. The carriage return put out here moves the cursor
  // to row 13, column 1, where the second entry starts.
  rig.screen.PutChar(13);
  rig.platform.TypeKeys(Join({Chars("3"), {kEnter}}));
  EXPECT_EQ(rig.editor.EditEntryLine(), "3");
  // Length 1 shows that nothing of the earlier "12" was carried over into the new line.
  EXPECT_EQ(rig.editor.buffer().length, 1);
  EXPECT_TRUE(ScreenIs(rig.platform, Rig::Showing("12").Write(13, 1, "3")));
}

// --- The 255-character limit.

TEST(LineEditorTest, FullTextRefusesSingleCharactersButOverwrites) {
  Rig rig;
  const std::string full(255, '7');
  rig.TypeOneByOne(Chars(full));
  rig.TypeOneByOne(Join({Chars("8"), {kRight, kHome, kIns}, Chars("9")}));
  // Home ends the insert mode that was on for the "9", so "x" replaces the first character and
  // needs no room. Inserted, it would be refused with a fourth bell.
  rig.TypeOneByOne(Join({{kHome}, Chars("x")}));
  rig.EditUntilWaiting();
  std::string expected = full;
  expected[0] = 'x';
  EXPECT_EQ(rig.editor.buffer().Text(), expected);
  EXPECT_EQ(rig.editor.buffer().edit_position, 1);
  // The typed "8", the blank of Right and the inserted "9".
  EXPECT_EQ(rig.platform.bells(), 3);
  // 47 cells on row 12, 80 each on rows 13 and 14, 48 on row 15.
  EXPECT_TRUE(ScreenIs(rig.platform, Rig::Showing(expected)));
}

TEST(LineEditorTest, GatheredGroupPastLimitRefusedWhole) {
  Rig rig;
  rig.TypeOneByOne(Chars(std::string(250, 'a')));
  rig.platform.TypeLater(Chars("123456"));  // typed ahead as one burst
  // The refused burst of six would have made 256 characters, and none of it was placed although
  // its first five had room. The text is still at 250, so these five bring it to exactly 255,
  // which is allowed.
  rig.platform.TypeLater(Chars("12345"));
  rig.EditUntilWaiting();
  EXPECT_EQ(rig.editor.buffer().Text(), std::string(250, 'a') + "12345");
  EXPECT_EQ(rig.platform.bells(), 1);
}

TEST(LineEditorTest, GroupsHoldAtMostSixteenCharacters) {
  // 240 typed, then a burst of 20: its first 16 would pass the limit and are
  // refused, the last 4 fit.
  Rig rig;
  rig.TypeOneByOne(Chars(std::string(240, 'a')));
  rig.platform.TypeLater(Chars("0123456789ABCDEFGHIJ"));
  rig.EditUntilWaiting();
  EXPECT_EQ(rig.editor.buffer().Text(), std::string(240, 'a') + "GHIJ");
  EXPECT_EQ(rig.platform.bells(), 1);
}

TEST(LineEditorTest, TabPastLimitRefusedWhole) {
  Rig rig;
  // Tab stops lie at multiples of 8. From position 250 the next one is 256, so the tab needs six
  // blanks where five fit, and it is refused without placing any.
  rig.TypeOneByOne(Join({Chars(std::string(250, 'a')), {kTab}}));
  rig.EditUntilWaiting();
  EXPECT_EQ(rig.editor.buffer().length, 250);
  EXPECT_EQ(rig.platform.bells(), 1);
}

// --- A text over more than one row.

TEST(LineEditorTest, FortySeventhCharacterMovesCursorToNextRowAtOnce) {
  // Columns 34 to 80 are 47 cells, so the last "x" fills the row. The cursor has to move on
  // without waiting for a 48th character, whether the text comes key by key or typed ahead in
  // groups.
  const std::string text(47, 'x');
  for (const bool ahead : {false, true}) {
    Rig rig;
    if (ahead) {
      rig.platform.TypeText(text);
    } else {
      rig.TypeOneByOne(Chars(text));
    }
    rig.EditUntilWaiting();
    EXPECT_TRUE(ScreenIs(rig.platform, Rig::Showing(text)));
    EXPECT_EQ(rig.screen.cursor_row(), 13);
    EXPECT_EQ(rig.screen.cursor_column(), 1);
    EXPECT_EQ(rig.platform.cursor_row(), 13);
    EXPECT_EQ(rig.platform.cursor_column(), 1);
  }
}

TEST(LineEditorTest, FillingBottomRowScrollsViewportAtOnce) {
  Rig rig;
  // PutCell counts rows and columns from 0, while PlaceCursor and Write count from 1. The mark
  // stands in the top row of the viewport, so its loss shows that rows 12 to 24 moved up together.
  rig.platform.PutCell(11, 0, Cell{'T', kWhiteOnBlue});  // row 12: scrolls off
  rig.screen.PlaceCursor(24, 34);
  rig.TypeOneByOne(Chars(std::string(47, 'y')));
  rig.EditUntilWaiting();
  // Row 12's "T" scrolled off; the text is on row 23, row 24 blank.
  EXPECT_TRUE(ScreenIs(
      rig.platform,
      ExpectedScreen(kWhiteOnBlue).Write(23, 34, std::string(47, 'y'))));
  EXPECT_EQ(rig.screen.cursor_row(), 24);
  EXPECT_EQ(rig.screen.cursor_column(), 1);
}

TEST(LineEditorTest, PromptFillingItsRowStartsTextOnNextRow) {
  Rig rig;
  // Column 81 is one past the last cell: the state after a prompt that filled its row exactly. The
  // editor has to take row 13, column 1 as its first cell, and two characters later the cursor is
  // in column 3.
  rig.screen.PlaceCursor(12, 81);
  rig.platform.TypeKeys(Join({Chars("12"), {kEnter}}));
  EXPECT_EQ(rig.editor.EditEntryLine(), "12");
  EXPECT_TRUE(
      ScreenIs(rig.platform, ExpectedScreen(kWhiteOnBlue).Write(13, 1, "12")));
  EXPECT_EQ(rig.screen.cursor_row(), 13);
  EXPECT_EQ(rig.screen.cursor_column(), 3);
}

TEST(LineEditorTest, LeftFromFirstColumnGoesToRowAbove) {
  Rig rig;
  // The 48th "z" stands on row 13, column 1, with the cursor behind it. The first Left goes to
  // that cell, position 47, and the second to position 46, the last cell of row 12.
  rig.platform.TypeKeys(Join({Chars(std::string(48, 'z')), {kLeft, kLeft}}));
  rig.EditUntilWaiting();
  EXPECT_EQ(rig.editor.buffer().edit_position, 46);
  EXPECT_EQ(rig.screen.cursor_row(), 12);
  EXPECT_EQ(rig.screen.cursor_column(), 80);
}

TEST(LineEditorTest, RemovingAcrossRowsPullsTextBack) {
  Rig rig;
  const std::string text = "A" + std::string(58, 'b') + "C";  // 60 cells
  // Before Del 47 cells stand on row 12 and 13 on row 13. Removing the "A" pulls one character
  // from row 13 up to row 12, column 80, and the cell left over, row 13, column 13, has to be
  // blanked or the comparison fails.
  rig.platform.TypeKeys(Join({Chars(text), {kHome, kDel}}));
  rig.EditUntilWaiting();
  EXPECT_TRUE(ScreenIs(rig.platform, Rig::Showing(std::string(58, 'b') + "C")));
  EXPECT_EQ(rig.screen.cursor_row(), 12);
  EXPECT_EQ(rig.screen.cursor_column(), 34);
}

TEST(LineEditorTest, EscOnTwoRowsBlanksBothAndReturnsToFirstCell) {
  Rig rig;
  rig.platform.TypeKeys(Join({Chars(std::string(60, 'q')), {kEsc}}));
  rig.EditUntilWaiting();
  EXPECT_EQ(rig.editor.buffer().length, 0);
  EXPECT_TRUE(ScreenIs(rig.platform, Rig::Showing("")));
  EXPECT_EQ(rig.screen.cursor_row(), 12);
  EXPECT_EQ(rig.screen.cursor_column(), 34);
}

TEST(LineEditorTest, TextEndingInLastColumnLeavesCursorOnNextRow) {
  Rig rig;
  rig.platform.TypeKeys(Join({Chars(std::string(47, '1')), {kEnter}}));
  EXPECT_EQ(rig.editor.EditEntryLine(), std::string(47, '1'));
  EXPECT_EQ(rig.screen.cursor_row(), 13);
  EXPECT_EQ(rig.screen.cursor_column(), 1);
}

TEST(LineEditorTest, EnterOnEarlierRowLeavesCursorThere) {
  Rig rig;
  // The text ends on row 13, but the cursor stays at position 0. Enter does not move it to the end
  // of the text, as the break key does.
  rig.platform.TypeKeys(Join({Chars(std::string(60, '1')), {kHome, kEnter}}));
  EXPECT_EQ(rig.editor.EditEntryLine().size(), 60u);
  EXPECT_EQ(rig.screen.cursor_row(), 12);
  EXPECT_EQ(rig.screen.cursor_column(), 34);
}

// --- The function-key label line on row 25.

TEST(LineEditorTest, KeyLabelLineKeptAcrossEntries) {
  const std::string labels = KeyLabels();
  Rig rig;
  rig.platform.TypeKeys(Join({Chars("12"), {kLeft, kCtrlT, kEnter}}));
  EXPECT_EQ(rig.editor.EditEntryLine(), "12");
  EXPECT_EQ(rig.platform.RowText(25).substr(72, 3), "10 ");
  EXPECT_TRUE(ScreenIs(rig.platform, Rig::Showing("12").Write(25, 1, labels)));
  // The state of the label line belongs to the screen and not to the entry, so it outlasts Enter,
  // and Ctrl-T in the next entry turns the labels off instead of writing them again.
  EXPECT_TRUE(rig.screen.key_label_line());
  EXPECT_EQ(rig.screen.cursor_row(), 12);
  EXPECT_EQ(rig.screen.cursor_column(), 35);

  // Blanked again by Ctrl-T of the next entry, in the current attribute.
  rig.screen.PutChar(13);
  // Background 2 and foreground 14 make the attribute 0x2E. The blanks written over the labels
  // take it, so row 25 does not go back to the 0x1F of the cleared screen.
  rig.screen.SetColours(14, 2);
  rig.platform.TypeKeys(Join({Chars("3"), {kCtrlT}}));
  rig.EditUntilWaiting();
  // Row 25 in green with yellow, "3" on row 13 in that attribute.
  EXPECT_TRUE(
      ScreenIs(rig.platform, Rig::Showing("12")
                                 .Write(13, 1, "3", 0x2E)
                                 .Write(25, 1, std::string(80, ' '), 0x2E)));
  EXPECT_FALSE(rig.screen.key_label_line());
  EXPECT_EQ(rig.editor.buffer().Text(), "3");
  EXPECT_EQ(rig.screen.cursor_row(), 13);
  EXPECT_EQ(rig.screen.cursor_column(), 2);
}

// --- The break key.

TEST(LineEditorTest, BreakShowsBreakBehindTextAndEndsRun) {
  for (const Keystroke brk : {kCtrlC, kCtrlBreak}) {
    Rig rig;
    // Typed ahead: the pending "5" is placed before the break acts.
    rig.platform.TypeKeys(
        Join({Chars("12,"), {kIns}, Chars("5"), {kHome, brk}}));
    // These keys are already waiting when the break is read. Were they kept, one of them would
    // answer the prompt before anyone could read it.
    rig.platform.TypeKeys(Chars("typed ahead, discarded"));
    rig.platform.TypeLater(Chars("x"));  // typed during the pause
    rig.platform.TypeLater(Chars("y"));  // ends the key wait
    EXPECT_THROW(rig.editor.EditEntryLine(), ProcessEnd);
    EXPECT_TRUE(ScreenIs(rig.platform,
                         Rig::Showing("12,5*Break*")
                             .Write(13, 1, "Hit any key to return to system")));
    EXPECT_EQ(rig.frame.pending_code(), message::kBreak);
    // Home had put the position at 0. The break moves it to the end of the text, 4, so that
    // "*Break*" stands behind "12,5" and does not overwrite it.
    EXPECT_EQ(rig.editor.buffer().edit_position, 4);
    EXPECT_EQ(rig.platform.keys_waiting(), 0u);
  }
}

TEST(LineEditorTest, BreakAfterTextEndingInLastColumnWritesOnNextRow) {
  Rig rig;
  // The cell behind the 47th character is already row 13, column 1, so "*Break*" starts there with
  // no blank row before it, and the prompt follows on row 14.
  rig.platform.TypeKeys(Join({Chars(std::string(47, '1')), {kHome, kCtrlC}}));
  rig.platform.TypeLater(Chars("x"));
  rig.platform.TypeLater(Chars("y"));
  EXPECT_THROW(rig.editor.EditEntryLine(), ProcessEnd);
  EXPECT_TRUE(ScreenIs(rig.platform,
                       Rig::Showing(std::string(47, '1'))
                           .Write(13, 1, "*Break*")
                           .Write(14, 1, "Hit any key to return to system")));
}

// --- Any mix of keys: the text keeps its limits and its allowed codes, the
// screen shows exactly the text, and the cursor waits on the edit position.

TEST(LineEditorTest, RandomKeysKeepTextScreenAndCursorInStep) {
  // Enter and the break keys are left out, as they would end the line before the script runs out.
  // Ctrl-T is left out because its labels on row 25 would not match the expected screen.
  const std::vector<Keystroke> keys = {kBackspace,
                                       kTab,
                                       kCtrlBracket,
                                       kCtrlBackslash,
                                       kCtrlK,
                                       kCtrlN,
                                       kCtrlB,
                                       kCtrlF,
                                       kCtrlR,
                                       kCtrlJ,
                                       kHome,
                                       kUp,
                                       kLeft,
                                       kRight,
                                       kEnd,
                                       kIns,
                                       kDel,
                                       kCtrlLeft,
                                       kCtrlRight,
                                       kGreyLeft,
                                       kCtrlA,
                                       Keystroke{253, 0},
                                       Keystroke{7, 0x22},
                                       ExtendedKey(0x3F),
                                       ExtendedKey(0x4C)};
  // Rare, so that texts grow over several rows and up to the limit.
  const std::vector<Keystroke> erasers = {kEsc, kCtrlE, kCtrlEnd, kCtrlU};
  const std::string characters = "0123456789,. aZ";
  // A fixed seed repeats the same keys on each run, so a failure can be traced by its run number.
  // The generator's values are set by the language standard, and plain remainders avoid the
  // library's distributions, whose results may differ between implementations.
  std::mt19937 random(5);
  for (int run = 0; run < 200; ++run) {
    Rig rig;
    const int count = 1 + static_cast<int>(random() % 600);
    std::vector<Keystroke> burst;
    for (int i = 0; i < count; ++i) {
      // Of 400 values one picks an eraser, 99 an editing key and 300 a character. Three quarters
      // of the keys therefore lengthen or overwrite the text, and a run of up to 600 keys can
      // reach the limit.
      const unsigned pick = random() % 400;
      if (pick == 0) {
        burst.push_back(erasers[random() % erasers.size()]);
      } else if (pick < 100) {
        burst.push_back(keys[random() % keys.size()]);
      } else {
        burst.push_back(CharKey(characters[random() % characters.size()]));
      }
      // Keys come singly or in bursts typed ahead.
      if (random() % 4 == 0) {
        rig.platform.TypeLater(burst);
        burst.clear();
      }
    }
    // The keys gathered since the last burst was sent, which may be none.
    rig.platform.TypeLater(burst);
    rig.EditUntilWaiting();

    const EntryBuffer& buffer = rig.editor.buffer();
    ASSERT_LE(buffer.length, 255);
    ASSERT_LE(buffer.edit_position, buffer.length);
    ASSERT_EQ(buffer.pending_count, 0);
    for (int index = 0; index < buffer.length; ++index) {
      const std::uint8_t c = buffer.text[index];
      // Code 1, from Ctrl-A, is the one control code among the random keys that is placed as a
      // character. The others are editing commands or sound the bell.
      ASSERT_TRUE(c >= 32 || c == 1) << "run " << run;
    }
    ASSERT_TRUE(ScreenIs(rig.platform, Rig::Showing(buffer.Text())))
        << "run " << run;
    const auto cell = [](int index) {
      // The text starts 33 cells into row 12. Index 46 gives 79, so row 12, column 80; index 47
      // gives 80, so row 13, column 1. The largest position, 255, gives row 15, column 49, well
      // above the viewport's bottom row, so no scrolling disturbs the sum.
      return std::pair{12 + (33 + index) / 80, 1 + (33 + index) % 80};
    };
    const auto [row, column] = cell(buffer.edit_position);
    ASSERT_EQ(rig.screen.cursor_row(), row) << "run " << run;
    ASSERT_EQ(rig.screen.cursor_column(), column) << "run " << run;
  }
}

// --- Redirected standard input.

struct ByteCase {
  const char* name;
  // Plain bytes without scan codes, so control codes choose the editing actions. Every case holds
  // a carriage return, since input that ends inside a line ends the run with an error.
  std::string input;
  std::string text;
  int bells;
};

class RedirectedInputTest : public testing::TestWithParam<ByteCase> {};

TEST_P(RedirectedInputTest, BytesActAsCharacterCodes) {
  Rig rig(true, false);
  rig.platform.SetStdin(GetParam().input);
  EXPECT_EQ(rig.editor.EditEntryLine(), GetParam().text);
  EXPECT_EQ(rig.platform.bells(), GetParam().bells);
  EXPECT_TRUE(ScreenIs(rig.platform, Rig::Showing(GetParam().text)));
}

// Literals are split after some hex escapes because an escape takes in all hex digits that follow:
// "\xFD" and "2" written together would be read as one number. CtrlEAndHome, traced: two Lefts
// from the end of "12345" lead to position 3, byte 5 removes the rest, byte 11 goes home and "x"
// overwrites the "1", which gives "x23". In InsertAndWords byte 2 steps back to the "3", byte 18
// turns insert mode on and the "0" pushes "34" right.
const ByteCase kByteCases[] = {
    {"Line", "1,31,2000\r", "1,31,2000", 0},
    {"StopsAtCarriageReturn", "1,2\r3,4\r", "1,2", 0},
    {"LineFeedIgnored", "1,\n2\r\n", "1,2", 0},
    {"Byte253Placed",
     "1\xFD"
     "2\r",
     "1\xFD"
     "2",
     0},
    {"Byte254Dropped",
     "1\xFE"
     "2\r",
     "12", 1},
    {"ZeroIgnored",
     std::string("1\0"
                 "2\r",
                 4),
     "12", 0},
    {"Backspace", "123\b\r", "12", 0},
    {"Tab", "ab\t|\r", "ab      |", 0},
    {"Escape",
     "123\x1B"
     "9\r",
     "9", 0},
    {"CtrlEAndHome",
     "12345\x1D\x1D\x05\x0B"
     "x\r",
     "x23", 0},
    {"InsertAndWords",
     "12 34\x02\x12"
     "0\x06\r",
     "12 034", 0},
    {"RightTypesBlank",
     "1\x1C"
     "2\r",
     "1 2", 0},
    {"BellCodes", "1\a\f\x1E\x1F\r", "1", 4},
};

// With standard output redirected too nothing is shown and the characters
// are taken in runs: the text is the same, and each bell is a byte 7 on
// standard output.
TEST_P(RedirectedInputTest, SameTextWithNothingShown) {
  Rig rig(true, true);
  rig.platform.SetStdin(GetParam().input);
  EXPECT_EQ(rig.editor.EditEntryLine(), GetParam().text);
  const std::string out = rig.platform.stdout_bytes();
  // Standard output is compared as a whole, so an echoed character would fail the test as surely
  // as a missing bell.
  EXPECT_EQ(out, std::string(static_cast<std::size_t>(GetParam().bells), '\a'));
}

INSTANTIATE_TEST_SUITE_P(LineEditor, RedirectedInputTest,
                         testing::ValuesIn(kByteCases),
                         [](const auto& info) { return info.param.name; });

// Redirected bytes are gathered without regard to waiting: 16 at a time,
// or up to a byte that is no character.
TEST(LineEditorTest, RedirectedGroupsOfSixteen) {
  Rig rig(true, false);
  rig.platform.SetStdin(std::string(250, 'a') + "bbbbbb\r");
  // 240 in 15 full groups; the last group of 10 "a" and 6 "b" is refused.
  EXPECT_EQ(rig.editor.EditEntryLine(), std::string(240, 'a'));
  EXPECT_EQ(rig.platform.bells(), 1);
}

TEST(LineEditorTest, RedirectedGroupsOfSixteenWithNothingShown) {
  Rig rig(true, true);
  rig.platform.SetStdin(std::string(250, 'a') + "bbbbbb\r" +
                        std::string(17, 'c') + "\xFE" + "dd\r");
  EXPECT_EQ(rig.editor.EditEntryLine(), std::string(240, 'a'));
  EXPECT_EQ(rig.editor.EditEntryLine(), std::string(17, 'c') + "dd");
  // One bell for the refused last group of the first line and one for byte 254 in the second. That
  // byte also ends the group begun by the seventeenth "c", and the "dd" behind it is still taken.
  EXPECT_EQ(rig.platform.stdout_bytes(), "\a\a");
}

// A byte that is no plain character at every place of a line, which ends
// the run of characters taken at once, and control codes that are plain
// characters behind it: the text and the bells are those of the shown line,
// and of the line read a byte at a time, where no run is ever read ahead.
TEST(LineEditorTest, RunsEndAtEveryPlaceWithNothingShown) {
  // Each line comes second, behind a line of its own: a line whose first
  // bytes are read ahead already is taken from the block in one step.
  const auto second = [](Rig& rig) {
    rig.editor.EditEntryLine();
    return std::string(rig.editor.EditEntryLine());
  };
  for (const char special : {'\xFE', '\0', '\a', '\b', '\x1B', '\x1F', '\r'}) {
    for (std::size_t place = 0; place < 40; ++place) {
      // The special byte among plain bytes of 32 and more alone, or followed
      // by control codes that are plain characters.
      const std::string line =
          place < 20 ? std::string(place, 'a') + special +
                           "\x7F\xFF\x01\x04\x1A" + std::string(9, 'b') + "\r"
                     : std::string(place - 20, 'a') + special +
                           std::string(17, 'c') + "\r";
      Rig shown(true, false);
      shown.platform.SetStdin("0\r" + line);
      Rig silent(true, true);
      silent.platform.SetStdin("0\r" + line);
      Rig bytewise(true, true);
      bytewise.platform.SetStdinBlockSize(1);
      bytewise.platform.SetStdin("0\r" + line);
      Rig shown_bytewise(true, false);
      shown_bytewise.platform.SetStdinBlockSize(1);
      shown_bytewise.platform.SetStdin("0\r" + line);
      const std::string text = second(shown);
      ASSERT_EQ(second(silent), text)
          << "byte " << int(special) << " at " << place;
      ASSERT_EQ(second(bytewise), text)
          << "byte " << int(special) << " at " << place;
      ASSERT_EQ(second(shown_bytewise), text);
      ASSERT_EQ(shown_bytewise.platform.bells(), shown.platform.bells());
      const auto cells = [](const Rig& rig) {
        return std::vector<Cell>(rig.platform.cells().begin(),
                                 rig.platform.cells().end());
      };
      ASSERT_EQ(cells(shown_bytewise), cells(shown))
          << "byte " << int(special) << " at " << place;
      const std::string bells(static_cast<std::size_t>(shown.platform.bells()),
                              '\a');
      ASSERT_EQ(silent.platform.stdout_bytes(), bells);
      ASSERT_EQ(bytewise.platform.stdout_bytes(), bells);
    }
  }
}

// Shown lines that wrap at the screen's edge and scroll at the viewport's
// bottom, with editing bytes inside, near and past the text's limit: read
// in one block, a byte at a time and in blocks that end inside the groups
// of 16, the cells, the cursor, the bells and the text are alike.
TEST(LineEditorTest, ShownLinesAlikeInAnyBlocks) {
  for (const std::string& line :
       {std::string(46, 'a') + "\r", std::string(47, 'a') + "\x08xy\r",
        std::string(150, 'b') + "\x1D\x1D" + std::string(30, 'c') + "\r",
        std::string(239, 'd') + "\x1C" + std::string(20, 'e') + "\r",
        std::string(300, 'f') + "\r"}) {
    Rig whole(true, false);
    whole.platform.SetStdin(line + line);
    const std::string text(whole.editor.EditEntryLine());
    const std::string again(whole.editor.EditEntryLine());
    for (const std::size_t block :
         {std::size_t{1}, std::size_t{5}, std::size_t{16}, std::size_t{33}}) {
      Rig split(true, false);
      split.platform.SetStdinBlockSize(block);
      split.platform.SetStdin(line + line);
      ASSERT_EQ(split.editor.EditEntryLine(), text) << block;
      ASSERT_EQ(split.editor.EditEntryLine(), again) << block;
      ASSERT_EQ(split.platform.bells(), whole.platform.bells()) << block;
      ASSERT_EQ(split.platform.cursor_row(), whole.platform.cursor_row());
      ASSERT_EQ(split.platform.cursor_column(), whole.platform.cursor_column());
      ASSERT_TRUE(std::equal(split.platform.cells().begin(),
                             split.platform.cells().end(),
                             whole.platform.cells().begin()))
          << "line of " << line.size() << " bytes in blocks of " << block;
    }
  }
}

// Whole lines of plain characters at the text's limit and just past it,
// an empty one and one of the control codes and high bytes that are plain
// characters, each followed by the next line.
// Each is the same read in one block, a byte at a time, and in blocks that
// end inside the lines and their groups of 16.
TEST(LineEditorTest, WholeLinesWithNothingShown) {
  const std::string codes = "\x01\x04\x0F\x10\x11\x13\x16\x1A\x7F\xFD\xFF";
  for (const std::size_t block :
       {std::size_t{1}, std::size_t{7}, std::size_t{100}, std::size_t{4096}}) {
    Rig rig(true, true);
    rig.platform.SetStdinBlockSize(block);
    rig.platform.SetStdin(std::string(255, 'a') + "\r" + std::string(256, 'b') +
                          "\r\r" + codes + "\r" + "1,2,3\r");
    const auto next = [&] { return std::string(rig.editor.EditEntryLine()); };
    EXPECT_EQ(next(), std::string(255, 'a'));
    // The sixteenth group of 16 would pass the limit and is refused.
    EXPECT_EQ(next(), std::string(240, 'b'));
    EXPECT_EQ(next(), "");
    EXPECT_EQ(next(), codes);
    EXPECT_EQ(next(), "1,2,3");
    EXPECT_EQ(rig.platform.stdout_bytes(), "\a");
  }
}

TEST(LineEditorTest, RedirectedInputEndingMidLineIsFatal) {
  Rig rig(true, false);
  // Two Lefts from the end of "12" lead to position 0, and "3" overwrites the "1", which gives
  // "32" with the position at 1. The error then moves the position to the end, 2, before its
  // message goes to the next row.
  rig.platform.SetStdin(
      "12\x1D\x1D"
      "3");
  EXPECT_THROW(rig.editor.EditEntryLine(), ProcessEnd);
  EXPECT_EQ(rig.editor.buffer().Text(), "32");
  EXPECT_EQ(rig.editor.buffer().edit_position, 2);
  EXPECT_TRUE(ScreenIs(
      rig.platform,
      Rig::Showing("32").Write(
          13, 1,
          "Input past end of file in module QUORVANT at address 0000:0000")));
  EXPECT_EQ(rig.frame.pending_code(), message::kInputPastEndOfFile);
}

TEST(LineEditorTest, RedirectedBreak) {
  Rig rig(true, false);
  rig.platform.SetStdin("12,5\x1D\x03more\r");
  EXPECT_THROW(rig.editor.EditEntryLine(), ProcessEnd);
  // The Left before the break had put the position on the "5", yet "*Break*" stands behind the
  // whole text. Unlike a break from the keyboard, no prompt to hit a key follows.
  EXPECT_TRUE(ScreenIs(rig.platform, Rig::Showing("12,5*Break*")));
  EXPECT_EQ(rig.frame.pending_code(), message::kBreak);
}

TEST(LineEditorTest, BothRedirectedShowsNothing) {
  Rig rig(true, true);
  const int row = rig.platform.cursor_row();
  const int column = rig.platform.cursor_column();
  // The Left goes to position 59, Ctrl-T comes next, and byte 0x7F overwrites the last "9". The
  // label line must appear neither on row 25 nor on standard output, and the cursor must stay
  // where it was.
  rig.platform.SetStdin(std::string(60, '9') +
                        "\x1D\x14"
                        "\x7F\r");
  EXPECT_EQ(rig.editor.EditEntryLine(), std::string(59, '9') + "\x7F");
  EXPECT_TRUE(ScreenIs(rig.platform, Rig::Showing("")));
  EXPECT_EQ(rig.platform.cursor_row(), row);
  EXPECT_EQ(rig.platform.cursor_column(), column);
  EXPECT_EQ(rig.platform.CursorShape(), kCursorHidden);
  EXPECT_EQ(rig.platform.stdout_bytes(), "");
}

TEST(LineEditorTest, BothRedirectedEndOfInputReportsToStandardOutput) {
  Rig rig(true, true);
  rig.platform.SetStdin("1,2");
  EXPECT_THROW(rig.editor.EditEntryLine(), ProcessEnd);
  EXPECT_EQ(rig.editor.buffer().Text(), "1,2");
  // The first 24 bytes are the line end and the 22 characters of the message. The typed "1,2" is
  // not among them: with both streams redirected the editor itself writes no echo.
  EXPECT_EQ(rig.platform.stdout_bytes().substr(0, 24),
            "\r\nInput past end of file");
}

}  // namespace
}  // namespace kalendrix
