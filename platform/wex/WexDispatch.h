#pragma once
// Whether the program is inside the handling of a window's message.

namespace Wex {

// True while a window's message is being handled, a nested loop (a message box's, a wait's) included: what would
// close windows waits until the outermost handling has ended.
bool IsHandlingMessage();

}  // namespace Wex
