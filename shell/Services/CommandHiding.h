#pragma once
// Commands that do not belong to this station, role or options are removed from menus and tool bars,
// and their update handlers disable them so that no accelerator reaches them.

#include "Services/StationState.h"

// Decides from the run's station state and the options "CanBeMinimized" and "CanAccessExplorer".
bool IsShellCommandHidden(unsigned id);
bool IsShellCommandHidden(unsigned id, const CStationState& station);
bool IsAdminOrSetupStation(const CStationState& station);
// Whether the command's rule follows the user's role on the open server project, which the station learns only as a
// project opens (and which the next project may change): a menu bar made at the start keeps such a command and shows
// or hides it each time its menu opens.
bool IsShellCommandHiddenByRole(unsigned id);
