#pragma once
// The data-type settings of a definition's field as objects (EngineDataTypes.h) over the field's stored record.

#include "EngineDataTypes.h"
#include "FieldText.h"

namespace FormsController {

class ITemplateNode;

// What a field node offers the objects below: its settings as stored, and one undoable change of them.
class IFieldDataTypeStore : public virtual Qel::IObject {
public:
  virtual CFieldDataType ReadDataType() const = 0;
  virtual void WriteDataType(const CFieldDataType& type) = 0;
};

Qel::CPtr<IFieldDataTypeParams> MakeFieldDataTypeParams(IFieldDataTypeStore* field);

// The kind a field's value takes: its data type when it names one, else its node type's.
int DataTypeKindOf(int nodeType, int dataType);
// The data type that has a node of this type read as text.
int TextDataTypeOf(int nodeType);
// The settings a field's value is read with (the kind's defaults for a node without stored settings).
CFieldDataType FieldDataTypeOf(ITemplateNode* field);

}  // namespace FormsController
