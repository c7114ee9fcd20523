// PDF files brought into a batch: what the program's PDF reader does with them in its own process (open, each page's
// size, each page drawn as the engine asks for it: within the image limit, at 300 dpi, a large page in bands).

#include "FuzzSupport.h"
#include "PdfPageReader.h"
#include "PdfReaderProtocol.h"

#include <QImageReader>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// The page in memory, as the reader writes it into the engine's memory file.
class CMemorySink : public PdfPages::IPageSink {
public:
  std::vector<unsigned char> bytes;
  bool Write(uint64_t offset, const unsigned char* from, size_t size) override {
    if (offset > bytes.size() || size > bytes.size() - offset) return false;
    std::memcpy(bytes.data() + offset, from, size);
    return true;
  }
  bool Read(uint64_t offset, unsigned char* into, size_t size) override {
    if (offset > bytes.size() || size > bytes.size() - offset) return false;
    std::memcpy(into, bytes.data() + offset, size);
    return true;
  }
};

}  // namespace

QV_FUZZ_TARGET(pdf) {
  QvFuzz::Start(16);
  PdfPages::CPdfPageReader reader;
  if (reader.Open(QvFuzz::Bytes(data, size), {}) != PdfPages::TOpened::Opened) return 0;
  const double limit = double(QImageReader::allocationLimit()) * 1024 * 1024;
  CMemorySink pixels;
  // The engine refuses a file past its page bound before it asks for a page; a few pages show the drawing.
  for (int page = 0; page < std::min(reader.PageCount(), 8); ++page) {
    const QSizeF points = reader.PagePoints(page);
    const double width = PdfPages::PdfPixelsAlong(points.width(), 300),
                 height = PdfPages::PdfPixelsAlong(points.height(), 300);
    // A page the engine refuses by its size is never drawn.
    if (!(width >= 1 && height >= 1) || width * height * 4 > limit) continue;
    pixels.bytes.resize(size_t(PdfPages::CPdfPageReader::DrawBytes(points, 300)));
    // Every other page in bands, as the engine draws a large one.
    (void)reader.Draw(page, 300, page % 2 ? std::max(1, int(height) / 3) : 0, pixels);
  }
  return 0;
}
