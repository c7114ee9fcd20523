// Layout description files (a section's flexible description), read from a file and parsed.

#include "EngineFlexibleDescription.h"
#include "FuzzSupport.h"
#include "QelError.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QvFuzz::Start();
  const QString path = QvFuzz::WriteFile(QStringLiteral("layout.fdx"), QvFuzz::Bytes(data, size));
  try {
    const QString text = FormsController::ReadFlexibleDescriptionFile(path);
    (void)FormsController::ParseFlexibleDescription(text, path);
  } catch (const Qel::CException&) {
  }
  return 0;
}
