#include "tests/support/x_terminal.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "tests/support/shell_helpers.hpp"

namespace kalendrix::harness {

namespace fs = std::filesystem;
using shell::Quote;
using shell::ReadFile;
using shell::Shell;

namespace {

// The VGA font of fonts-pc without its ninth column: 8x16 cells at 16
// pixels, which is 12 points at 96 dots per inch.
constexpr const char* kFont = "Px IBM VGA8";

int counter = 0;

std::string NewName(const char* what) {
  return std::string("kalendrix-") + what + "-" + std::to_string(getpid()) +
         "-" + std::to_string(++counter);
}

// Starts `command` with sh, its input from /dev/null and its output to
// `log`; the process id, which `exec` in the command makes that of the
// program it starts. -1 if it could not be started.
pid_t Spawn(const std::string& command, const fs::path& log) {
  const std::string log_path = log.string();
  const pid_t pid = fork();
  if (pid == 0) {
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(log_path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (in >= 0) dup2(in, STDIN_FILENO);
    if (out >= 0) {
      dup2(out, STDOUT_FILENO);
      dup2(out, STDERR_FILENO);
    }
    // Its own process group, so that a terminal's signals stay with it; and
    // ended with the test, should the test die before it can stop it.
    setpgid(0, 0);
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  return pid;
}

// Ends the process: SIGTERM, and SIGKILL if it is still there after a
// while; then collects it.
void Stop(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  if (!Eventually([&] { return waitpid(pid, nullptr, WNOHANG) == pid; },
                  Milliseconds(5000))) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
}

// A process that is not our child (a server that detached itself): ended
// by its id the same way, watched through kill(pid, 0).
void StopDetached(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  if (!Eventually([&] { return kill(pid, 0) != 0; }, Milliseconds(5000))) {
    kill(pid, SIGKILL);
  }
}

// Fontconfig's settings under the XDG configuration directory `config`:
// fonts drawn without smoothing or hinting, pixel for pixel.
void WriteUnsmoothedFonts(const fs::path& config) {
  fs::create_directories(config / "fontconfig");
  std::ofstream(config / "fontconfig" / "fonts.conf")
      << "<?xml version=\"1.0\"?>\n<fontconfig><match target=\"font\">"
         "<edit name=\"antialias\" mode=\"assign\"><bool>false</bool>"
         "</edit><edit name=\"hinting\" mode=\"assign\"><bool>false"
         "</bool></edit></match></fontconfig>\n";
}

bool Have(const std::string& program) {
  return !Shell("command -v " + program + " 2>/dev/null").empty();
}

std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
    text.pop_back();
  }
  return text;
}

}  // namespace

int Distance(Rgb a, Rgb b) {
  return std::max({std::abs(a.red - b.red), std::abs(a.green - b.green),
                   std::abs(a.blue - b.blue)});
}

std::string Hex(Rgb colour) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text = "#";
  for (const int part : {colour.red, colour.green, colour.blue}) {
    text += kDigits[(part >> 4) & 0xF];
    text += kDigits[part & 0xF];
  }
  return text;
}

// --- Picture.

Picture Picture::FromPpm(std::string_view bytes) {
  // "P6", then width, height and the largest value, each after blanks, then
  // one blank and the pixels.
  Picture picture;
  if (bytes.substr(0, 2) != "P6") return picture;
  std::size_t at = 2;
  int fields[3] = {0, 0, 0};
  for (int& field : fields) {
    while (at < bytes.size() && (bytes[at] == ' ' || bytes[at] == '\n' ||
                                 bytes[at] == '\t' || bytes[at] == '\r')) {
      ++at;
    }
    if (at >= bytes.size() || bytes[at] < '0' || bytes[at] > '9') {
      return picture;
    }
    while (at < bytes.size() && bytes[at] >= '0' && bytes[at] <= '9') {
      field = field * 10 + (bytes[at] - '0');
      if (field > 100000) return picture;
      ++at;
    }
  }
  ++at;
  const std::size_t size = static_cast<std::size_t>(fields[0]) *
                           static_cast<std::size_t>(fields[1]) * 3;
  if (fields[2] != 255 || size == 0 || bytes.size() < at + size) {
    return picture;
  }
  picture.width_ = fields[0];
  picture.height_ = fields[1];
  picture.rgb_.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                      bytes.begin() + static_cast<std::ptrdiff_t>(at + size));
  return picture;
}

Rgb Picture::At(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return {};
  const std::size_t i =
      (static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
       static_cast<std::size_t>(x)) *
      3;
  return {rgb_[i], rgb_[i + 1], rgb_[i + 2]};
}

long Picture::DifferentPixels(const Picture& other, int tolerance) const {
  if (width_ != other.width_ || height_ != other.height_) {
    return std::max(static_cast<long>(width_) * height_,
                    static_cast<long>(other.width_) * other.height_);
  }
  long count = 0;
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) {
      if (Distance(At(x, y), other.At(x, y)) > tolerance) ++count;
    }
  }
  return count;
}

// --- CellGrid.

double CellGrid::Share(const Picture& picture, int row, int column, Rgb colour,
                       int tolerance) const {
  const int left = X(column);
  const int top = Y(row);
  int near = 0;
  for (int y = top; y < top + height; ++y) {
    for (int x = left; x < left + width; ++x) {
      if (Distance(picture.At(x, y), colour) <= tolerance) ++near;
    }
  }
  return width * height > 0 ? static_cast<double>(near) / (width * height)
                            : 0.0;
}

bool CellGrid::Inked(const Picture& picture, int row, int column,
                     Rgb background, int tolerance) const {
  return Share(picture, row, column, background, tolerance) < 1.0;
}

std::string CellGrid::InkRow(const Picture& picture, int row, Rgb background,
                             int tolerance) const {
  std::string cells;
  for (int column = 1; column <= columns; ++column) {
    cells += Inked(picture, row, column, background, tolerance) ? '#' : ' ';
  }
  return cells;
}

std::vector<bool> CellGrid::LitLines(const Picture& picture, int row,
                                     int column, Rgb background,
                                     int tolerance) const {
  std::vector<bool> lines;
  const int left = X(column);
  const int top = Y(row);
  for (int y = top; y < top + height; ++y) {
    int away = 0;
    for (int x = left; x < left + width; ++x) {
      if (Distance(picture.At(x, y), background) > tolerance) ++away;
    }
    lines.push_back(2 * away > width);
  }
  return lines;
}

std::string InkPattern(std::string_view text, int columns) {
  std::string cells(static_cast<std::size_t>(columns), ' ');
  for (std::size_t i = 0; i < text.size() && i < cells.size(); ++i) {
    if (text[i] != ' ') cells[i] = '#';
  }
  return cells;
}

// --- XDisplay.

XDisplay::XDisplay() : files_(NewName("x")) {
  if (!Have("Xvfb")) {
    error_ = "Xvfb is not installed (apt-get install xvfb)";
    return;
  }
  const fs::path number = files_.dir() / "display";
  // Xvfb writes the number it chose to descriptor 3 once it takes
  // connections. -noreset: it stays as it is while no client is connected.
  pid_ = Spawn(
      "exec Xvfb -displayfd 3 -screen 0 1024x768x24 -dpi 96 "
      "-nolisten tcp -noreset 3>" +
          Quote(number.string()),
      files_.dir() / "log");
  std::string text;
  if (pid_ < 0 || !Eventually(
                      [&] {
                        text = ReadFile(number);
                        return !text.empty() && text.back() == '\n';
                      },
                      kXDeadline)) {
    error_ = "Xvfb did not start: " + ReadFile(files_.dir() / "log");
    return;
  }
  name_ = ":" + Trimmed(text);
}

XDisplay::~XDisplay() { Stop(pid_); }

// --- XTerminal.

std::string_view TerminalName(TerminalKind kind) {
  switch (kind) {
    case TerminalKind::kXterm:
      return "xterm";
    case TerminalKind::kXtermLatin1:
      return "xterm_latin1";
    case TerminalKind::kUrxvt:
      return "urxvt";
    case TerminalKind::kAlacritty:
      return "alacritty";
    case TerminalKind::kKitty:
      return "kitty";
    case TerminalKind::kTmux:
      return "tmux";
    case TerminalKind::kScreen:
      return "screen";
    case TerminalKind::kSt:
      return "st";
    case TerminalKind::kMlterm:
      return "mlterm";
    case TerminalKind::kXfce4:
      return "xfce4_terminal";
    case TerminalKind::kEterm:
      return "eterm";
    case TerminalKind::kQterminal:
      return "qterminal";
    case TerminalKind::kXtermSsh:
      return "xterm_ssh";
  }
  return "?";
}

std::vector<std::string> MissingPackages(TerminalKind kind) {
  // Each program with the package it comes in.
  std::vector<std::pair<std::string, std::string>> needs = {
      {"Xvfb", "xvfb"},
      {"xdotool", "xdotool"},
      {"import", "imagemagick"},
      {"fc-list", "fontconfig"}};
  switch (kind) {
    case TerminalKind::kXterm:
      needs.emplace_back("xterm", "xterm");
      break;
    case TerminalKind::kXtermLatin1:
      needs.emplace_back("xterm", "xterm");
      needs.emplace_back("localedef", "locales");
      break;
    case TerminalKind::kUrxvt:
      needs.emplace_back("urxvt", "rxvt-unicode");
      break;
    case TerminalKind::kAlacritty:
      needs.emplace_back("alacritty", "alacritty");
      break;
    case TerminalKind::kKitty:
      needs.emplace_back("kitty", "kitty");
      break;
    case TerminalKind::kTmux:
      needs.emplace_back("xterm", "xterm");
      needs.emplace_back("tmux", "tmux");
      break;
    case TerminalKind::kScreen:
      needs.emplace_back("xterm", "xterm");
      needs.emplace_back("screen", "screen");
      break;
    case TerminalKind::kSt:
      needs.emplace_back("stterm", "stterm");
      break;
    case TerminalKind::kMlterm:
      needs.emplace_back("mlterm", "mlterm");
      break;
    case TerminalKind::kXfce4:
      needs.emplace_back("xfce4-terminal", "xfce4-terminal");
      break;
    case TerminalKind::kEterm:
      needs.emplace_back("Eterm", "eterm");
      break;
    case TerminalKind::kQterminal:
      needs.emplace_back("qterminal", "qterminal");
      break;
    case TerminalKind::kXtermSsh:
      needs.emplace_back("xterm", "xterm");
      needs.emplace_back("ssh", "openssh-client");
      needs.emplace_back("ssh-keygen", "openssh-client");
      needs.emplace_back("/usr/sbin/sshd", "openssh-server");
      break;
  }
  std::vector<std::string> missing;
  const auto note = [&](const std::string& package) {
    if (std::find(missing.begin(), missing.end(), package) == missing.end()) {
      missing.push_back(package);
    }
  };
  for (const auto& [program, package] : needs) {
    if (!Have(program)) note(package);
  }
  if (Have("fc-list") &&
      Shell(std::string("fc-list ") + Quote(kFont) + " family").empty()) {
    note("fonts-pc");
  }
  // Eterm draws with the X server's own fonts, of which xfonts-base has the
  // 8x13 it is given.
  if (kind == TerminalKind::kEterm &&
      !fs::exists("/usr/share/fonts/X11/misc/8x13-ISO8859-1.pcf.gz")) {
    note("xfonts-base");
  }
  // kitty and alacritty draw with OpenGL: under Xvfb, Mesa's software
  // renderer, which comes with its drivers.
  if ((kind == TerminalKind::kAlacritty || kind == TerminalKind::kKitty) &&
      Shell("ls /usr/lib/*/dri/swrast_dri.so 2>/dev/null").empty()) {
    note("libgl1-mesa-dri");
  }
  return missing;
}

XTerminal::XTerminal(const XDisplay& display, TerminalKind kind, int columns,
                     int rows, const std::string& command)
    : kind_(kind),
      name_(NewName(std::string(TerminalName(kind)).c_str())),
      notes_(name_),
      display_(display.name()) {
  grid_.columns = columns;
  grid_.rows = rows;
  if (!display.error().empty()) {
    error_ = display.error();
    return;
  }
  // Before the command the shell shows the word and notes that it has; the
  // test then presses Enter. Ctrl-U in front of the last line drops keys
  // that the command left unread.
  std::string run = command;
  if (kind == TerminalKind::kXtermSsh) {
    run = StartSshd(command);
    if (run.empty()) return;
  }
  const std::string script =
      "printf '\\033[H\\033[2J%s\\n' " + Quote(std::string(kWord)) + "; : > " +
      notes_.Path("ready") + "; read -r go; " + notes_.Around(run) +
      "; IFS= read -r line; printf '\\033[H\\033[2J%s\\n' \"$line\"; exec "
      "sleep 600";
  Start(display, columns, rows, script);
}

bool XTerminal::Start(const XDisplay& display, int columns, int rows,
                      const std::string& script) {
  const std::string size = std::to_string(columns) + "x" + std::to_string(rows);
  const std::string shell = "sh -c " + Quote(script);
  const std::string font = std::string(kFont) + ":pixelsize=16";
  const fs::path& dir = notes_.dir();
  // Nothing of the user's own terminal or settings reaches the window: the
  // program would take a tmux, GNU screen or kitty variable as where it
  // runs, and the terminals read their settings from files under HOME.
  std::string environment =
      "env -u TMUX -u STY -u KITTY_WINDOW_ID -u WINDOWID -u COLORTERM "
      "-u XAUTHORITY DISPLAY=" +
      display.name() + " HOME=" + Quote(dir.string()) +
      " XENVIRONMENT=/dev/null SYSSCREENRC=/dev/null ";
  // xterm at 16 pixels without smoothing draws each glyph of the font pixel
  // for pixel; with no inner border the window is the cells alone. On its
  // default white a cursor left in the dialogue's white would not show as
  // wrong: xterm draws a cursor of the background's colour in the text's.
  const std::string xterm =
      "xterm -geometry " + size + "+0+0 -b 0 -u8 -bg black -fg grey -fa " +
      Quote(font + ":antialias=false:hinting=false") +
      " -xrm '*directColor: true' -xrm '*cursorBlink: false' -e ";
  std::string terminal;
  switch (kind_) {
    case TerminalKind::kXterm:
      // The exact colours, which xterm draws when told to.
      terminal = xterm + "env COLORTERM=truecolor " + shell;
      break;
    case TerminalKind::kXtermLatin1: {
      // xterm takes its encoding from the locale, which must exist: it is
      // made in the test's directory.
      const fs::path locales = dir / "locales";
      fs::create_directories(locales);
      if (!Shell("localedef -i en_US -f ISO-8859-1 " +
                 Quote((locales / "en_US.ISO-8859-1").string()) +
                 " >/dev/null 2>&1; echo $?")
               .starts_with("0")) {
        error_ = "localedef could not make en_US.ISO-8859-1";
        return false;
      }
      std::string latin1 = xterm;
      latin1.replace(latin1.find(" -u8 "), 5, " +u8 ");
      terminal =
          "env -u LC_ALL -u LC_CTYPE LOCPATH=" + Quote(locales.string()) +
          " LANG=en_US.ISO-8859-1 " + latin1 + "env COLORTERM=truecolor " +
          shell;
      break;
    }
    case TerminalKind::kUrxvt:
      // rxvt's own palette; its cursor in a colour that shows on blue, as
      // the program leaves rxvt's cursor colour alone, and on a dark
      // background, to show on the shell's screen too.
      terminal = "urxvt -geometry " + size +
                 "+0+0 -b 0 +sb -bg black -fg grey -cr white -fn " +
                 Quote("xft:" + font + ":antialias=false:hinting=false") +
                 " -e " + shell;
      break;
    case TerminalKind::kAlacritty: {
      // alacritty says COLORTERM=truecolor itself. A scale factor of 1
      // makes 12 points 16 pixels.
      std::ofstream(dir / "alacritty.yml")
          << "font:\n  normal:\n    family: \"" << kFont
          << "\"\n  size: 12\nwindow:\n  dimensions:\n    columns: " << columns
          << "\n    lines: " << rows << "\n";
      terminal = "WINIT_X11_SCALE_FACTOR=1 alacritty --config-file " +
                 Quote((dir / "alacritty.yml").string()) + " -e " + shell;
      break;
    }
    case TerminalKind::kKitty:
      // kitty says COLORTERM=truecolor itself; its cursor is kept from
      // blinking, for screenshots to compare.
      terminal = "kitty --config NONE -o " +
                 Quote(std::string("font_family=") + kFont) +
                 " -o font_size=12 -o initial_window_width=" +
                 std::to_string(columns) +
                 "c -o initial_window_height=" + std::to_string(rows) +
                 "c -o remember_window_size=no -o cursor_blink_interval=0 " +
                 shell;
      break;
    case TerminalKind::kTmux:
      std::ofstream(dir / "tmux.conf") << "set -g status off\n";
      terminal = xterm + "tmux -L " + name_ + " -f " +
                 Quote((dir / "tmux.conf").string()) + " new-session " +
                 Quote(shell);
      break;
    case TerminalKind::kScreen:
      // autodetach off: screen ends with its window rather than staying
      // behind when the xterm goes.
      std::ofstream(dir / "screenrc")
          << "startup_message off\nautodetach off\nvbell off\n";
      terminal = xterm + "screen -S " + name_ + " -c " +
                 Quote((dir / "screenrc").string()) + " " + shell;
      break;
    case TerminalKind::kSt:
      // st's own palette and cursor colour; it keeps a border of 2 pixels
      // around the cells.
      terminal = "stterm -g " + size + "+0+0 -f " +
                 Quote(font + ":antialias=false:hinting=false") + " -e " +
                 shell;
      break;
    case TerminalKind::kMlterm:
      // mlterm ignores the cursor colour's sequence: its cursor is made
      // white, to show on blue and on the shell's black.
      terminal =
          "mlterm --geometry " + size +
          "+0+0 --border=0 --sb=false --blink=false --type=xft --aa=false "
          "--bg=black --fg=grey "
          "-w 16 --crbg=white --crfg=black --deffont=" +
          Quote(kFont) + " -e " + shell;
      break;
    case TerminalKind::kXtermSsh:
      // The program's environment is the sshd's: TERM alone of xterm's.
      terminal = xterm + shell;
      break;
    case TerminalKind::kEterm:
      // Eterm's own palette of 8 colours; the X server's 8x13 font, its
      // cursor white
      // as rxvt's, no scroll bar, button bar or background picture. It
      // keeps a border of 5 pixels around the cells.
      // Eterm knows no UTF-8: it runs in the C locale, whose characters
      // are ASCII.
      terminal = "env -u LC_ALL -u LC_CTYPE LANG=C Eterm -g " + size +
                 "+0+0 -x --scrollbar 0 --buttonbar 0 -P '' -b black -f "
                 "grey -c white -F 8x13 -e " +
                 shell;
      break;
    case TerminalKind::kQterminal: {
      // qterminal's settings under XDG_CONFIG_HOME: the font at 12 points,
      // no menu, tab bar, scroll bar or margin, and the window's size (read
      // where it is saved too), with the frame of two pixels it draws around
      // the cells.
      const fs::path config = dir / ".config";
      fs::create_directories(config / "qterminal.org");
      std::ofstream(config / "qterminal.org" / "qterminal.ini")
          << "[General]\nfontFamily=" << kFont
          << "\nfontSize=12\nMenuVisible=false\nHideTabBarWithOneTab=true\n"
             "ScrollbarPosition=0\nTerminalMargin=0\nBorderless=true\n"
             "AskOnExit=false\nSaveSizeOnExit=true\nSavePosOnExit=false\n"
             "[MainWindow]\nsize=@Size("
          << columns * 8 + 4 << " " << rows * 16 + 4 << ")\n";
      WriteUnsmoothedFonts(config);
      terminal = "XDG_CONFIG_HOME=" + Quote(config.string()) +
                 " qterminal -e " + shell;
      break;
    }
    case TerminalKind::kXfce4: {
      // VTE says COLORTERM=truecolor itself and keeps a border of 1 pixel;
      // the font is drawn without smoothing through fontconfig's settings
      // under HOME, the terminal's own under XDG_CONFIG_HOME.
      const fs::path config = dir / ".config";
      fs::create_directories(config / "xfce4" / "terminal");
      std::ofstream(config / "xfce4" / "terminal" / "terminalrc")
          << "[Configuration]\nFontName=" << kFont
          << " 12\nFontUseSystem=FALSE\nMiscCursorBlinks=FALSE\n"
             "ScrollingBar=TERMINAL_SCROLLBAR_NONE\n"
             "MiscMenubarDefault=FALSE\nMiscToolbarDefault=FALSE\n";
      WriteUnsmoothedFonts(config);
      terminal = "XDG_CONFIG_HOME=" + Quote(config.string()) +
                 " xfce4-terminal --disable-server --geometry " + size +
                 "+0+0 -x " + shell;
      break;
    }
  }
  pid_ = Spawn("exec " + environment + terminal, dir / "log");
  if (pid_ < 0) {
    error_ = "could not start " + std::string(TerminalName(kind_));
    return false;
  }
  bool gone = false;
  if (!Eventually(
          [&] {
            gone = waitpid(pid_, nullptr, WNOHANG) == pid_;
            if (gone) return true;
            // The first line of digits: the search may also say that a
            // window it looked at went away meanwhile.
            // Eterm does not name its process on its window: it is the
            // only one of its class.
            std::stringstream found(Xdotool(
                kind_ == TerminalKind::kEterm
                    ? std::string("search --onlyvisible --class '^Eterm$'")
                    : "search --onlyvisible --pid " + std::to_string(pid_)));
            for (std::string line; std::getline(found, line);) {
              if (!line.empty() &&
                  line.find_first_not_of("0123456789") == std::string::npos) {
                window_ = line;
                return true;
              }
            }
            return false;
          },
          kXDeadline) ||
      window_.empty()) {
    error_ = "no window of " + std::string(TerminalName(kind_)) + ": " + Log();
    if (gone) pid_ = -1;
    return false;
  }
  // WIDTH=641 and HEIGHT=401 among other lines.
  std::stringstream geometry(Xdotool("getwindowgeometry --shell " + window_));
  int width = 0;
  int height = 0;
  for (std::string line; std::getline(geometry, line);) {
    if (line.starts_with("WIDTH=")) width = std::atoi(line.c_str() + 6);
    if (line.starts_with("HEIGHT=")) height = std::atoi(line.c_str() + 7);
  }
  grid_.width = width / columns;
  grid_.height = height / rows;
  extra_width_ = width - grid_.width * columns;
  extra_height_ = height - grid_.height * rows;
  // st, VTE, Eterm and qterminal keep a border around the cells, as wide on
  // every side.
  if (kind_ == TerminalKind::kSt || kind_ == TerminalKind::kXfce4 ||
      kind_ == TerminalKind::kEterm || kind_ == TerminalKind::kQterminal) {
    grid_.left = extra_width_ / 2;
    grid_.top = extra_height_ / 2;
  }
  if (grid_.width <= 0 || grid_.height <= 0) {
    error_ = "window of " + std::to_string(width) + "x" +
             std::to_string(height) + " pixels";
    return false;
  }
  if (!Eventually([&] { return fs::exists(dir / "ready"); }, kXDeadline)) {
    error_ = "the shell in the window did not start: " + Log();
    return false;
  }
  return true;
}

XTerminal::~XTerminal() {
  // The servers first, while they still answer on their sockets.
  if (kind_ == TerminalKind::kTmux) {
    // "12345 /tmp/tmux-0/name": the server's socket stays unless removed.
    const std::string server = Trimmed(
        Shell("tmux -L " + name_ +
              " display-message -p '#{pid} #{socket_path}' 2>/dev/null"));
    const std::size_t blank = server.find(' ');
    if (blank != std::string::npos) {
      StopDetached(std::atoi(server.substr(0, blank).c_str()));
      std::error_code ignored;
      fs::remove(server.substr(blank + 1), ignored);
    }
  }
  if (kind_ == TerminalKind::kScreen) {
    // "\t12345.name\t(Attached)"
    const std::string list = Shell("screen -ls " + name_ + " 2>/dev/null");
    const std::size_t at = list.find("." + name_);
    if (at != std::string::npos) {
      std::size_t start = at;
      while (start > 0 && list[start - 1] >= '0' && list[start - 1] <= '9') {
        --start;
      }
      if (start < at) {
        StopDetached(std::atoi(list.substr(start, at - start).c_str()));
      }
    }
  }
  Stop(pid_);
  Stop(sshd_pid_);
}

std::string XTerminal::StartSshd(const std::string& command) {
  const fs::path& dir = notes_.dir();
  const auto path = [&](const char* name) { return (dir / name).string(); };
  for (const char* key : {"host_key", "client_key"}) {
    Shell("ssh-keygen -q -t ed25519 -N '' -f " + Quote(path(key)) +
          " >/dev/null 2>&1");
  }
  fs::copy_file(path("client_key.pub"), path("authorized_keys"),
                fs::copy_options::overwrite_existing);
  // A free port: one the system hands out, given up for the sshd to take.
  int port = 0;
  const int probe = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (probe >= 0 &&
      bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  if (probe >= 0) close(probe);
  if (port == 0) {
    error_ = "no free port for sshd";
    return "";
  }
  std::ofstream(dir / "sshd_config")
      << "Port " << port << "\nListenAddress 127.0.0.1\nHostKey "
      << path("host_key") << "\nPidFile " << path("sshd.pid")
      << "\nAuthorizedKeysFile " << path("authorized_keys")
      << "\nStrictModes no\nUsePAM no\nPasswordAuthentication no\n"
         "KbdInteractiveAuthentication no\nPermitRootLogin "
         "prohibit-password\nPrintMotd no\nPrintLastLog no\n";
  // As root, sshd wants its privilege separation directory, /run/sshd:
  // in a mount namespace of its own, /run is an empty one for it alone.
  const std::string sshd =
      "/usr/sbin/sshd -D -e -f " + Quote(path("sshd_config"));
  sshd_pid_ = Spawn(
      geteuid() == 0
          ? "exec unshare --mount --propagation private sh -c " +
                Quote("mount -t tmpfs tmpfs /run && mkdir -m 755 /run/sshd "
                      "&& exec " +
                      sshd)
          : "exec " + sshd,
      dir / "sshd.log");
  if (!Eventually(
          [&] {
            return ReadFile(dir / "sshd.log").find("Server listening") !=
                   std::string::npos;
          },
          kXDeadline)) {
    error_ = "sshd did not start: " + ReadFile(dir / "sshd.log");
    return "";
  }
  return "ssh -t -F /dev/null -i " + Quote(path("client_key")) +
         " -o IdentitiesOnly=yes -o BatchMode=yes -o "
         "StrictHostKeyChecking=no -o UserKnownHostsFile=" +
         Quote(path("known_hosts")) + " -o LogLevel=ERROR -p " +
         std::to_string(port) + " 127.0.0.1 " + Quote(command);
}

std::string XTerminal::Log() const { return ReadFile(notes_.dir() / "log"); }

std::string XTerminal::Xdotool(const std::string& arguments) const {
  return Shell("DISPLAY=" + display_ + " xdotool " + arguments + " 2>&1");
}

Picture XTerminal::Shot() const {
  if (window_.empty()) return {};
  return Picture::FromPpm(Shell("DISPLAY=" + display_ + " import -window " +
                                window_ + " -depth 8 ppm:- 2>/dev/null"));
}

bool XTerminal::StaysAs(const Picture& picture, Milliseconds quiet) const {
  const Clock::time_point end = Clock::now() + quiet;
  while (Clock::now() < end) {
    const Picture now = Shot();
    if (now.DifferentPixels(picture, 0) != 0) {
      last_shot_ = now;
      return false;
    }
    std::this_thread::sleep_for(kPollInterval);
  }
  return true;
}

std::string XTerminal::Save(const Picture& picture,
                            const std::string& name) const {
  std::error_code ignored;
  fs::create_directories("terminal-shots", ignored);
  const std::string path =
      (fs::absolute("terminal-shots") / (name + ".png")).string();
  const fs::path raw = notes_.dir() / "save.ppm";
  {
    std::ofstream out(raw, std::ios::binary);
    out << "P6\n" << picture.width() << " " << picture.height() << "\n255\n";
    for (int y = 0; y < picture.height(); ++y) {
      for (int x = 0; x < picture.width(); ++x) {
        const Rgb pixel = picture.At(x, y);
        out.put(static_cast<char>(pixel.red));
        out.put(static_cast<char>(pixel.green));
        out.put(static_cast<char>(pixel.blue));
      }
    }
  }
  Shell("convert " + Quote(raw.string()) + " " + Quote(path) + " 2>/dev/null");
  return path;
}

void XTerminal::Focus() const {
  Xdotool("windowfocus --sync " + window_);
  Xdotool("mousemove --window " + window_ + " 1 1");
}

void XTerminal::Type(const std::string& text) const {
  Xdotool("type --delay 15 " + Quote(text));
}

void XTerminal::Key(const std::string& keys) const {
  Xdotool("key --delay 15 " + keys);
}

void XTerminal::Resize(int columns, int rows) const {
  Xdotool("windowsize " + window_ + " " +
          std::to_string(columns * grid_.width + extra_width_) + " " +
          std::to_string(rows * grid_.height + extra_height_));
}

}  // namespace kalendrix::harness
