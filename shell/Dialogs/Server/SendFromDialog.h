#pragma once
// The server call a dialog's OK makes before the dialog closes: the work it sends, made of what the dialog shows. The
// dialog closes only once the call went through, so that nothing chosen or typed in it is lost to a refusal or an
// outage.

#include <functional>

class QLabel;

// Runs send; true when it went through. False leaves the dialog as it is: the reason is shown in note, under the
// fields (an outage's too, said there instead of in a box of its own), and the dialog grows to its lines; nothing is
// said when the user gave up the wait for the server or declined a question the call asked.
bool SendFromDialog(const std::function<void()>& send, QLabel* note);
