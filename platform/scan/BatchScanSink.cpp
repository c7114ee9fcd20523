#include "BatchScanSink.h"

#include <QFile>
#include <QScopeGuard>

namespace ScanManager {

CBatchScanSink::CBatchScanSink(Qel::CPtr<FormsController::IBatch> batch, const IScanSourceSettings& settings,
                               Qel::CPtr<FormsController::IDocument> target, int pagesWanted)
    : m_batch(std::move(batch)), m_target(std::move(target)), m_pagesWanted(pagesWanted) {
  if (!m_batch) Qel::GenerateInternalError();
  if (!m_spool.isValid()) Qel::ThrowFileException(m_spool.path(), m_spool.errorString());
  m_files = std::make_unique<CPageFileSink>(m_spool.path(), settings, pagesWanted);
}

void CBatchScanSink::AddPage(const Qel::CPtr<Image::IImage>& page) {
  m_files->AddPage(page);
  const QString path = m_files->Files().last();
  Qel::CArray<Qel::CUnicodeString> files;
  files.Add(Qel::CUnicodeString(path));
  Qel::CArray<Qel::CPtr<FormsController::IPage>> added;
  {
    // The scanned file is the batch's copy's source only: taken or not, it goes.
    const auto remove = qScopeGuard([&] { QFile::remove(path); });
    // Without a progress receiver a page that cannot be taken is thrown, never skipped.
    m_batch->AddImageFiles(files, &added, nullptr, m_target.Get(), 0);
  }
  for (int i = 0; i < added.GetSize(); ++i) {
    added[i]->SetImageSource(FormsController::PIST_Scanner, m_sourceName);
    m_pages.Add(added[i]);
  }
}

}  // namespace ScanManager
