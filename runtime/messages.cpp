/*
 * Turns a message code into its text: the code is normalized, then compared with a constant table,
 * and the match comes back as a view of a string literal, which stays valid for the whole run.
 */
#include "runtime/messages.hpp"

#include <array>

namespace kalendrix {
namespace {

struct CatalogueEntry {
  MessageCode code;
  std::string_view text;
};

// Searched from the top; the first entry with the code asked for wins.
constexpr std::array kMessageCatalogue = {
    CatalogueEntry{message::kIllegalFunctionCall, "Illegal function call"},
    CatalogueEntry{message::kOverflow, "Overflow"},
    CatalogueEntry{message::kOutOfMemory, "Out of memory"},
    CatalogueEntry{message::kTypeMismatch, "Type mismatch"},
    CatalogueEntry{message::kInputPastEndOfFile, "Input past end of file"},
    CatalogueEntry{message::kRedoFromStart, "Redo from start"},
    CatalogueEntry{message::kHitAnyKey, "Hit any key to return to system"},
    CatalogueEntry{message::kIn, " in "},
    CatalogueEntry{message::kModule, "module "},
    CatalogueEntry{message::kAtAddress, " at address "},
    CatalogueEntry{message::kBreak, "*Break*"},
    CatalogueEntry{message::kOutOfStackSpace, "Out of stack space"},
    CatalogueEntry{message::kRequiresDos210, "Requires DOS 2.10 or later"},
    CatalogueEntry{message::kStartupOutOfMemory, "Out of memory"},
};

}  // namespace

std::string_view MessageText(MessageCode code) {
  // A bare error number gets its category here: 0x0006 becomes 0x1006 and finds "Overflow", while
  // 0x8008 stays as it is.
  const MessageCode wanted = NormalizeMessageCode(code);
  for (const CatalogueEntry& entry : kMessageCatalogue) {
    if (entry.code == wanted) return entry.text;
  }
  // For an unknown code below 0x9800 the fatal report thus shows no text, but still its location.
  return {};
}

}  // namespace kalendrix
