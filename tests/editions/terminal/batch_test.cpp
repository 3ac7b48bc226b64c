// The built calculator as a batch tool: both streams redirected. Its output
// must be byte for byte what the same run gives in-process, whatever point
// the input ends at, so no byte is lost at any end of the run.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <utility>

#include "app/run.hpp"
#include "tests/support/memory_platform.hpp"
#include "tests/support/shell_helpers.hpp"

namespace kalendrix {
namespace {

using kalendrix::shell::ReadFile;

namespace fs = std::filesystem;

struct BatchResult {
  int status = -1;
  std::string output;
};

class BatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("kalendrix-batch-" + std::to_string(getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  // Runs the binary with standard input from `input` and standard output to
  // a file.
  BatchResult RunBinary(const std::string& input) {
    const fs::path in = dir_ / "in", out = dir_ / "out";
    std::ofstream(in, std::ios::binary) << input;
    const std::string command = std::string("env -u NO87 ") + KALENDRIX_BINARY +
                                " < " + in.string() + " > " + out.string();
    const int raw = std::system(command.c_str());
    BatchResult result;
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    result.output = ReadFile(out);
    return result;
  }

  fs::path dir_;
};

BatchResult RunInProcess(const std::string& input) {
  MemoryPlatform platform;
  platform.SetStdin(input);
  platform.SetStdoutRedirected(true);
  const ProcessEnd end = RunProgram(platform);
  return {end.status, platform.stdout_bytes()};
}

const std::string kSession = "1,31,2000\r3,1,2000\rN2,29,2000\r3,1,2000\rE";

TEST_F(BatchTest, FullSessionOfTwoComputations) {
  const BatchResult result = RunBinary(kSession);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output, RunInProcess(kSession).output);
  EXPECT_NE(result.output.find("Total Time = 30 Days = .082 Years = 720 Hours"),
            std::string::npos);
  EXPECT_NE(result.output.find("Total Time = 1 Days = .003 Years = 24 Hours"),
            std::string::npos);
}

TEST_F(BatchTest, InputEndingAtEveryBytePosition) {
  for (std::size_t length = 0; length <= kSession.size(); ++length) {
    const std::string input = kSession.substr(0, length);
    const BatchResult binary = RunBinary(input);
    const BatchResult expected = RunInProcess(input);
    EXPECT_EQ(binary.status, 0) << length;
    EXPECT_EQ(binary.output, expected.output)
        << "input of " << length << " bytes";
    const bool in_entry =
        expected.output.find("Input past end of file in module QUORVANT") !=
        std::string::npos;
    // The input ends inside a date entry unless it ends right at a reply.
    const bool at_reply = length == 19 || length == 39 || length == 40;
    EXPECT_EQ(in_entry, !at_reply) << length;
  }
}

TEST_F(BatchTest, TenMegabyteLineWithoutLineEnd) {
  const std::string input(10 * 1024 * 1024, '1');
  const BatchResult result = RunBinary(input);
  EXPECT_EQ(result.status, 0);
  const std::string tail =
      "\r\nInput past end of file in module QUORVANT at address 0A4C:0145\r\n";
  ASSERT_GE(result.output.size(), tail.size());
  EXPECT_EQ(result.output.substr(result.output.size() - tail.size()), tail);
}

TEST_F(BatchTest, RandomBytesEndNormally) {
  std::mt19937 random(20261223);
  for (int run = 0; run < 20; ++run) {
    std::string input(static_cast<std::size_t>(random() % 4000), '\0');
    for (char& c : input) c = static_cast<char>(random());
    const BatchResult binary = RunBinary(input);
    EXPECT_EQ(binary.status, 0) << run;
    EXPECT_EQ(binary.output, RunInProcess(input).output) << run;
  }
}

// Standard streams that fail, or are closed, in a batch run: the status,
// and what standard error says.
struct StreamCase {
  const char* name;
  // Redirections of the binary; IN and OUT stand for its files.
  const char* redirections;
  // What reads its output, if anything does.
  const char* reader;
  int status;
  const char* error;  // standard error, whole
  // How strace makes the first write to standard output fail ("retval=0",
  // "error=EIO"); none if empty.
  const char* injected_write = "";
};

class FailingStreams : public BatchTest,
                       public ::testing::WithParamInterface<StreamCase> {};

TEST_P(FailingStreams, ReportedOnStandardErrorWithTheirStatus) {
  const StreamCase c = GetParam();
  const fs::path in = dir_ / "in", out = dir_ / "out", err = dir_ / "err";
  // Far more output than a pipe holds.
  std::string input;
  for (int i = 0; i < 2000; ++i) input += "1,31,2000\r3,1,2000\rN";
  std::ofstream(in, std::ios::binary) << input << kSession;
  const auto fill = [&](std::string text) {
    for (const auto& [name, path] :
         {std::pair<std::string, std::string>{"IN", in.string()},
          std::pair<std::string, std::string>{"OUT", out.string()}}) {
      for (std::size_t at = text.find(name); at != std::string::npos;
           at = text.find(name)) {
        text.replace(at, name.size(), path);
      }
    }
    return text;
  };
  // The status of the binary itself, also where a reader follows it.
  std::string tracer;
  if (*c.injected_write != '\0') {
    const fs::path log = dir_ / "writes";
    const std::string traced = std::string("env ") +
                               kalendrix::shell::kTracedEnvironment +
                               " strace -qq -e trace=write -o ";
    std::system((traced + log.string() + " " + KALENDRIX_BINARY + " " +
                 fill(c.redirections) + " 2> /dev/null")
                    .c_str());
    const int call =
        kalendrix::shell::StraceCallNumber(ReadFile(log), "write", "write(1,");
    ASSERT_GT(call, 0) << "no write to standard output";
    tracer = traced + "/dev/null -e inject=write:" + c.injected_write +
             ":when=" + std::to_string(call);
  }
  const std::string script =
      "{ " + tracer + " " + KALENDRIX_BINARY + " " + fill(c.redirections) +
      "; echo $? > " + (dir_ / "status").string() + "; } " + fill(c.reader);
  const std::string command = "env -u NO87 sh -c " +
                              kalendrix::shell::Quote(script) + " 2> " +
                              err.string();
  std::system(command.c_str());
  EXPECT_EQ(ReadFile(dir_ / "status"), std::to_string(c.status) + "\n");
  EXPECT_EQ(ReadFile(err), c.error);
}

INSTANTIATE_TEST_SUITE_P(
    Batch, FailingStreams,
    ::testing::Values(
        StreamCase{"FullDevice", "< IN > /dev/full", "", kStreamFaultStatus,
                   "kalendrix: cannot write standard output: No space left "
                   "on device\n"},
        StreamCase{"ClosedOutput", "< IN >&-", "", kStreamFaultStatus,
                   "kalendrix: cannot write standard output: Bad file "
                   "descriptor\n"},
        StreamCase{"DirectoryAsInput", "< / > OUT", "", kStreamFaultStatus,
                   "kalendrix: cannot read standard input: Is a directory\n"},
        // The answers to the options are written as carefully.
        StreamCase{"HelpToAFullDevice", "--help > /dev/full", "",
                   kStreamFaultStatus,
                   "kalendrix: cannot write standard output: No space left "
                   "on device\n"},
        StreamCase{"VersionToAClosedOutput", "--version >&-", "",
                   kStreamFaultStatus,
                   "kalendrix: cannot write standard output: Bad file "
                   "descriptor\n"},
        // A write that takes nothing and says nothing is an I/O error,
        // whatever an earlier call left in errno.
        StreamCase{"WriteTakesNothing", "< IN > OUT", "", kStreamFaultStatus,
                   "kalendrix: cannot write standard output: Input/output "
                   "error\n",
                   "retval=0"},
        // A reader that leaves early wanted no more: a quiet end.
        StreamCase{"ReaderLeavesEarly", "< IN", "| head -c 1 > OUT", 0, ""},
        // A closed input is an empty one; a closed standard error takes
        // nothing from the run.
        StreamCase{"ClosedInput", "<&- > OUT", "", 0, ""},
        StreamCase{"ClosedErrorOutput", "< IN > OUT 2>&-", "", 0, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BatchTest, ClosedInputRunsAsAnEmptyOne) {
  const fs::path out = dir_ / "out";
  const std::string command =
      std::string("env -u NO87 ") + KALENDRIX_BINARY + " <&- > " + out.string();
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(ReadFile(out), RunInProcess("").output);
}

}  // namespace
}  // namespace kalendrix
