#pragma once
// Where the project dialogs start and what they remember: the open dialog starts in the folder of the last
// project (on a first run in the sample projects of the interface language), the create dialog in the folder
// above it; a new project's folder is checked before anything is made.

#include "QelString.h"

#include <QString>

enum TProjectDialogMode { PDM_Open = 1, PDM_Create = 2 };

// The folder of the sample projects for an interface language ("en", "ru", "de", "fr"; empty for any other).
QString SamplesLanguageFolder(const QString& languageCode);
// The root of the sample projects: the setting "Shell" "DemoSamplesPath", by default the Samples folder of the
// program's data (beside the program in a build folder, share/quorvant/Samples when installed).
QString DemoSamplesRoot();
// Whether a project file lies among the sample projects.
bool IsSampleProject(const QString& projectFile);
// A sample is opened as a copy of its own: its folder is copied into "Quorvant Samples" of the user's documents (as
// "<name> 2", "<name> 3" … when the name is taken, so that work on an earlier copy is never replaced), and the copy's
// project file is answered. A sample folder holding anything but plain files and folders, or more than a sample
// holds, is refused with a file exception; so is a copy that cannot be made, and nothing of it is left.
QString CopySampleProject(const QString& projectFile);
// The folder a dialog starts in, from the remembered folders; a first open starts in the sample projects of the
// interface language, or in the home folder when they are not installed.
QString ProjectDialogStartFolder(TProjectDialogMode mode, const QString& lastProjectDirectory,
                                 const QString& lastOpenDirectory);
// Remembers where the chosen project lies: open gives the project file, create the new project's folder.
void RememberProjectFolders(TProjectDialogMode mode, const QString& chosen, Qel::CUnicodeString& lastProjectDirectory,
                            Qel::CUnicodeString& lastOpenDirectory);

// The new project's folder and name from the path the create dialog gave ("/p/New project" or with ".qvproj").
void SplitNewProjectPath(const QString& chosen, QString& folder, QString& name);
// Why a new project cannot go into the folder, or empty when it can: the folder above must be a writable folder,
// and the folder itself new or empty. Nothing is made or removed to find out.
Qel::CUnicodeString CheckNewProjectFolder(const QString& folder);
