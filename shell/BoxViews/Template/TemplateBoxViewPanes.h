#pragma once
// Texts of the definition view's status panes about a block's field.

#include "EngineDefinitions.h"

// The data-type pane's text for a block: the name of its field's data type; empty without block or field, for a
// field kind without one (groups, tables) and for a stored text kind this program does not know.
Qel::CUnicodeString GetBlockDataTypeText(FormsController::ITemplateBlock* block);
