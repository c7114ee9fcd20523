// PDF files brought into a batch: the PDF reader itself, its pages drawn within the image limit.

#include "FuzzSupport.h"
#include "PdfImport.h"
#include "QelError.h"

#include <QImageReader>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QvFuzz::Start(16);
  try {
    FormsController::ReadPdfData(QStringLiteral("input.pdf"), QvFuzz::Bytes(data, size), {});
  } catch (const Qel::CException&) {
  }
  return 0;
}
