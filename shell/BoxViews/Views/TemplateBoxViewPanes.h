#pragma once
// Texts of the definition view's status panes about a block's field.

#include "EngineDefinitions.h"

// The name of a field's data type; empty for a field kind without one (groups, tables, sections) and for a stored
// value this program does not know.
Qel::CUnicodeString GetDataTypeName(FormsController::ITemplateNode* field);
// The data-type pane's text for a block: its field's data type; empty without block or field.
Qel::CUnicodeString GetBlockDataTypeText(FormsController::ITemplateBlock* block);
