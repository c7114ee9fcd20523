#pragma once
// The commands the program runs without a window: its version, its usage, and the user's own registration
// ("Install", "Deinstall"). A machine without a display runs them too, so nothing of them needs a widget.

#include <QStringList>

class QTextStream;

enum TWindowlessCommand { WC_None, WC_Help, WC_Version, WC_Install, WC_Deinstall, WC_Refuse };

// The command among the words the program was given (without its own name): "--help" before "--version" before
// "Deinstall" before "Install", as the start-up reads them; then WC_Refuse for a line the window would not start
// from (a switch of no such name, a second project), the word at fault in refused; WC_None when the words ask for
// the window. The options of the window library itself (-platform, -display, -style …) pass, with their values.
TWindowlessCommand FindWindowlessCommand(const QStringList& words, QString* refused = nullptr);
// Runs it under the process's core application: what it says goes to out, a failure to err with the exit code 1;
// a refusal says why and the usage on err, with the exit code 2.
int RunWindowlessCommand(TWindowlessCommand command, QTextStream& out, QTextStream& err, const QString& refused = {});
// The one line said on the error output when the window system cannot be reached (no display, or one that cannot be
// opened), before the program ends with the exit code 2: read where nothing of the program's start has run yet.
QString NoDisplayLine();
