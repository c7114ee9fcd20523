#pragma once
// Flags of definition fields kept beside their other settings.

#include "EngineDefinitions.h"

namespace FormsController {

// A column field of a table that no column of a page's table is matched to: its value comes from elsewhere.
bool IsTemplateNodeExcluded(ITemplateNode* node);
// Recorded on the definition's undo stack like every other change of the field.
void SetTemplateNodeExcluded(ITemplateNode* node, bool excluded);

}  // namespace FormsController
