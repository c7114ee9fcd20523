// What a document keeps of its assembly and of who reached it, as a project file or a server stores them (JSON text
// another program may have written): its list of assembling errors and an access record, by their readers; what they
// answer is checked against their bounds and written back as the engine writes it.

#include "DocumentRecords.h"
#include "EngineObjects.h"
#include "FuzzSupport.h"

using namespace FormsController;

QV_FUZZ_TARGET(document_records) {
  QvFuzz::Start();
  const QString text = QString::fromUtf8(QvFuzz::Bytes(data, size));
  if (const auto errors = AssemblyErrorsOf(text)) {
    if (errors->size() > MaxAssemblyErrors) __builtin_trap();
    for (const CStoredAssemblyError& e : *errors) {
      if (e.kind != AEK_MissingItem && e.kind != AEK_RubbishPage && e.kind != AEK_DocumentError) __builtin_trap();
      if (e.pageIndex < -1 || e.missingItem < 0 || e.text.size() > MaxAssemblyErrorText) __builtin_trap();
    }
  }
  const CAccessRecord record = AccessRecordOf(text);
  if (record.user.Length() > MaxAccessRecordName || record.station.Length() > MaxAccessRecordName) __builtin_trap();
  if (!record.IsEmpty() && AccessRecordOf(AccessRecordText(record)).user != record.user) __builtin_trap();
  return 0;
}
