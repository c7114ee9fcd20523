#pragma once
// The rules a batch type's name follows where it is typed (the wizard's General page and the list's in-place
// rename, which refuse different characters), and the names the dialogs propose.

#include "EngineObjects.h"
#include "QelMessage.h"

#include <QString>
#include <QStringList>

namespace BatchTypes {

inline constexpr int MaxBatchTypeName = 50;

// A message of the batch-type dialogs by its key.
inline QString Text(const char* key) { return Qel::GetMessageText(key).Q(); }

// The message key of the first rule the typed name breaks on the General page (empty: none). The name is trimmed
// for the checks; `self` is the edited type (null while one is created), whose own name passes.
QString CheckWizardName(FormsController::IBatchTypes& types, const QString& typed, FormsController::IBatchType* self);
// Whether the list may rename `self` to the typed text: not empty and at most 50 characters once trimmed, none of
// \ | / ? [ ] : ; * " ' and no other type of that name.
bool IsListRenameAllowed(FormsController::IBatchTypes& types, const QString& typed, FormsController::IBatchType* self);
// "Batch Type 1", "Batch Type 2" ...: the first that no type has.
QString MakeDefaultBatchTypeName(FormsController::IBatchTypes& types);

}  // namespace BatchTypes
