// Stands in for the run-time frame where a test or fuzz target calls a step
// on its own: a raised error unwinds as a Raised carrying its code, as the
// date entry's in-line handler makes it do.
#pragma once

#include "runtime/messages.hpp"

namespace kalendrix {

struct Raised {
  MessageCode code;
};

class ThrowingRaiser : public ErrorRaiser {
 public:
  [[noreturn]] void FatalError(MessageCode code) override {
    throw Raised{code};
  }
};

}  // namespace kalendrix
