/*
 * Looks up the data-type name of a block's field for a status pane, giving an empty text wherever
 * the chain from block to field to type breaks off.
 */
#include "BoxViews/Template/TemplateBoxViewPanes.h"

#include "BoxViews/Common/FieldCaptions.h"

using namespace FormsController;

Qel::CUnicodeString GetBlockDataTypeText(ITemplateBlock* block) {
  if (!block) return {};
  const Qel::CPtr<ITemplateNode> field = block->GetField();
  if (!field) return {};
  const std::optional<TFieldDataType> type = GetFieldDataType(field.Get());
  return type ? GetDataTypeName(&*type) : Qel::CUnicodeString();
}
