// Import profiles as a project brings them, or as a copy of one is read back: a watched folder's profile record (its
// name, folder, masks, batch, registration values, description format, what becomes of the files taken, its image
// loading and grouping options). Each profile read is then written and read again, as the profile sheet's copy is.

#include "EngineHotFolder.h"
#include "EngineObjects.h"
#include "FuzzSupport.h"
#include "QelArchive.h"
#include "QelError.h"
#include "QelFile.h"

using namespace FormsController;

QV_FUZZ_TARGET(import_profiles) {
  QvFuzz::Start();
  static const bool registered = [] {
    RegisterEngineClasses();
    return true;
  }();
  (void)registered;
  try {
    Qel::CMemoryFile memory(QvFuzz::Bytes(data, size));
    Qel::CArchive archive(&memory, Qel::CArchive::load);
    const Qel::CPtr<IHotFolderProfile> profile =
        Qel::CreateObject<IHotFolderProfile>("Pellomar7Controller.HotFolderProfile");
    profile->Serialize(archive);
    (void)profile->GetRegistrationParameters();
    (void)IsHotFolderPlainFtp(*profile);
    (void)Qel::DuplicateObject(*profile);
  } catch (const Qel::CException&) {}
  return 0;
}
