#include "platform/windows/windows_platform.hpp"

#include "platform/kit/cp437.hpp"
#include "platform/windows/console_room.hpp"

namespace kalendrix {
namespace {

// The display memory that the dialogue is laid out for.
constexpr int kWidth = 80;
constexpr int kHeight = 25;
// The least window on which every screen of the dialogue shows unwrapped,
// as in a terminal.

bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
         GetConsoleMode(handle, &mode) != 0;
}

// The input modes that make the console edit, echo, report mouse or window
// records, or send keys as terminal sequences; Ctrl-C as a signal is the
// break checking's, window records are asked for while there is a display.
constexpr DWORD kCookedInput =
    ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_WINDOW_INPUT |
    ENABLE_MOUSE_INPUT | ENABLE_PROCESSED_INPUT | ENABLE_VIRTUAL_TERMINAL_INPUT;

// The process's environment in the program's character set: each entry's
// characters as their code page 437 bytes, a character that the code page
// lacks as "?".
std::vector<std::string> ProcessEnvironment() {
  std::vector<std::string> entries;
  wchar_t* const block = GetEnvironmentStringsW();
  if (block == nullptr) return entries;
  for (const wchar_t* entry = block; *entry != L'\0';) {
    std::string text;
    const wchar_t* c = entry;
    for (; *c != L'\0'; ++c) {
      char32_t code = static_cast<char32_t>(*c);
      if (code >= 0xD800 && code <= 0xDBFF && c[1] >= 0xDC00 &&
          c[1] <= 0xDFFF) {
        code = 0x10000 + ((code - 0xD800) << 10) +
               (static_cast<char32_t>(c[1]) - 0xDC00);
        ++c;
      }
      const std::optional<std::uint8_t> byte =
          code < 0x80
              ? std::optional<std::uint8_t>(static_cast<std::uint8_t>(code))
              : UnicodeToCp437(code);
      text.push_back(static_cast<char>(byte.value_or('?')));
    }
    entries.push_back(std::move(text));
    entry = c + 1;
  }
  FreeEnvironmentStringsW(block);
  return entries;
}

}  // namespace

WindowsPlatform::WindowsPlatform(ScreenRoom needed)
    : stdin_(GetStdHandle(STD_INPUT_HANDLE)),
      stdout_(GetStdHandle(STD_OUTPUT_HANDLE)),
      keys_([this] { Update(); }, [this] { Resized(); },
            [this] { LookAtWindow(); }),
      stdio_(stdin_, stdout_, [this] { Update(); }) {
  needed_ = needed;
  environment_ = ProcessEnvironment();
  stdin_is_console_ = IsConsole(stdin_);
  stdout_is_console_ = IsConsole(stdout_);
  HANDLE display = nullptr;
  if (stdout_is_console_) {
    display = stdout_;
  } else if (stdin_is_console_) {
    // Standard output is redirected, but the dialogue is typed on the
    // console: it shows on the console's screen.
    display_owned_ = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
    if (display_owned_ == INVALID_HANDLE_VALUE) display_owned_ = nullptr;
    display = display_owned_;
  }
  if (stdin_is_console_ && GetConsoleMode(stdin_, &saved_input_mode_)) {
    break_checking_ = (saved_input_mode_ & ENABLE_PROCESSED_INPUT) != 0;
    keys_.Open(stdin_);
  }
  room_leave_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (display != nullptr || keys_.open()) {
    ctrl_installed_ = InstallConsoleCtrl(this);
  }
  // Without a display nothing ever shows or reads display memory.
  if (display != nullptr && screen_.Open(display, kWidth, kHeight)) {
    if (keys_.open()) {
      // Ctrl-C is a key while the wait for room reads them.
      SetConsoleMode(stdin_,
                     (saved_input_mode_ & ~kCookedInput) | ENABLE_WINDOW_INPUT);
      waiting_for_room_ = true;
      left_ = !WaitForConsoleRoom(screen_, stdin_, room_leave_, needed_);
      waiting_for_room_ = false;
    }
    if (!left_) screen_.LoadPalette();
    memory_.Keep(kWidth, kHeight);
    window_seen_ = screen_.WindowSize();
  }
  if (keys_.open()) SetInputMode();
}

WindowsPlatform::~WindowsPlatform() {
  Restore();
  if (ctrl_installed_) RemoveConsoleCtrl();
  if (room_leave_ != nullptr) CloseHandle(room_leave_);
}

void WindowsPlatform::SetInputMode() {
  DWORD mode = saved_input_mode_ & ~kCookedInput;
  if (break_checking_) mode |= ENABLE_PROCESSED_INPUT;
  if (screen_.active()) mode |= ENABLE_WINDOW_INPUT;
  SetConsoleMode(stdin_, mode);
}

void WindowsPlatform::SetBreakChecking(bool on) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  break_checking_ = on;
  if (keys_.open() && !restored_) SetInputMode();
}

bool WindowsPlatform::TakesBreakKeys() const {
  return waiting_for_room_ || (keys_.open() && !break_checking_ && !restored_);
}

void WindowsPlatform::BreakKeyPressed(bool ctrl_break) {
  // At the waiting line every break key leaves, as q does.
  if (waiting_for_room_) {
    if (room_leave_ != nullptr) SetEvent(room_leave_);
    return;
  }
  keys_.PostBreak(ctrl_break);
}

void WindowsPlatform::Draw(bool final, bool may_end) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  if (restored_) return;
  FlushStdout(may_end);
  // The waiting line stays until the window has grown again; the run goes
  // on meanwhile.
  if (cramped_ && !final) return;
  screen_.Draw(memory_, final);
}

void WindowsPlatform::Resized() {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  if (restored_ || !memory_.kept()) return;
  screen_.Refit();
  const COORD window = screen_.WindowSize();
  window_seen_ = window;
  cramped_ = window.X < needed_.columns || window.Y < needed_.rows;
  // During the run no key leaves: the line says only what is needed.
  if (cramped_) {
    screen_.ShowLine(RoomLine(needed_, window.X, window.Y, ""));
  } else {
    // The program may be waiting for a key: the screen is drawn now.
    Draw(false, false);
  }
}

void WindowsPlatform::LookAtWindow() {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  if (restored_ || !memory_.kept()) return;
  const COORD window = screen_.WindowSize();
  if (window.X != window_seen_.X || window.Y != window_seen_.Y) Resized();
}

void WindowsPlatform::Restore() {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  if (restored_) return;
  Draw(true, false);
  restored_ = true;
  // Nobody typed into a run whose input is redirected: its last screen
  // stays in the user's console, as its output.
  screen_.Restore(!keys_.open());
  if (keys_.open()) SetConsoleMode(stdin_, saved_input_mode_);
  if (display_owned_ != nullptr) {
    CloseHandle(display_owned_);
    display_owned_ = nullptr;
  }
}

// --- Standard input and output.

std::span<const std::uint8_t> WindowsPlatform::ReadStdinBlock() {
  const std::span<const std::uint8_t> block = stdio_.ReadInputBlock();
  if (block.empty() && stdio_.input_error() != 0) {
    StdinFailed(static_cast<int>(stdio_.input_error()));
  }
  return block;
}

bool WindowsPlatform::DeliverStdout(std::string_view bytes) {
  // Text for the console lands at its cursor, and display memory is then
  // drawn over it, as on a terminal.
  if (stdout_is_console_) {
    screen_.WriteText(bytes);
    return true;
  }
  if (stdio_.WriteOutput(bytes)) return true;
  // A reader that has left wanted no more: a quiet end, as on POSIX. Its
  // pipe is being closed, or closed already (Wine says not connected).
  const DWORD error = stdio_.output_error();
  if (error != ERROR_NO_DATA && error != ERROR_BROKEN_PIPE &&
      error != ERROR_PIPE_NOT_CONNECTED) {
    StdoutFailed(static_cast<int>(error));
  }
  return false;
}

std::string WindowsPlatform::ErrorText(int error) const {
  char text[256] = {};
  const DWORD length = FormatMessageA(
      FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      static_cast<DWORD>(error), MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US),
      text, sizeof text, nullptr);
  std::string message(text, length);
  // The system's texts end as sentences, with a full stop and a line end.
  while (!message.empty() &&
         (message.back() == '\n' || message.back() == '\r' ||
          message.back() == ' ' || message.back() == '.')) {
    message.pop_back();
  }
  if (message.empty()) message = "error " + std::to_string(error);
  return message;
}

}  // namespace kalendrix
