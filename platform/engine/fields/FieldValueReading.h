#pragma once
// How a field's text becomes a value inside the engine: its data type and the locale of its language
// (FieldDataTypes.cpp). Kept apart from FieldDataTypes.h, which the program includes too.

#include "FieldDataTypes.h"

#include <QLocale>

namespace FormsController {

class ITemplateNode;

CFieldDataType DataTypeOf(ITemplateNode* field);
QLocale LocaleOf(ITemplateNode* field);

}  // namespace FormsController
