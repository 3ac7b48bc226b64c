// The process's command line: the help and version requests and their
// texts. Every other argument is ignored and the program runs. The help
// speaks the system's own language: its switches, its line ends and a
// batch example that its shells can run.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace kalendrix {

enum class CommandLineStyle {
  kPosix,   // -h and --help; lines end with LF
  kWindows  // /? and /h too; lines end with CR LF
};

#ifdef _WIN32
inline constexpr CommandLineStyle kNativeCommandLine =
    CommandLineStyle::kWindows;
#else
inline constexpr CommandLineStyle kNativeCommandLine = CommandLineStyle::kPosix;
#endif

enum class CommandRequest { kRun, kHelp, kVersion };

// The first argument that asks for the help or the version decides;
// `arguments` leaves out the program's name.
CommandRequest ReadCommandLine(std::span<const char* const> arguments,
                               CommandLineStyle style);

std::string HelpText(CommandLineStyle style);
// One line, ended as the help's lines are.
std::string VersionText(std::string_view version, CommandLineStyle style);

}  // namespace kalendrix
