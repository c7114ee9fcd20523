#pragma once
// The texts that name a field in the box views' captions and status panes: its full name and its data type.

#include "EngineDefinitions.h"
#include "QelString.h"

#include <optional>

// The data type of a field as its caption names it: the kind of value and, for text, the kind of text.
struct TFieldDataType {
  int kind = -1;     // -1 none, 0 text, 1 date, 2 number, 3 picture, 4 boolean, 5 choice, 6 currency
  int textKind = 0;  // for text: 0 plain … 7 number (the engine's data type of a text field)
};
// The data type of a field; none for nodes that hold no value (sections, groups, tables, the document).
std::optional<TFieldDataType> GetFieldDataType(const FormsController::ITemplateNode* field);
Qel::CUnicodeString GetDataTypeName(const TFieldDataType* dataType);
// The node's name after its instance number, then " - " and the full name of the node above.
Qel::CUnicodeString GetDocumentNodeFullName(const FormsController::ITemplateNode* node);
// The full name with the data type in brackets.
Qel::CUnicodeString GetFieldCaption(const FormsController::ITemplateNode* node);
// A definition field's caption: its name (the engine keeps no separate caption); empty for none.
Qel::CUnicodeString GetTemplateNodeCaption(const FormsController::ITemplateNode* node);
