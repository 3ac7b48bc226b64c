#include "app/run.hpp"

#include <string>
#include <string_view>

#include "dialogue/dialogue.hpp"
#include "dialogue/entry.hpp"
#include "dialogue/key_reply.hpp"
#include "dialogue/line_editor.hpp"
#include "runtime/direct_console_output.hpp"
#include "runtime/run_frame.hpp"
#include "screen/print.hpp"
#include "screen/text_screen.hpp"

namespace kalendrix {
namespace {

constexpr std::string_view kNo87 = "NO87=";
constexpr SystemVersion kRequiredVersion{2, 10};

// Start-up failures that are reported with a location arise before the main
// routine has called anything; they name the points of the start-up code.
constexpr CallSite kStartupSite{0x0A4C, 0x0000};
constexpr CallSite kTextStorageSite{0x0A4C, 0x0006};
constexpr CallSite kMainEntrySite{0x0A4C, 0x000B};

// The first environment entry that begins with "NO87=" switches the
// coprocessor off; its value, without leading spaces, is echoed.
void EchoNo87(Host& host, BlockWriter& output) {
  for (const std::string& entry : host.Environment()) {
    if (!entry.starts_with(kNo87)) continue;
    std::string_view value(entry);
    value.remove_prefix(kNo87.size());
    while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
    if (!value.empty()) {
      output.Write(value);
      output.Write("\r\n");
    }
    return;
  }
}

// The minor number counts only between equal majors: 2.9 is below 2.10, 3.0 is not.
bool Below(SystemVersion version, SystemVersion required) {
  return version.major < required.major ||
         (version.major == required.major && version.minor < required.minor);
}

}  // namespace

void StartRun(Platform& platform, const StartupFacts& facts) {
  if (facts.version.major < 2) throw ProcessEnd{0, false};

  // The composition root: each part is handed the parts of the machine it
  // uses, and nothing below holds the whole machine.
  Video& video = platform;
  Keyboard& keyboard = platform;
  Host& host = platform;
  BlockReader& input = platform.input();
  BlockWriter& output = platform.output();
  DirectConsoleOutput console(video, output, host);
  RunFrame frame(keyboard, host, console);
  frame.SetCallSite(kStartupSite);
  EchoNo87(host, output);
  if (Below(facts.version, kRequiredVersion)) {
    frame.FatalError(message::kRequiresDos210);
  }
  if (!facts.data_area_reaches_stack) {
    frame.FatalError(message::kStartupOutOfMemory);
  }
  frame.SetRedirection(!host.StdinIsConsole(), !host.StdoutIsConsole());
  frame.SwitchBreakCheckingOff();

  TextScreen screen(video, console, frame, frame.output_redirected());
  frame.AttachScreen(&screen);
  frame.SetCallSite(kTextStorageSite);
  if (!facts.text_storage_ready) frame.FatalError(message::kOutOfMemory);
  frame.SetCallSite(kMainEntrySite);
  if (!facts.stack_room_for_main) frame.FatalError(message::kOutOfStackSpace);

  Printer printer(screen, output, frame.output_redirected());
  LineEditor editor(screen, frame, keyboard, input);
  DateEntry entry(printer, screen, editor, frame);
  KeyReply reply(frame, keyboard, input);
  Dialogue dialogue(screen, printer, entry, reply, frame);
  dialogue.Run();
}

ScreenRoom DialogueRoom() { return kDialogueRoom; }

ProcessEnd RunProgram(Platform& platform, const StartupFacts& facts) {
  try {
    // Must not return, since no value is returned after the try block.
    StartRun(platform, facts);
  } catch (const ProcessEnd& end) {
    return end;
  }
}

RunOutcome RunAndGiveBack(Platform& platform,
                          const std::function<void()>& give_back,
                          const StartupFacts& facts) {
  RunOutcome outcome;
  try {
    outcome.status = RunProgram(platform, facts).status;
  } catch (...) {
    outcome = {kInternalErrorStatus, true, {}};
  }
  give_back();
  // The last of the output leaves with the give-back, and may fail there.
  if (!outcome.internal_error) {
    // An internal error keeps its own status; otherwise a stream fault overrides even a status of
    // 0.
    outcome.stream_fault = platform.StreamFault();
    if (!outcome.stream_fault.empty()) outcome.status = kStreamFaultStatus;
  }
  return outcome;
}

}  // namespace kalendrix
