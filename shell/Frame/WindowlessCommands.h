#pragma once
// The commands the program runs without a window: its version, its usage, and the user's own registration
// ("Install", "Deinstall"). A machine without a display runs them too, so nothing of them needs a widget.

#include <QStringList>

class QTextStream;

enum TWindowlessCommand { WC_None, WC_Help, WC_Version, WC_Install, WC_Deinstall };

// The command among the words the program was given (without its own name): "--help" before "--version" before
// "Deinstall" before "Install", as the start-up reads them; WC_None when the words ask for the window.
TWindowlessCommand FindWindowlessCommand(const QStringList& words);
// Runs it under the process's core application: what it says goes to out, a failure to err with the exit code 1.
int RunWindowlessCommand(TWindowlessCommand command, QTextStream& out, QTextStream& err);
