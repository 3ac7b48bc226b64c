// Runs a program in this console and reads the console back while it runs,
// for the console test: the console's buffer is first set to a state of its
// own (a large buffer of numbered lines in several colours, a window,
// colours and cursor unlike the program's), which is written to
// DIR/before.txt with every line of the buffer; then, while the program
// runs, the active screen buffer (the program's, told from the probe's by
// its size) is written to DIR/screen.txt every few milliseconds, read back with
// ReadConsoleOutputW; at its end the state of the first buffer, every line of
// it, and the program's exit status go to DIR/after.txt. Each file is written
// whole under another name first, so a reader never sees half of one.
//   console_probe DIR PROGRAM [ARGUMENT...]
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/kit/cp437.hpp"

namespace {

constexpr int kRows = 25;
constexpr int kColumns = 80;
constexpr COORD kProbeBuffer{120, 300};
constexpr SMALL_RECT kProbeWindow{0, 250, 89, 279};
constexpr WORD kProbeAttributes = 0x2E;  // yellow on green
constexpr DWORD kProbeCursorSize = 77;

std::string Utf8(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
  return out;
}

// The state of the console and its top left 80 x 25 cells, as text: the
// characters as code page 437 bytes in hexadecimal (what the program put
// in display memory), then the attributes.
std::string Dump(HANDLE output, HANDLE input, bool every_line) {
  std::string text;
  char line[256];
  CONSOLE_SCREEN_BUFFER_INFO info{};
  GetConsoleScreenBufferInfo(output, &info);
  CONSOLE_CURSOR_INFO cursor{};
  GetConsoleCursorInfo(output, &cursor);
  DWORD input_mode = 0;
  DWORD output_mode = 0;
  GetConsoleMode(input, &input_mode);
  GetConsoleMode(output, &output_mode);
  std::snprintf(line, sizeof line,
                "buffer %d %d\nwindow %d %d %d %d\nattributes %02x\n"
                "cursor %d %d %lu %d\ninput_mode %lx\noutput_mode %lx\n",
                info.dwSize.X, info.dwSize.Y, info.srWindow.Left,
                info.srWindow.Top, info.srWindow.Right, info.srWindow.Bottom,
                info.wAttributes, info.dwCursorPosition.Y,
                info.dwCursorPosition.X,
                static_cast<unsigned long>(cursor.dwSize),
                cursor.bVisible ? 1 : 0, static_cast<unsigned long>(input_mode),
                static_cast<unsigned long>(output_mode));
  text += line;
  CONSOLE_SCREEN_BUFFER_INFOEX colours{};
  colours.cbSize = sizeof colours;
  GetConsoleScreenBufferInfoEx(output, &colours);
  text += "palette";
  for (const COLORREF colour : colours.ColorTable) {
    std::snprintf(line, sizeof line, " %02x%02x%02x", GetRValue(colour),
                  GetGValue(colour), GetBValue(colour));
    text += line;
  }
  text += "\n";
  if (every_line) {
    // Each line of the buffer, its characters and its attributes.
    const int width = info.dwSize.X;
    std::vector<CHAR_INFO> row(static_cast<std::size_t>(width));
    for (SHORT y = 0; y < info.dwSize.Y; ++y) {
      SMALL_RECT region{0, y, static_cast<SHORT>(width - 1), y};
      ReadConsoleOutputW(output, row.data(),
                         COORD{static_cast<SHORT>(width), 1}, COORD{0, 0},
                         &region);
      std::string chars;
      std::string attrs;
      for (const CHAR_INFO& cell : row) {
        chars += Utf8(cell.Char.UnicodeChar);
        std::snprintf(line, sizeof line, "%02x", cell.Attributes & 0xFF);
        attrs += line;
      }
      text += "line " + std::to_string(y) + " " + attrs + " " + chars + "\n";
    }
  }
  std::vector<CHAR_INFO> cells(kRows * kColumns);
  SMALL_RECT region{0, 0, kColumns - 1, kRows - 1};
  ReadConsoleOutputW(output, cells.data(), COORD{kColumns, kRows}, COORD{0, 0},
                     &region);
  for (int row = 0; row < kRows; ++row) {
    std::string chars = "text ";
    std::string attrs = "attr ";
    for (int column = 0; column < kColumns; ++column) {
      const CHAR_INFO& cell = cells[row * kColumns + column];
      const auto byte = kalendrix::UnicodeToCp437(cell.Char.UnicodeChar);
      std::snprintf(line, sizeof line, "%02x", byte ? *byte : 0x3F);
      chars += line;
      std::snprintf(line, sizeof line, "%02x", cell.Attributes & 0xFF);
      attrs += line;
    }
    text += chars + "\n" + attrs + "\n";
  }
  // The rows once more as glyphs, for a person reading a failure.
  for (int row = 0; row < kRows; ++row) {
    std::string shown = "show ";
    for (int column = 0; column < kColumns; ++column) {
      shown += Utf8(cells[row * kColumns + column].Char.UnicodeChar);
    }
    text += shown + "\n";
  }
  return text;
}

void WriteWhole(const std::wstring& path, const std::string& text) {
  const std::wstring part = path + L".part";
  HANDLE file = CreateFileW(part.c_str(), GENERIC_WRITE, 0, nullptr,
                            CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written,
            nullptr);
  CloseHandle(file);
  MoveFileExW(part.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING);
}

// The console sends Ctrl-C and Ctrl-Break as signals to every process on
// it: the probe outlives them to see the program's end. (A handler, unlike
// ignoring them outright, is not passed on to the program.)
BOOL WINAPI OutliveBreakKeys(DWORD type) {
  return type == CTRL_C_EVENT || type == CTRL_BREAK_EVENT;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) {
    std::fputs("usage: console_probe DIR PROGRAM [ARGUMENT...]\n", stderr);
    return 2;
  }
  const std::wstring dir = argv[1];
  SetConsoleCtrlHandler(OutliveBreakKeys, TRUE);
  HANDLE output = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
  HANDLE input = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, 0, nullptr);
  if (output == INVALID_HANDLE_VALUE || input == INVALID_HANDLE_VALUE) {
    std::fputs("console_probe: no console\n", stderr);
    return 3;
  }
  // A state unlike the program's, so that giving it back shows: the
  // buffer holds a numbered line in each of its rows, as a user's history
  // would, in colours that change from line to line.
  SetConsoleScreenBufferSize(output, kProbeBuffer);
  SetConsoleWindowInfo(output, TRUE, &kProbeWindow);
  {
    std::vector<CHAR_INFO> row(kProbeBuffer.X);
    for (SHORT y = 0; y < kProbeBuffer.Y; ++y) {
      char number[64];
      std::snprintf(number, sizeof number, "history line %03d of the user ",
                    y + 1);
      for (SHORT x = 0; x < kProbeBuffer.X; ++x) {
        const char c = x < static_cast<SHORT>(std::strlen(number))
                           ? number[x]
                           : static_cast<char>('a' + (x + y) % 26);
        row[x].Char.UnicodeChar = static_cast<WCHAR>(c);
        row[x].Attributes = static_cast<WORD>(0x07 + (y % 7) * 0x10);
      }
      SMALL_RECT region{0, y, static_cast<SHORT>(kProbeBuffer.X - 1), y};
      WriteConsoleOutputW(output, row.data(), COORD{kProbeBuffer.X, 1},
                          COORD{0, 0}, &region);
    }
  }
  SetConsoleTextAttribute(output, kProbeAttributes);
  const CONSOLE_CURSOR_INFO cursor{kProbeCursorSize, TRUE};
  SetConsoleCursorInfo(output, &cursor);
  SetConsoleCursorPosition(output, COORD{3, 265});
  // Plain output, which the program must change to sound its bell.
  SetConsoleMode(output, ENABLE_WRAP_AT_EOL_OUTPUT);
  WriteWhole(dir + L"\\before.txt", Dump(output, input, true));

  std::wstring command = L"\"" + std::wstring(argv[2]) + L"\"";
  for (int i = 3; i < argc; ++i) command += L" " + std::wstring(argv[i]);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0,
                      nullptr, nullptr, &startup, &process)) {
    std::fputs("console_probe: the program did not start\n", stderr);
    return 4;
  }
  while (WaitForSingleObject(process.hProcess, 20) == WAIT_TIMEOUT) {
    // CONOUT$ opened now is the buffer active now.
    HANDLE active = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    if (active == INVALID_HANDLE_VALUE) continue;
    // Once the program has made the probe's buffer active again, its own
    // screen is gone: the last look at it stays.
    CONSOLE_SCREEN_BUFFER_INFO info{};
    GetConsoleScreenBufferInfo(active, &info);
    if (info.dwSize.X != kProbeBuffer.X || info.dwSize.Y != kProbeBuffer.Y) {
      WriteWhole(dir + L"\\screen.txt", Dump(active, input, false));
    }
    CloseHandle(active);
  }
  DWORD status = 0;
  GetExitCodeProcess(process.hProcess, &status);
  WriteWhole(dir + L"\\after.txt", Dump(output, input, true) + "exit " +
                                       std::to_string(status) + "\n");
  return 0;
}
