#include "platform/node/node_platform.hpp"

#include <emscripten.h>

namespace kalendrix {
namespace {

// clang-format off
// --- node's side. Each returns what node's call gave, -1 for an error; the
// text of a failed read or write is kept for NodeErrorText.

// A console is a character device, so a file or a pipe is none, and node's
// tty module, which takes some 3 ms to load with the streams and sockets it
// brings, is asked only about the rest (a terminal, /dev/null).
EM_JS(int, NodeIsConsole, (int fd), {
  try {
    if (!require("fs").fstatSync(fd).isCharacterDevice()) return 0;
  } catch (error) {
    // Left to the tty module, as before.
  }
  return require("tty").isatty(fd) ? 1 : 0;
});

// Reads up to `size` bytes of standard input into `buffer`: 0 at its end.
// A pipe that node made non-blocking answers EAGAIN; the read then waits a
// moment and tries again.
EM_JS(int, NodeRead, (void* buffer, int size), {
  const fs = require("fs");
  for (;;) {
    try {
      return fs.readSync(0, HEAPU8.subarray(buffer, buffer + size), 0, size,
                         null);
    } catch (error) {
      if (error.code === "EAGAIN") {
        Atomics.wait(new Int32Array(new SharedArrayBuffer(4)), 0, 0, 5);
        continue;
      }
      if (error.code === "EOF") return 0;
      globalThis.kalendrixStreamError = error;
      return -1;
    }
  }
});

// Writes the bytes; the count written, -1 when nobody reads them any more
// (a closed pipe), or -2 when the write failed.
EM_JS(int, NodeWrite, (const void* bytes, int size), {
  const fs = require("fs");
  for (;;) {
    try {
      return fs.writeSync(1, HEAPU8.subarray(bytes, bytes + size));
    } catch (error) {
      if (error.code === "EAGAIN") {
        Atomics.wait(new Int32Array(new SharedArrayBuffer(4)), 0, 0, 5);
        continue;
      }
      if (error.code === "EPIPE") return -1;
      globalThis.kalendrixStreamError = error;
      return -2;
    }
  }
});

// The system's text of the last failed read or write, as the C library
// words it ("No space left on device"), from node's "ENOSPC: no space left
// on device, write".
EM_JS(void, NodeErrorText, (char* buffer, int size), {
  const error = globalThis.kalendrixStreamError;
  let text = error ? String(error.message) : "unknown error";
  const colon = text.indexOf(": ");
  if (colon >= 0) text = text.slice(colon + 2);
  const comma = text.lastIndexOf(", ");
  if (comma >= 0) text = text.slice(0, comma);
  text = text.charAt(0).toUpperCase() + text.slice(1);
  stringToUTF8(text, buffer, size);
});

// The process's environment as "NAME=value" entries, each ended by a NUL,
// in UTF-8 by node's own encoder: with a null `buffer`, only the size it
// needs; then the same bytes, into a `buffer` of that size.
EM_JS(int, NodeEnvironment, (char* buffer, int size), {
  if (!buffer) {
    let text = "";
    for (const name of Object.keys(process.env)) {
      text += name + "=" + process.env[name] + String.fromCharCode(0);
    }
    globalThis.kalendrixEnvironment = Buffer.from(text, "utf8");
  }
  const bytes = globalThis.kalendrixEnvironment;
  if (buffer) {
    const count = Math.min(bytes.length, size - 1);
    HEAPU8.set(bytes.subarray(0, count), buffer);
    HEAPU8[buffer + count] = 0;
  }
  return bytes.length + 1;
});

// clang-format on

// The process's environment, as "NAME=value" entries in node's order.
std::vector<std::string> ProcessEnvironment() {
  const int size = NodeEnvironment(nullptr, 0);
  std::vector<char> text(static_cast<std::size_t>(size));
  NodeEnvironment(text.data(), size);
  std::vector<std::string> entries;
  // The last NUL is the string's own end.
  const std::string_view all(text.data(), text.size() - 1);
  std::size_t start = 0;
  for (std::size_t end = all.find('\0'); end != std::string_view::npos;
       end = all.find('\0', start)) {
    entries.emplace_back(all.substr(start, end - start));
    start = end + 1;
  }
  return entries;
}

}  // namespace

// The input block is not filled: a read writes it first.
NodePlatform::NodePlatform() : input_block_(new std::uint8_t[kBlockSize]) {
  environment_ = ProcessEnvironment();
  stdin_is_console_ = NodeIsConsole(0) == 1;
  stdout_is_console_ = NodeIsConsole(1) == 1;
}

std::span<const std::uint8_t> NodePlatform::ReadStdinBlock() {
  if (input_ended_) return {};
  // Whatever is about to be asked for by a waiting read has gone out.
  Update();
  const int count = NodeRead(input_block_.get(), static_cast<int>(kBlockSize));
  if (count <= 0) {
    if (count < 0) StdinFailed(0);
    input_ended_ = true;
    return {};
  }
  return {input_block_.get(), static_cast<std::size_t>(count)};
}

bool NodePlatform::DeliverStdout(std::string_view bytes) {
  while (!bytes.empty()) {
    const int written = NodeWrite(bytes.data(), static_cast<int>(bytes.size()));
    if (written == -2) StdoutFailed(0);
    if (written < 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

std::string NodePlatform::ErrorText(int) const {
  char text[256] = {};
  NodeErrorText(text, sizeof text);
  return text;
}

}  // namespace kalendrix
