/*
 * Checks typed batch type names for the wizard and for the list's rename, and proposes a free
 * default name. Both checks trim the text first and finish with NamesOther, which compares ids so
 * that a type may keep its own name.
 */
#include "BatchTypes/BatchTypeNames.h"

#include "QelMessage.h"

using namespace FormsController;

namespace BatchTypes {

namespace {

bool NamesOther(IBatchTypes& types, const QString& name, IBatchType* self) {
  const Qel::CPtr<IBatchType> found = types.FindByName(name);
  return found && (!self || found->GetId() != self->GetId());
}

}  // namespace

// The first broken rule decides, with the lookup last: 51 characters including a "?" report the
// length, not the character.
QString CheckWizardName(IBatchTypes& types, const QString& typed, IBatchType* self) {
  const QString name = typed.trimmed();
  if (name.size() > MaxBatchTypeName) return QStringLiteral("MSG_SH_BATCH_TYPE_NAME_OUT_OF_RANGE");
  static const QString forbidden = QStringLiteral("\\|/?[]:;*<>\"\t\r\n");
  if (name.isEmpty() || std::any_of(name.begin(), name.end(), [](QChar c) { return forbidden.contains(c); }))
    return QStringLiteral("MSG_SH_INVALID_BATCHTYPE_NAME");
  if (NamesOther(types, name, self)) return QStringLiteral("MSG_SH_BATCH_TYPE_NAME_ALREADY_EXISTS");
  return {};
}

bool IsListRenameAllowed(IBatchTypes& types, const QString& typed, IBatchType* self) {
  const QString name = typed.trimmed();
  static const QString forbidden = QStringLiteral("\\|/?[]:;*\"'");
  if (name.isEmpty() || name.size() > MaxBatchTypeName) return false;
  if (std::any_of(name.begin(), name.end(), [](QChar c) { return forbidden.contains(c); })) return false;
  return !NamesOther(types, name, self);
}

QString MakeDefaultBatchTypeName(IBatchTypes& types) {
  const QString prefix = Qel::GetMessageText("MSG_SH_DEFAULT_BATCH_TYPE_NAME_PREFIX").Q();
  // Gaps are filled: with numbers 1 and 3 taken, n = 1 is found, n = 2 is free and is returned.
  for (int n = 1;; ++n) {
    const QString name = prefix + QString::number(n);
    if (!types.FindByName(name)) return name;
  }
}

}  // namespace BatchTypes
