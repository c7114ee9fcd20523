#pragma once
// How the windows name a batch's processing: its stage, its priority, whether a document is a loose page, and a
// page by what it was matched to.

#include "EngineDefinitions.h"
#include "EngineObjects.h"
#include "QelString.h"

// The display name of a processing stage; empty for none (-1, 0), the code for one the program does not know.
Qel::CUnicodeString GetQueueStageName(int stage);
// The name of a batch's or task's priority 0 (lowest) .. 4 (highest); other values in decimal.
Qel::CUnicodeString GetTaskPriorityName(int priority);
// No definition, one page, not formed.
bool IsLoosePage(FormsController::IDocument* document);
// The section of the document's definition that the page was matched to; none when it was not, or when the id it
// keeps names no section of the definition (any more).
Qel::CPtr<FormsController::ISectionTemplate> FindPageSection(FormsController::IPage* page);
// The title of a page: the section it was matched to (with the place of its page template when the section has
// several), or the kind of page it is. The explorers' rows and the page thumbnails name a page alike.
Qel::CUnicodeString GetPageTitle(FormsController::IPage* page);
