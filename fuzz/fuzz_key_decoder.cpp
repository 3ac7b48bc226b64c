// The terminal key decoder fed arbitrary bytes in arbitrary pieces, with the
// Esc wait running out at arbitrary points.
//
// Input: a series of steps, each an operation byte and then its piece of
// bytes. Operation bits 0-4 give the length of the piece (31: the next byte
// times 4, plus 31, for long pieces); bit 5 takes the keys that are ready
// after it; bit 6 lets the wait run out (Timeout) after it; bit 7 throws the
// type-ahead away (Clear) after it.
//
// Checked:
// - the decoder holds a bounded amount: its heap never grows by more than
//   a small multiple of the largest piece and the keys not yet taken;
// - no more keys come out than bytes went in;
// - the key parser alone takes at least one byte and no more than it was
//   given for each key it reads, and needs no more bytes at the end;
// - after Timeout nothing is held: Incomplete() is false and a following
//   "a" comes out at once as the one key 'a';
// - the pieces do not matter: the same bytes fed whole between the same
//   Timeout and Clear points give the same keys, as long as no key sequence
//   comes near the length at which the decoder gives up on it.
#include <sanitizer/allocator_interface.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal/key_decoder.hpp"
#include "platform/terminal/key_parser.hpp"

namespace kalendrix {
namespace {

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "fuzz_key_decoder: %s\n", what);
  std::abort();
}

// The keys that came out, folded into a count and a hash, so that keeping
// them costs no memory of its own.
struct KeyLog {
  std::size_t count = 0;
  std::uint64_t hash = 1469598103934665603u;
  void Add(Keystroke key) {
    ++count;
    hash = (hash ^ key.character) * 1099511628211u;
    hash = (hash ^ key.scan) * 1099511628211u;
  }
  void TakeAll(KeyDecoder& decoder) {
    while (decoder.HasKey()) Add(decoder.TakeKey());
  }
};

struct Step {
  std::string_view piece;
  bool take = false;
  bool timeout = false;
  bool clear = false;
};

// Reads the step at `data[at]`; false at the end of the input.
bool NextStep(const std::uint8_t* data, std::size_t size, std::size_t& at,
              Step& step) {
  if (at >= size) return false;
  const std::uint8_t op = data[at++];
  std::size_t length = op & 0x1F;
  if (length == 0x1F && at < size) length = 31 + 4 * std::size_t{data[at++]};
  if (length > size - at) length = size - at;
  step.piece =
      std::string_view(reinterpret_cast<const char*>(data + at), length);
  at += length;
  step.take = (op & 0x20) != 0;
  step.timeout = (op & 0x40) != 0;
  step.clear = (op & 0x80) != 0;
  return true;
}

// Sequences stay well below the length at which the decoder drops them
// when no run of parameter and intermediate bytes (0x20 to 0x3F) in the
// bytes fed is long.
bool SequencesStayShort(const std::vector<Step>& steps) {
  std::size_t run = 0;
  for (const Step& step : steps) {
    for (const char c : step.piece) {
      const auto b = static_cast<unsigned char>(c);
      run = b >= 0x20 && b <= 0x3F ? run + 1 : 0;
      if (run + 8 >= KeyDecoder::kMaxHeldBytes) return false;
    }
  }
  return true;
}

// Reads the piece key by key, as if more bytes could follow and as if none
// could.
void CheckParser(std::string_view piece) {
  for (const bool at_end : {false, true}) {
    for (std::string_view rest = piece; !rest.empty();) {
      const ParsedKey parsed = ParseKey(rest, 0x7F, at_end);
      if (parsed.status == ParsedKey::Status::kNeedMore) {
        if (at_end) Fail("the parser needs more bytes at the end");
        break;
      }
      if (parsed.length == 0 || parsed.length > rest.size()) {
        Fail("the parser took no bytes or more than it was given");
      }
      rest.remove_prefix(parsed.length);
    }
  }
}

void CheckDrained(KeyDecoder& decoder, KeyLog& log) {
  if (decoder.Incomplete()) Fail("bytes are still held after Timeout");
  log.TakeAll(decoder);
  decoder.Feed("a");
  if (decoder.KeyCount() != 1) Fail("a after Timeout did not come out alone");
  const Keystroke key = decoder.TakeKey();
  if (key.character != 'a') Fail("a after Timeout came out as another key");
  log.Add(key);
}

}  // namespace
}  // namespace kalendrix

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  using namespace kalendrix;
  std::vector<Step> steps;
  Step step;
  for (std::size_t at = 0; NextStep(data, size, at, step);) {
    steps.push_back(step);
  }

  // In pieces, as the input arrives from a terminal.
  KeyLog pieces_log;
  std::size_t bytes_in = 0;
  {
    const std::size_t baseline = __sanitizer_get_current_allocated_bytes();
    KeyDecoder decoder;
    std::size_t largest_piece = 0;
    for (const Step& step : steps) {
      CheckParser(step.piece);
      decoder.Feed(step.piece);
      bytes_in += step.piece.size();
      if (step.piece.size() > largest_piece) largest_piece = step.piece.size();
      const std::size_t held =
          __sanitizer_get_current_allocated_bytes() - baseline;
      if (held > 16384 + 4 * largest_piece + 8 * decoder.KeyCount()) {
        Fail("the decoder's memory grows with its input");
      }
      if (decoder.KeyCount() > KeyDecoder::kMaxQueuedKeys) {
        Fail("more keys queued than the keyboard buffer holds");
      }
      if (step.take) pieces_log.TakeAll(decoder);
      if (step.timeout) {
        decoder.Timeout();
        CheckDrained(decoder, pieces_log);
        ++bytes_in;
      }
      if (step.clear) {
        pieces_log.TakeAll(decoder);
        decoder.Clear();
        if (decoder.Incomplete() || decoder.HasKey()) Fail("Clear kept bytes");
      }
    }
    decoder.Timeout();
    CheckDrained(decoder, pieces_log);
    ++bytes_in;
    if (pieces_log.count > bytes_in) Fail("more keys out than bytes in");
  }

  // Whole, between the same Timeout and Clear points.
  if (!SequencesStayShort(steps) || size > 60000) return 0;
  KeyLog whole_log;
  KeyDecoder decoder;
  // The operation bytes stand between the pieces in the input, so each
  // segment is gathered into one text.
  std::string segment;
  for (const Step& step : steps) {
    segment.append(step.piece);
    if (step.timeout || step.clear) {
      decoder.Feed(segment);
      segment.clear();
      whole_log.TakeAll(decoder);
      if (step.timeout) {
        decoder.Timeout();
        CheckDrained(decoder, whole_log);
      }
      if (step.clear) {
        whole_log.TakeAll(decoder);
        decoder.Clear();
      }
    }
  }
  decoder.Feed(segment);
  whole_log.TakeAll(decoder);
  decoder.Timeout();
  CheckDrained(decoder, whole_log);
  if (whole_log.count != pieces_log.count ||
      whole_log.hash != pieces_log.hash) {
    Fail("the same bytes in other pieces gave other keys");
  }
  return 0;
}
