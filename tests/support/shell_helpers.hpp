// Running shell commands and reading files, for the tests that drive the
// built calculator from outside: through pipes, and in tmux panes by way of
// the terminal harness.
#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace kalendrix::shell {

// The command's standard output, whole.
inline std::string Shell(const std::string& command) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return output;
  char buffer[4096];
  std::size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) {
    output.append(buffer, n);
  }
  pclose(pipe);
  return output;
}

// `text` as one word for the shell, in single quotes.
inline std::string Quote(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) {
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  }
  return quoted + "'";
}

// The file's bytes; empty when it cannot be read.
inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

inline bool HaveTmux() { return !Shell("command -v tmux").empty(); }

// For a failure injected with strace: in the log of a traced run (strace
// -e trace=NAME -o LOG), the number of the first call of NAME whose line
// holds `needle`, counted among the calls of NAME as strace's "when=" counts
// them; 0 if none does. The sanitizers make calls of their own (writes that
// probe memory, among them), so the call is found, not assumed.
inline int StraceCallNumber(const std::string& log, const std::string& name,
                            const std::string& needle) {
  std::istringstream lines(log);
  int count = 0;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(name + "(", 0) != 0) continue;
    ++count;
    if (line.find(needle) != std::string::npos) return count;
  }
  return 0;
}

// The environment of a run under strace: LeakSanitizer cannot work under
// ptrace, and stops the run when it tries.
inline constexpr const char* kTracedEnvironment = "ASAN_OPTIONS=detect_leaks=0";

}  // namespace kalendrix::shell
