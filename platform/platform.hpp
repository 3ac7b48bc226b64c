// The machine as Kalendrix sees it, in four small interfaces: a PC-style
// text display (Video), the keyboard, the standard streams and the services
// of the host. The program's modules use nothing else of the machine, so the
// whole program runs against any back-end: the terminal, the Windows
// console, the browser (platform/terminal, platform/windows, platform/web)
// or the scripted one of the tests (tests/support/memory_platform).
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

// --- Streams: standard input and output, each the console or redirected.
// A byte read or written within the current block costs no call into the
// back-end; the back-end is called only at a block's end.
class Streams {
 public:
  virtual bool StdinIsConsole() const = 0;
  virtual bool StdoutIsConsole() const = 0;
  // The next byte of redirected standard input; nothing at its end.
  std::optional<std::uint8_t> ReadStdinByte() {
    if (stdin_next_ != stdin_end_) return *stdin_next_++;
    return NextStdinBlock();
  }
  // The rest of standard input's current block, read ahead already; it may
  // be empty before the input's end. SkipStdin(n) takes its first n bytes.
  std::span<const std::uint8_t> UnreadStdin() const {
    return {stdin_next_, stdin_end_};
  }
  void SkipStdin(std::size_t count) { stdin_next_ += count; }
  // Bytes for standard output. They are gathered in the back-end's block
  // and leave it when it is full and at every Update.
  void WriteStdout(std::string_view bytes) {
    const auto room = static_cast<std::size_t>(stdout_end_ - stdout_next_);
    if (bytes.size() > room) {
      StdoutBlockFull(bytes);
      return;
    }
    // An empty view may hold no pointer at all, which memcpy must not get.
    if (bytes.empty()) return;
    // The copy comes last, so that nothing waits for it.
    char* const at = stdout_next_;
    stdout_next_ = at + bytes.size();
    std::memcpy(at, bytes.data(), bytes.size());
  }
  // The free rest of the block, at least `size` bytes, to be written in
  // place and then declared with StdoutWritten; none when the block cannot
  // hold that many.
  OutputRoom StdoutRoom(std::size_t size) {
    if (static_cast<std::size_t>(stdout_end_ - stdout_next_) >= size) {
      return {stdout_next_, stdout_end_};
    }
    return StdoutRoomInNextBlock(size);
  }
  // The bytes up to `end` in the room that StdoutRoom gave are written;
  // nothing else may write in between.
  void StdoutWritten(char* end) { stdout_next_ = end; }
  // Standard input or output failed during the run: what the process entry
  // tells the user once the console is given back ("cannot write standard
  // output: No space left on device"); empty while nothing has failed.
  virtual std::string StreamFault() const { return {}; }

 private:
  // StdoutRoom once the block's rest is too small: the block is handed on
  // and the room looked for again. Kept out of line, so that the common
  // case stays a comparison where it is used.
  [[gnu::noinline]] OutputRoom StdoutRoomInNextBlock(std::size_t size) {
    // No bytes, but a real pointer: the back-end may copy them.
    StdoutBlockFull(std::string_view("", 0));
    if (static_cast<std::size_t>(stdout_end_ - stdout_next_) < size) {
      return {};
    }
    return {stdout_next_, stdout_end_};
  }

 protected:
  Streams() = default;
  ~Streams() = default;
  // The stream blocks point into the back-end's own storage.
  Streams(const Streams&) = delete;
  Streams& operator=(const Streams&) = delete;

  // The unread rest of the current block of standard input.
  void SetStdinBlock(const std::uint8_t* begin, const std::uint8_t* end) {
    stdin_next_ = begin;
    stdin_end_ = end;
  }
  // The current block of standard input is used up: the back-end reads the
  // next one and takes its first byte, or returns nothing at the end.
  virtual std::optional<std::uint8_t> NextStdinBlock() = 0;

  // The block that written bytes are gathered in; an empty one sends every
  // write to StdoutBlockFull.
  void SetStdoutBlock(char* begin, char* end) {
    stdout_begin_ = stdout_next_ = begin;
    stdout_end_ = end;
  }
  std::string_view StdoutGathered() const {
    return {stdout_begin_,
            static_cast<std::size_t>(stdout_next_ - stdout_begin_)};
  }
  void ClearStdoutGathered() { stdout_next_ = stdout_begin_; }
  // `bytes` do not fit in the rest of the block: the back-end takes what
  // the block holds and makes room. Empty `bytes` ask for room alone.
  virtual void StdoutBlockFull(std::string_view bytes) = 0;

 private:
  const std::uint8_t* stdin_next_ = nullptr;
  const std::uint8_t* stdin_end_ = nullptr;
  char* stdout_begin_ = nullptr;
  char* stdout_next_ = nullptr;
  char* stdout_end_ = nullptr;
};

// --- Host: the environment, break checking, the pause, and bringing what
// the user sees up to date.
class Host {
 public:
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

// The whole machine, as the composition root hands it to the program.
class Platform : public Video, public Keyboard, public Streams, public Host {
 public:
  Platform() = default;
  Platform(const Platform&) = delete;
  Platform& operator=(const Platform&) = delete;
  virtual ~Platform() = default;
};

}  // namespace kalendrix
