// Process entry of the browser edition: runs the program on the page's
// platform and tells the page how the run ended.
#include "app/run.hpp"
#include "platform/web/page_bridge.hpp"
#include "platform/web/web_platform.hpp"

namespace {

// The status of a run that failed inside the program, as the terminal
// edition reports it.
constexpr int kInternalError = 70;

}  // namespace

int main() {
  static kalendrix::WebPlatform platform;
  kalendrix::AttachPage(platform);
  int status = kInternalError;
  try {
    status = kalendrix::RunProgram(platform).status;
  } catch (...) {
    // The page still shows the last screen and offers to run again.
  }
  platform.Update();
  kalendrix::DetachPage();
  kalendrix::TellPageEnded(status);
  return status;
}
