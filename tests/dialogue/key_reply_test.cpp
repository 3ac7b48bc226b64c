/*
 * Checks how keystrokes become short reply texts and how a reply is sorted into Next, Exit or
 * Other. The helpers that upper-case and compare such texts are tested alone, the rest through a
 * KeyReply on an in-memory platform. Scripted keys or redirected bytes go in, a poll or a wait
 * takes them, and key() then holds the text of the key that answered.
 */
#include "dialogue/key_reply.hpp"

#include <gtest/gtest.h>

#include "tests/support/memory_platform.hpp"

namespace kalendrix {
namespace {

TEST(UpperCase, OnlyLowerCaseLettersChange) {
  EXPECT_EQ(UpperCase(KeyText('a')), "A");
  EXPECT_EQ(UpperCase(KeyText('Z')), "Z");
  EXPECT_EQ(UpperCase(KeyText('9')), "9");
  EXPECT_EQ(UpperCase(KeyText()), "");
  EXPECT_EQ(UpperCase(KeyText('\xa4')), "\xa4") << "ñ has no capital here";
  // The zero byte is part of the text, so the expected string needs its explicit length of 2. The
  // second byte is raised like any other: 0x6E becomes 0x4E.
  EXPECT_EQ(UpperCase(KeyText('\0', 'n')), std::string("\0N", 2));
}

TEST(TextEquals, SameLengthAndBytes) {
  EXPECT_FALSE(TextEquals("N", "NN"));
  EXPECT_TRUE(TextEquals("", ""));
  EXPECT_TRUE(TextEquals("N", "N"));
  EXPECT_FALSE(TextEquals(std::string("\0N", 2), "N"));
  EXPECT_LT(CompareTexts("A", "B"), 0);
  EXPECT_LT(CompareTexts("N", "NN"), 0);
  // Read as signed, 0xE9 would be -23 and sort below "z" (122); unsigned it is 233.
  EXPECT_GT(CompareTexts("\xe9", "z"), 0) << "bytes compare unsigned";
}

class KeyReplyTest : public ::testing::Test {
 protected:
  // Members are built in declaration order, and each later one takes references to those above it,
  // so the order must stay.
  MemoryPlatform platform;
  DirectConsoleOutput console{platform, platform.output(), platform};
  RunFrame frame{platform, platform, console};
  KeyReply reply{frame, platform, platform.input()};
};

TEST_F(KeyReplyTest, PollWithoutKeyIsEmptyAtOnce) {
  EXPECT_EQ(reply.PollKey(), "");
  EXPECT_EQ(platform.updates(), 0);
}

TEST_F(KeyReplyTest, KeystrokesAndTheirTexts) {
  struct Case {
    Keystroke key;
    KeyText text;
    ReplyChoice choice;
  };
  // Lead bytes 0, 224 and 240 all come out as a zero byte followed by the scan code. Scan 0x31 is
  // the N key, yet its two-byte text does not count as Next.
  const Case cases[] = {
      {CharKey('n'), KeyText('n'), ReplyChoice::Next},
      {CharKey('N'), KeyText('N'), ReplyChoice::Next},
      {CharKey('e'), KeyText('e'), ReplyChoice::Exit},
      {CharKey('E'), KeyText('E'), ReplyChoice::Exit},
      {{13, 0x1C}, KeyText('\r'), ReplyChoice::Other},
      {{27, 0x01}, KeyText('\x1b'), ReplyChoice::Other},
      {{3, 0x2E}, KeyText('\x03'), ReplyChoice::Other},
      {CharKey(164), KeyText('\xa4'), ReplyChoice::Other},
      {ExtendedKey(59), KeyText('\0', '\x3b'), ReplyChoice::Other},
      {ExtendedKey(72), KeyText('\0', '\x48'), ReplyChoice::Other},
      {{224, 72}, KeyText('\0', '\x48'), ReplyChoice::Other},
      {{240, 0x31}, KeyText('\0', '\x31'), ReplyChoice::Other},
      {ExtendedKey(0x31), KeyText('\0', '\x31'), ReplyChoice::Other},
  };
  for (const Case& c : cases) {
    platform.TypeKeys({c.key});
    EXPECT_EQ(reply.WaitReplyKey(), c.choice) << testing::PrintToString(c.text);
    EXPECT_EQ(reply.key(), c.text);
  }
}

TEST_F(KeyReplyTest, DroppedKeystrokesLeaveTheWaitGoing) {
  // Ctrl-Break's empty keystroke, Alt-Enter (scan 28) and Alt-Esc (scan 1)
  // give no text; the next key answers.
  platform.TypeKeys({{0, 0}, ExtendedKey(28), ExtendedKey(1), {224, 0}});
  // This key arrives only once the code waits, so the poll before it meets nothing but dropped
  // keystrokes.
  platform.TypeLater({CharKey('x')});
  EXPECT_EQ(reply.PollKey(), "");
  EXPECT_EQ(reply.WaitReplyKey(), ReplyChoice::Other);
  EXPECT_EQ(reply.key(), "x");
}

TEST_F(KeyReplyTest, ListedScanCodesGiveTwoByteTexts) {
  // The counter is an int because a std::uint8_t would wrap from 255 to 0 and never end the loop.
  for (int scan = 1; scan <= 255; ++scan) {
    platform.TypeKeys({ExtendedKey(static_cast<std::uint8_t>(scan))});
    const bool listed =
        scan == 3 || (scan >= 15 && scan <= 25) || (scan >= 30 && scan <= 38) ||
        (scan >= 44 && scan <= 50) || (scan >= 59 && scan <= 68) ||
        (scan >= 71 && scan <= 73) || scan == 75 || scan == 77 ||
        (scan >= 79 && scan <= 140);
    EXPECT_EQ(reply.PollKey().size(), listed ? 2u : 0u) << scan;
  }
}

TEST(KeyReplyRedirected, OneByteAPollAndTheEndIsANormalEnd) {
  MemoryPlatform platform;
  platform.SetStdin("x");
  DirectConsoleOutput console(platform, platform.output(), platform);
  RunFrame frame(platform, platform, console);
  // Only input is redirected here; the wait takes the single byte, which leaves the next poll at
  // the end of the input.
  frame.SetRedirection(true, false);
  KeyReply reply(frame, platform, platform.input());
  EXPECT_EQ(reply.WaitReplyKey(), ReplyChoice::Other);
  EXPECT_EQ(reply.key(), "x");
  // A try block, not EXPECT_THROW, because the caught object's status is checked too.
  try {
    reply.PollKey();
    FAIL() << "the end of the input ends the run";
  } catch (const ProcessEnd& end) {
    EXPECT_EQ(end.status, 0);
    EXPECT_EQ(frame.pending_code(), 0);
    EXPECT_EQ(platform.stdout_bytes(), "");
  }
}

}  // namespace
}  // namespace kalendrix
