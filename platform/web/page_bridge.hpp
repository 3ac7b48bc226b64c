// What the page and the browser edition's module call of each other: the
// functions the module exports for the page's key events, pasted text and
// glyphs, sent to the platform of the run attached now; and the page's
// call at the end of a run.
#pragma once

#include "platform/web/web_platform.hpp"

namespace kalendrix {

// The page's keys go to `platform` from now on; none go anywhere after
// DetachPage. One run is attached at a time.
void AttachPage(WebPlatform& platform);
void DetachPage();

// Tells the page that the run ended with `status`: it keeps the last
// screen and offers to run the program again.
void TellPageEnded(int status);

}  // namespace kalendrix
