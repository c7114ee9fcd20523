// The user's scanning-profile file: its archive of profiles, each with its scanner settings and image options.

#include "FuzzSupport.h"
#include "QelError.h"
#include "ScanningProfiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QvFuzz::Start();
  try {
    (void)FormsController::CountScanningProfilesOf(QvFuzz::Bytes(data, size), QStringLiteral("scanning-profiles.dat"));
  } catch (const Qel::CException&) {
  }
  return 0;
}
