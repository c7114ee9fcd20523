#pragma once
// Commands that do not belong to this station, role or options are removed from menus and tool bars,
// and their update handlers disable them so that no accelerator reaches them.

#include "Services/StationState.h"

// Decides from the run's station state and the options "CanBeMinimized" and "CanAccessExplorer".
bool IsShellCommandHidden(unsigned id);
bool IsShellCommandHidden(unsigned id, const CStationState& station);
bool IsAdminOrSetupStation(const CStationState& station);
