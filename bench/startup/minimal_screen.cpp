// The least a full-screen terminal program must do: put the terminal into
// raw mode, draw one 80x25 screen of bright white on blue with a few lines
// of text, and give the terminal back. The start-up benchmark times the
// calculator's first screen against it.
#include <termios.h>
#include <unistd.h>

#include <string>

int main() {
  termios saved;
  const bool tty = tcgetattr(STDIN_FILENO, &saved) == 0;
  if (tty) {
    termios raw = saved;
    cfmakeraw(&raw);
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  }
  std::string screen = "\x1b[?25l\x1b[H\x1b[0;97;44m\x1b[J";
  const auto line = [&screen](int row, const char* text) {
    screen += "\x1b[" + std::to_string(row) + ";15H";
    screen += text;
  };
  line(3, "      ***   KALENDRIX   ***");
  line(5, "                  by Tessivar");
  line(8, "Enter Starting and Ending Dates as ( Month, Day, Year ) ...");
  line(12, "Starting Date :  ? ");
  screen += "\x1b[3 q\x1b[?25h";
  // The screen is complete; then the terminal is given back.
  screen += "\x1b[0m\x1b[0 q";
  if (write(STDOUT_FILENO, screen.data(), screen.size()) < 0) return 1;
  if (tty) tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  return 0;
}
