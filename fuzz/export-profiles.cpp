// Export profiles as a project or a definition file brings them: a definition's list of export options of the four
// kinds (file, database, script, web library), read from their archive as the definition's row keeps it (the input
// is the archive; the row holds it in base64). Each profile read is then copied and written again, as the export
// dialogs do.

#include "DefinitionStore.h"
#include "EngineExportProfiles.h"
#include "EngineObjects.h"
#include "ExportOptions.h"
#include "FuzzSupport.h"
#include "QelError.h"

using namespace FormsController;

QV_FUZZ_TARGET(export_profiles) {
  QvFuzz::Start();
  static const bool registered = [] {
    RegisterEngineClasses();
    RegisterExportClasses();
    return true;
  }();
  (void)registered;
  const QByteArray bytes = QvFuzz::Bytes(data, size);
  try {
    const std::vector<Qel::CPtr<IExportOptions>> profiles =
        ExportProfilesFromText(QString::fromLatin1(bytes.toBase64()));
    for (const Qel::CPtr<IExportOptions>& profile : profiles) {
      (void)profile->GetName();
      const Qel::CPtr<IFieldMappingList> mappings = profile->GetFieldMappings();
      for (int i = 0; i < mappings->GetCount(); ++i) (void)mappings->GetAt(i)->GetTarget();
      (void)profile->GetRedactedFields();
    }
    (void)ExportProfilesFromText(ExportProfilesToText(profiles));
  } catch (const Qel::CException&) {}
  return 0;
}
