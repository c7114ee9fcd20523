// The user's scanning-profile file: its archive of profiles, each with its scanner settings and image options.

#include "FuzzSupport.h"
#include "QelError.h"
#include "ScanningProfiles.h"

QV_FUZZ_TARGET(scanning_profiles) {
  QvFuzz::Start();
  try {
    (void)FormsController::CountScanningProfilesOf(QvFuzz::Bytes(data, size), QStringLiteral("scanning-profiles.dat"));
  } catch (const Qel::CException&) {}
  return 0;
}
