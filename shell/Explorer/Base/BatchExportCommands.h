#pragma once
// The batch explorer's Export to Database: the database settings the user last confirmed, shown in the database
// pane to be changed, then the selected documents' rows in one transaction (BatchExplorerCommands.cpp).

#include "WexDefs.h"

inline constexpr Wex::UINT ExportToDatabaseCommand = 40673;
