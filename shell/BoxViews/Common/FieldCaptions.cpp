/*
 * Turns an engine template node into the text that names it. Node type and data type are first
 * reduced to a pair of kind and text kind, the pair is mapped to a message, and the names are
 * joined by walking up the parents; GetFieldCaption puts both results together. A null node gives
 * no type or an empty text, while a null type or one outside the known ranges ends in an internal
 * error.
 */
#include "BoxViews/Common/FieldCaptions.h"

#include "EngineFieldLanguages.h"
#include "QelMessage.h"

using namespace FormsController;

std::optional<TFieldDataType> GetFieldDataType(const ITemplateNode* field) {
  if (!field) return std::nullopt;
  switch (field->GetNodeType()) {
  case TNT_Number:
  case TNT_Date:
    // A number or date node takes its kind from the node type alone, whatever its data type,
    // except ChosenTextDataType, which sends it on to the text rules below.
    if (field->GetDataType() != ChosenTextDataType)
      return TFieldDataType{field->GetNodeType() == TNT_Number ? 2 : 1, 0};
    [[fallthrough]];
  case TNT_Text:
  case TNT_Barcode:
    // A text field read as a date, a number or an amount is of that type; one read as text is of the kind of text
    // its language holds. A stored type this program does not know names no type.
    switch (field->GetDataType()) {
    case FVT_Text:
    case ChosenTextDataType: {
      // TLanguageContentType to the text kinds of GetDataTypeName.
      static const int textKinds[] = {0, 7, 6, 5, 2, 1, 3};
      // The cast is needed because GetFieldLanguage takes a non-const node. A field without a
      // language counts as LCT_Text.
      const std::optional<CFieldLanguage> language = GetFieldLanguage(const_cast<ITemplateNode*>(field));
      const int content = language ? language->contentType : LCT_Text;
      // Content type 1 gives text kind 7, a number; a value outside the table's seven entries
      // gives 0, plain text.
      return TFieldDataType{0, content >= 0 && content < int(std::size(textKinds)) ? textKinds[content] : 0};
    }
    case FVT_Date:
      return TFieldDataType{1, 0};
    case FVT_Number:
      return TFieldDataType{2, 0};
    case FVT_Currency:
      return TFieldDataType{6, 0};
    default:
      return std::nullopt;
    }
  case TNT_Picture:
    return TFieldDataType{3, 0};
  case TNT_Checkmark:
    return TFieldDataType{4, 0};
  case TNT_CheckmarkGroup:
    return TFieldDataType{5, 0};
  default:
    return std::nullopt;
  }
}

// Kind -1 is a valid type with its own text, unlike a null pointer. Dates, numbers and amounts
// read the same as a kind or as a text kind: kind 2 and text kind 7 both give MSG_SH_NUMBER_TYPE.
Qel::CUnicodeString GetDataTypeName(const TFieldDataType* dataType) {
  if (!dataType) Qel::GenerateInternalError();
  static const char* const textKinds[] = {"MSG_SH_TEXT_TYPE",     "MSG_SH_ADDRESS_TYPE", "MSG_SH_NAME_TYPE",
                                          "MSG_SH_SPECIAL_TYPE",  "MSG_SH_CUSTOM_TYPE",  "MSG_SH_SIMPLE_CURRENCY_TYPE",
                                          "MSG_SH_DATETIME_TYPE", "MSG_SH_NUMBER_TYPE"};
  switch (dataType->kind) {
  case -1:
    return Qel::CMessage("MSG_SH_NONE_TYPE");
  case 0:
    // The bounds follow the eight entries of textKinds and have to change with them.
    if (dataType->textKind < 0 || dataType->textKind > 7) Qel::GenerateInternalError();
    return Qel::CMessage(textKinds[dataType->textKind]);
  case 1:
    return Qel::CMessage("MSG_SH_DATETIME_TYPE");
  case 2:
    return Qel::CMessage("MSG_SH_NUMBER_TYPE");
  case 3:
    return Qel::CMessage("MSG_SH_PICTURE_TYPE");
  case 4:
    return Qel::CMessage("MSG_SH_BOOLEAN_TYPE");
  case 5:
    return Qel::CMessage("MSG_SH_CHOICE_TYPE");
  case 6:
    return Qel::CMessage("MSG_SH_SIMPLE_CURRENCY_TYPE");
  default:
    Qel::GenerateInternalError();
  }
}

// The recursion climbs until it meets a section, which adds nothing: a field "Price" in a group
// "Items" becomes "Price - Items".
Qel::CUnicodeString GetDocumentNodeFullName(const ITemplateNode* node) {
  if (!node) return {};
  const int type = node->GetNodeType();
  if (type == TNT_Section) return {};
  if (type == TNT_Document) Qel::GenerateInternalError();
  // The engine keeps one instance of every field: no instance number follows the name.
  Qel::CUnicodeString name = node->GetName();
  const Qel::CPtr<ITemplateNode> parent = node->GetParent();
  const Qel::CUnicodeString parentName = GetDocumentNodeFullName(parent.Get());
  if (!parentName.IsEmpty()) name += Qel::CUnicodeString(" - ") + parentName;
  return name;
}

Qel::CUnicodeString GetFieldCaption(const ITemplateNode* node) {
  if (!node) return {};
  Qel::CUnicodeString caption = GetDocumentNodeFullName(node);
  // A node without a type keeps the bare name, with no empty brackets.
  if (const std::optional<TFieldDataType> type = GetFieldDataType(node))
    caption += Qel::CUnicodeString(" (") + GetDataTypeName(&*type) + Qel::CUnicodeString(")");
  return caption;
}

Qel::CUnicodeString GetTemplateNodeCaption(const ITemplateNode* node) {
  return node ? node->GetName() : Qel::CUnicodeString();
}
