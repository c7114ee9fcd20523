#pragma once
// How the windows name a batch's processing: its stage, its priority, and whether a document is a loose page.

#include "EngineObjects.h"
#include "QelString.h"

// The display name of a processing stage; empty for none (-1, 0), the code for one the program does not know.
Qel::CUnicodeString GetQueueStageName(int stage);
// The name of a batch's or task's priority 0 (lowest) .. 4 (highest); other values in decimal.
Qel::CUnicodeString GetTaskPriorityName(int priority);
// No definition, one page, not formed.
bool IsLoosePage(FormsController::IDocument* document);
