// The process console on Windows: the console of the standard handles,
// with the C library's streams in binary mode, so that what main writes
// itself (the help text) has the same bytes as on other systems.
#include "platform/kit/process_console.hpp"

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <string>

#include "platform/windows/windows_platform.hpp"

namespace kalendrix {
namespace {

// Set before main runs, so that the help text goes out in binary too.
struct BinaryStreams {
  BinaryStreams() {
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
  }
};
const BinaryStreams binary_streams;

class OpenConsole : public ProcessConsole {
 public:
  explicit OpenConsole(ScreenRoom needed) : platform_(needed) {}
  Platform& platform() override { return platform_; }
  bool Left() const override { return platform_.left(); }
  void GiveBack() override { platform_.Restore(); }
  void Report(const std::string& line) override {
    std::fputs(line.c_str(), stderr);
  }

 private:
  WindowsPlatform platform_;
};

}  // namespace

std::unique_ptr<ProcessConsole> OpenProcessConsole(ScreenRoom needed) {
  return std::make_unique<OpenConsole>(needed);
}

}  // namespace kalendrix
