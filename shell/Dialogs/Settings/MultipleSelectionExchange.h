#pragma once
// Integer edits over several selected objects: the edit shows the value the objects agree on, or the placeholder of
// several values while they differ; the placeholder left standing keeps each object's own value, anything else
// must be a whole number within the range. The unit variant shows the number with a unit right after it ("10pt")
// and takes it typed with or without the unit.

#include "WexDialog.h"

#include "QelString.h"

void DDX_MultipleSelectionInt(Wex::CDataExchange& dx, Wex::UINT id, int& value, bool& defined, int min, int max);
void DDX_MultipleSelectionIntWithUnit(Wex::CDataExchange& dx, Wex::UINT id, int& value, bool& defined, int min, int max,
                                      const Qel::CUnicodeString& unit);
