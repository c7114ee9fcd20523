/*
 * Maps a field's node type, and for text and barcode fields also its stored data type, to a
 * message of the interface language, with an empty text where there is no match.
 */
#include "BoxViews/Views/TemplateBoxViewPanes.h"

#include "QelMessage.h"

#include <iterator>

using namespace FormsController;

Qel::CUnicodeString GetDataTypeName(ITemplateNode* field) {
  if (!field) return {};
  switch (field->GetNodeType()) {
  case TNT_Text:
  case TNT_Barcode: {
    // A text field's data type value is the kind of text it holds; 0 plain text.
    static const char* const textKinds[] = {
        "MSG_SH_TEXT_TYPE",   "MSG_SH_ADDRESS_TYPE",         "MSG_SH_NAME_TYPE",     "MSG_SH_SPECIAL_TYPE",
        "MSG_SH_CUSTOM_TYPE", "MSG_SH_SIMPLE_CURRENCY_TYPE", "MSG_SH_DATETIME_TYPE", "MSG_SH_NUMBER_TYPE"};
    // The value is an index into the table above, so the order of its entries must not change: 6
    // gives the date-time name. A negative value, or 8 and above, gives an empty text.
    const int kind = field->GetDataType();
    if (kind < 0 || kind >= int(std::size(textKinds))) return {};
    return Qel::CMessage(textKinds[kind]);
  }
  case TNT_Number:
    return Qel::CMessage("MSG_SH_NUMBER_TYPE");
  case TNT_Date:
    return Qel::CMessage("MSG_SH_DATETIME_TYPE");
  case TNT_Picture:
    return Qel::CMessage("MSG_SH_PICTURE_TYPE");
  case TNT_Checkmark:
    return Qel::CMessage("MSG_SH_BOOLEAN_TYPE");
  case TNT_CheckmarkGroup:
    return Qel::CMessage("MSG_SH_CHOICE_TYPE");
  default:
    return {};
  }
}

Qel::CUnicodeString GetBlockDataTypeText(ITemplateBlock* block) {
  if (!block) return {};
  const Qel::CPtr<ITemplateNode> field = block->GetField();
  return field ? GetDataTypeName(field.Get()) : Qel::CUnicodeString();
}
