// Process entry of the browser edition: runs the program on the page's
// platform and tells the page how the run ended. After a failure inside the
// program the page still shows the last screen and offers to run again.
#include "app/run.hpp"
#include "platform/web/page_bridge.hpp"
#include "platform/web/web_platform.hpp"

int main() {
  static kalendrix::WebPlatform platform;
  kalendrix::AttachPage(platform);
  const kalendrix::RunOutcome outcome = kalendrix::RunAndGiveBack(platform, [] {
    platform.Update();
    kalendrix::DetachPage();
  });
  kalendrix::TellPageEnded(outcome.status);
  return outcome.status;
}
