// The whole program with standard input redirected to the fuzzer's bytes.
// Byte 0 bit 0 redirects standard output as well; the other bytes are the
// input. Every such run must end through the program's own end with exit
// status 0: on the reply E, on a break byte, or at the end of the input (at
// once at the reply, by the "Input past end of file" report in a line). It
// must never wait on the keyboard, which here holds no key at all.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/run.hpp"
#include "tests/support/memory_platform.hpp"

namespace {

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "fuzz_redirected_input: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  using namespace kalendrix;
  if (size < 1) return 0;
  const bool output_redirected = (data[0] & 1) != 0;

  MemoryPlatform platform;
  platform.SetStdin(
      std::string(reinterpret_cast<const char*>(data + 1), size - 1));
  platform.SetStdoutRedirected(output_redirected);
  try {
    const ProcessEnd end = RunProgram(platform);
    if (end.status != 0 || !end.status_set) Fail("the run ended with status");
  } catch (const ScriptExhausted&) {
    Fail("the run waited for a key from the keyboard");
  }

  // Every line that reaches standard output ends with CR LF.
  const std::string& out = platform.stdout_bytes();
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (out[i] == '\n' && (i == 0 || out[i - 1] != '\r')) {
      Fail("a line feed without a carriage return");
    }
  }
  return 0;
}
