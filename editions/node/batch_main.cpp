// Process entry of the batch edition under node: runs the program with
// both streams redirected, and refuses a console, for which it has no
// screen or keyboard.
#include <cstdio>

#include "app/run.hpp"
#include "platform/node/node_platform.hpp"

namespace {

// The status of a refused console, as of a usage error.
constexpr int kConsoleRefused = 2;

}  // namespace

int main() {
  kalendrix::NodePlatform platform;
  if (platform.has_console()) {
    std::fputs(
        "kalendrix: this edition runs with standard input and output "
        "redirected;\nuse the terminal or browser edition at a console\n",
        stderr);
    return kConsoleRefused;
  }
  const kalendrix::RunOutcome outcome =
      kalendrix::RunAndGiveBack(platform, [&] { platform.Flush(); });
  if (outcome.internal_error) {
    std::fputs("kalendrix: internal error\n", stderr);
  }
  if (!outcome.stream_fault.empty()) {
    std::fprintf(stderr, "kalendrix: %s\n", outcome.stream_fault.c_str());
  }
  return outcome.status;
}
