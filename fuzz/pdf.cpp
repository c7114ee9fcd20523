// PDF files brought into a batch: the PDF reader itself, its pages drawn within the image limit.

#include "FuzzSupport.h"
#include "PdfImport.h"
#include "QelError.h"

#include <QImageReader>

QV_FUZZ_TARGET(pdf) {
  QvFuzz::Start(16);
  try {
    FormsController::ReadPdfData(QStringLiteral("input.pdf"), QvFuzz::Bytes(data, size), {});
  } catch (const Qel::CException&) {
  }
  return 0;
}
