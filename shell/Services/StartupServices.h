#pragma once
// Small services of start-up and of a few commands: the first run after an installation, the interface
// language, logged module loading, the "Install" and "Deinstall" steps, the support tool and the feedback
// address.

#include "QelString.h"

#include <QByteArray>
#include <QString>

class QWidget;

// The date and time of the installation, from the marker the installation leaves in the XDG config folders
// ("Orvyn/Quorvant-9.0.installed", its first line); "Undefined" without one.
Qel::CUnicodeString ReadInstallationDateTime();
// Whether this run is the user's first since the installation; remembers the installation as seen.
bool CheckNewInstallation();
// Makes the user's interface language current; a new installation resets it to the machine's.
void SelectInterfaceLanguage(bool newInstallation);
// The same language for texts said before the program starts (or instead of it), without writing the choice.
void SelectInterfaceLanguageForTexts();
// Script debugging is for the stations that set projects up, unless the user turned it off.
bool IsScriptDebuggingEnabled(int stationType);
// A new installation turns script debugging back on.
void ResetScriptDebugging();
// Loads a module through the object library and says so in the trace log.
void* LoadModuleLogged(const Qel::CUnicodeString& fileName);

// Where "Install" puts the session-bus activation file and the desktop entry (below the user's XDG data
// folder).
QString GetAutomationServiceFilePath();
QString GetDesktopEntryFilePath();
// The user's own menu entry for a program file: the installed entry (name, project file type, switches) starting
// that program.
QByteArray MakeUserDesktopEntry(const QString& programFile);
// Writes both files for the program file given; a failure raises a file exception.
void InstallAutomationServer(const QString& programFile);
// Removes both files; missing ones are fine, one that stays raises a file exception.
void DeinstallAutomationServer();

// Starts the support-information tool without waiting for it; owner may not be null. False when it could not be
// started (none installed).
bool LaunchSupportTool(QWidget* owner);
// What support asks for first: the program's version, station, interface language, system and folders.
Qel::CUnicodeString BuildSupportInformation();
// The support tool's path: the user's "SysInfo" setting, else the program folder's Support tool.
QString GetSupportToolPath();
// The feedback page's address with the interface language, the program's and the installation's versions
// and the tag filled in.
Qel::CUnicodeString BuildFeedbackUrl(const Qel::CUnicodeString& tag);
Qel::CUnicodeString BoolToText(bool value);
