// Times a program from its start to its first full screen on an 80x25
// pseudo-terminal, and measures its peak memory.
//
//   startup_timer PROGRAM MARKER RUNS [KEYS]
//
// Each run starts PROGRAM on a fresh terminal and stops the clock when the
// bytes MARKER have arrived (what ends the first screen). Then KEYS,
// if given, are typed and the program is left to end by itself; otherwise
// it is ended with SIGTERM. Prints the median and the fastest start-up time
// and the largest peak resident size (ru_maxrss) of the runs.
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Run {
  double startup_ms = -1;
  long max_rss_kib = 0;
};

void Drain(int master, int quiet_ms) {
  for (;;) {
    pollfd fd = {master, POLLIN, 0};
    if (poll(&fd, 1, quiet_ms) <= 0) return;
    char buffer[4096];
    if (read(master, buffer, sizeof buffer) <= 0) return;
  }
}

Run RunOnce(const char* program, const std::string& marker, const char* keys) {
  Run run;
  winsize size = {};
  size.ws_row = 25;
  size.ws_col = 80;
  int master = -1;
  const Clock::time_point start = Clock::now();
  const pid_t child = forkpty(&master, nullptr, nullptr, &size);
  if (child < 0) return run;
  if (child == 0) {
    setenv("TERM", "xterm-256color", 1);
    unsetenv("COLORTERM");
    execl(program, program, static_cast<char*>(nullptr));
    _exit(127);
  }
  std::string seen;
  for (;;) {
    pollfd fd = {master, POLLIN, 0};
    if (poll(&fd, 1, 5000) <= 0) break;
    char buffer[4096];
    const ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) break;
    seen.append(buffer, static_cast<std::size_t>(n));
    if (seen.find(marker) != std::string::npos) {
      run.startup_ms =
          std::chrono::duration<double, std::milli>(Clock::now() - start)
              .count();
      break;
    }
  }
  if (keys != nullptr) {
    for (const char* key = keys; *key != '\0'; ++key) {
      if (write(master, key, 1) != 1) break;
      Drain(master, 20);
    }
  } else {
    kill(child, SIGTERM);
  }
  // Keep reading, so that the program never blocks on a full terminal.
  Drain(master, 200);
  int status = 0;
  rusage usage = {};
  wait4(child, &status, 0, &usage);
  run.max_rss_kib = usage.ru_maxrss;
  close(master);
  return run;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s PROGRAM MARKER RUNS [KEYS]\n", argv[0]);
    return 2;
  }
  const int runs = std::max(1, std::atoi(argv[3]));
  const char* keys = argc > 4 ? argv[4] : nullptr;
  std::vector<double> times;
  long max_rss = 0;
  for (int i = 0; i < runs; ++i) {
    const Run run = RunOnce(argv[1], argv[2], keys);
    if (run.startup_ms < 0) {
      std::fprintf(stderr, "%s: the marker never came\n", argv[1]);
      return 1;
    }
    times.push_back(run.startup_ms);
    max_rss = std::max(max_rss, run.max_rss_kib);
  }
  std::sort(times.begin(), times.end());
  std::printf("%.3f %.3f %ld\n", times[times.size() / 2], times.front(),
              max_rss);
  return 0;
}
