// Layout description files (a section's flexible description), read from a file and parsed.

#include "EngineFlexibleDescription.h"
#include "FuzzSupport.h"
#include "QelError.h"

QV_FUZZ_TARGET(layout_description) {
  QvFuzz::Start();
  const QString path = QvFuzz::WriteFile(QStringLiteral("layout.fdx"), QvFuzz::Bytes(data, size));
  try {
    const QString text = FormsController::ReadFlexibleDescriptionFile(path);
    (void)FormsController::ParseFlexibleDescription(text, path);
  } catch (const Qel::CException&) {}
  return 0;
}
