// The machine as Kalendrix sees it, in small parts: a PC-style text
// display (Video), the keyboard, standard input as a block reader and
// standard output as a block writer, and the services of the host. The
// program's modules use nothing else of the machine, so the whole program runs
// against any back-end: the terminal, the Windows console, the browser
// (platform/terminal, platform/windows, platform/web) or the scripted one of
// the tests (tests/support/memory_platform).
#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kalendrix {

// One cell of display memory: a code page 437 character and its colours.
struct Cell {
  std::uint8_t character = ' ';
  std::uint8_t attribute = 0x07;
  friend bool operator==(const Cell&, const Cell&) = default;
};

// A keystroke as the PC keyboard delivers it: the character code (0 for a
// key without one) and the scan code.
struct Keystroke {
  std::uint8_t character = 0;
  std::uint8_t scan = 0;
  friend bool operator==(const Keystroke&, const Keystroke&) = default;
};

// Cursor shapes in the BIOS form: start scan line in the high byte, end scan
// line in the low byte; bit 5 of the start line hides the cursor.
inline constexpr std::uint16_t kCursorHidden = 0x2707;
inline constexpr std::uint16_t kCursorUnderline = 0x0707;
inline constexpr std::uint16_t kCursorBlock = 0x0407;

// The end of the process, thrown up to main, which gives the terminal back
// and exits with the status (or with none, for the silent end of a too old
// platform, which Kalendrix reports as 0 too but tells apart).
struct ProcessEnd {
  int status = 0;
  bool status_set = true;
};

// The exit status of a run whose standard input or output failed: a read or
// write error other than a reader of the output that left.
inline constexpr int kStreamFaultStatus = 74;

// A program that keeps asking whether a key is waiting is waiting for one:
// from the second such call on, each call waits kIdlePollMs for input,
// which spares the processor and costs no visible delay. kPauseMs is the
// key wait's pause after a failure. Every back-end keeps both.
inline constexpr int kIdlePollMs = 10;
inline constexpr int kPauseMs = 500;

// The least screen a run needs, in columns and rows; 0 x 0 needs none. The
// program says what its dialogue needs, and a back-end whose screen is
// smaller waits for it to grow before the run begins.
struct ScreenRoom {
  int columns = 0;
  int rows = 0;
};

// Free space at the end of the output block.
struct OutputRoom {
  char* next = nullptr;
  char* end = nullptr;
};

// --- Video: display memory of Width() x Height() cells, the hardware
// cursor and the bell. Rows and columns count from 0 here; the text screen
// counts from 1. Width() and Height() do not change during a run.
class Video {
 public:
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  // False when nothing shows the display: no cell, cursor or bell is ever
  // seen or read back, until the run's end sets the cursor once more.
  // It does not change during a run.
  virtual bool Shown() const = 0;
  virtual Cell GetCell(int row, int column) const = 0;
  virtual void PutCell(int row, int column, Cell cell) = 0;
  // Moves the rectangle's rows up by `lines`, blanking the freed rows with
  // `attribute`; 0 lines (or as many as the rectangle holds) blanks it all.
  virtual void ScrollUp(int top, int left, int bottom, int right, int lines,
                        std::uint8_t attribute) = 0;
  // The hardware cursor: its position, and its shape (kCursorHidden hides it).
  virtual void SetCursorPosition(int row, int column) = 0;
  virtual int CursorRow() const = 0;
  virtual int CursorColumn() const = 0;
  virtual void SetCursorShape(std::uint16_t shape) = 0;
  virtual std::uint16_t CursorShape() const = 0;
  // Sounds the console's bell.
  virtual void Bell() = 0;

 protected:
  Video() = default;
  ~Video() = default;
};

// --- Keyboard: the console's, whatever standard input is.
class Keyboard {
 public:
  // True when a keystroke can be taken without waiting.
  virtual bool KeyWaiting() = 0;
  // Takes the next keystroke, waiting for one. The display is brought up to
  // date before any wait.
  virtual Keystroke ReadKey() = 0;
  // Waits until a keystroke is waiting, without taking it.
  virtual void WaitForKey() = 0;
  virtual void DiscardTypeAhead() = 0;

 protected:
  Keyboard() = default;
  ~Keyboard() = default;
};

// --- Standard input and output, each the console or redirected: a block
// reader and a block writer. A byte read or written within the current
// block costs no call into the back-end; the back-end is called only at a
// block's end.

// The back-end's side of standard input.
class InputBlockSource {
 public:
  // The next block of standard input, in the source's own storage and valid
  // until the next call; empty at the input's end.
  virtual std::span<const std::uint8_t> NextInputBlock() = 0;

 protected:
  InputBlockSource() = default;
  ~InputBlockSource() = default;
};

class BlockReader final {
 public:
  explicit BlockReader(InputBlockSource& source) : source_(source) {}
  BlockReader(const BlockReader&) = delete;
  BlockReader& operator=(const BlockReader&) = delete;

  // The next byte of redirected standard input; nothing at its end.
  std::optional<std::uint8_t> ReadByte() {
    if (next_ != end_) return *next_++;
    return NextBlock();
  }
  // The rest of the current block, read ahead already; it may be empty
  // before the input's end. Skip(n) takes its first n bytes.
  std::span<const std::uint8_t> Unread() const { return {next_, end_}; }
  void Skip(std::size_t count) { next_ += count; }

 private:
  // The current block is used up: the source gives the next one, whose
  // first byte is taken.
  [[gnu::noinline]] std::optional<std::uint8_t> NextBlock() {
    const std::span<const std::uint8_t> block = source_.NextInputBlock();
    if (block.empty()) return std::nullopt;
    next_ = block.data() + 1;
    end_ = block.data() + block.size();
    return block[0];
  }

  InputBlockSource& source_;
  const std::uint8_t* next_ = nullptr;
  const std::uint8_t* end_ = nullptr;
};

class BlockWriter;

// The back-end's side of standard output.
class OutputBlockSink {
 public:
  // `bytes` do not fit in the rest of the writer's block: the sink takes
  // what the block holds (Gathered, ClearGathered) and makes room, or takes
  // `bytes` itself. Empty `bytes` ask for room alone.
  virtual void OutputBlockFull(BlockWriter& writer, std::string_view bytes) = 0;

 protected:
  OutputBlockSink() = default;
  ~OutputBlockSink() = default;
};

class BlockWriter final {
 public:
  // Bytes are gathered in `block`, the sink's storage; an empty block sends
  // every write to the sink.
  BlockWriter(OutputBlockSink& sink, std::span<char> block) : sink_(sink) {
    SetBlock(block);
  }
  BlockWriter(const BlockWriter&) = delete;
  BlockWriter& operator=(const BlockWriter&) = delete;

  // Bytes for standard output. They are gathered in the block and leave it
  // when it is full and at every Update.
  void Write(std::string_view bytes) {
    const auto room = static_cast<std::size_t>(end_ - next_);
    if (bytes.size() > room) {
      WriteAtBlockEnd(bytes);
      return;
    }
    // An empty view may hold no pointer at all, which memcpy must not get.
    if (bytes.empty()) return;
    // The copy comes last, so that nothing waits for it.
    char* const at = next_;
    next_ = at + bytes.size();
    std::memcpy(at, bytes.data(), bytes.size());
  }
  // The free rest of the block, at least `size` bytes, to be written in
  // place and then declared with Written; none when the block cannot hold
  // that many.
  OutputRoom Room(std::size_t size) {
    if (static_cast<std::size_t>(end_ - next_) >= size) return {next_, end_};
    return RoomInNextBlock(size);
  }
  // The bytes up to `end` in the room that Room gave are written; nothing
  // else may write in between.
  void Written(char* end) { next_ = end; }

  // --- The sink's side.
  void SetBlock(std::span<char> block) {
    begin_ = next_ = block.data();
    end_ = block.data() + block.size();
  }
  std::string_view Gathered() const {
    return {begin_, static_cast<std::size_t>(next_ - begin_)};
  }
  void ClearGathered() { next_ = begin_; }

 private:
  // Write once the block's rest is too small: the sink takes it. Kept out
  // of line, so that a write stays a comparison and a copy where it is used.
  [[gnu::noinline]] void WriteAtBlockEnd(std::string_view bytes) {
    sink_.OutputBlockFull(*this, bytes);
  }
  // Room once the block's rest is too small: the block is handed on and the
  // room looked for again. Kept out of line, so that the common case stays
  // a comparison where it is used.
  [[gnu::noinline]] OutputRoom RoomInNextBlock(std::size_t size) {
    // No bytes, but a real pointer: the sink may copy them.
    sink_.OutputBlockFull(*this, std::string_view("", 0));
    if (static_cast<std::size_t>(end_ - next_) < size) return {};
    return {next_, end_};
  }

  OutputBlockSink& sink_;
  char* begin_ = nullptr;
  char* next_ = nullptr;
  char* end_ = nullptr;
};

// --- Host: what the standard streams are, the environment, break
// checking, the pause, and bringing what the user sees up to date.
class Host {
 public:
  virtual bool StdinIsConsole() const = 0;
  virtual bool StdoutIsConsole() const = 0;
  // Standard input or output failed during the run: what the process entry
  // tells the user once the console is given back ("cannot write standard
  // output: No space left on device"); empty while nothing has failed.
  virtual std::string StreamFault() const { return {}; }
  // The environment entries, "NAME=value", in their order.
  virtual std::vector<std::string> Environment() const = 0;
  virtual bool BreakChecking() const = 0;
  virtual void SetBreakChecking(bool on) = 0;
  // The short pause (kPauseMs) of the key wait after a failure.
  virtual void Pause() = 0;
  // Brings the real display up to date with display memory and flushes
  // standard output; called before waits and at the end of the run.
  virtual void Update() = 0;

 protected:
  Host() = default;
  ~Host() = default;
};

// The whole machine, which only the composition root holds: it hands each
// module the parts that module uses.
class Platform : public Video, public Keyboard, public Host {
 public:
  // Standard input and output.
  virtual BlockReader& input() = 0;
  virtual BlockWriter& output() = 0;

  Platform() = default;
  Platform(const Platform&) = delete;
  Platform& operator=(const Platform&) = delete;
  virtual ~Platform() = default;
};

}  // namespace kalendrix
