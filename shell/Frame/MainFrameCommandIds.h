#pragma once
// Commands of the main frame that more than one of its source files handles.

#include "WexDefs.h"

inline constexpr Wex::UINT ID_TEST_BATCH_LIST = 40850;
inline constexpr Wex::UINT ID_SEND_TO_EXCEPTIONS = 40993;
inline constexpr Wex::UINT ID_ADD_TO_EXCEPTION_TASK = 40995;
inline constexpr Wex::UINT ID_EXCEPTION_TASKS = 40997;
inline constexpr Wex::UINT ID_HELP_SUPPORT = 40257;
inline constexpr Wex::UINT ID_UPLOAD_PROJECT = 40945;
inline constexpr Wex::UINT ID_PROJECT_PROPERTIES = 40483;
inline constexpr Wex::UINT ID_IMPORT_PROFILES = 40214;
