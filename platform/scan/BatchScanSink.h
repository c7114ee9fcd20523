#pragma once
// Scanning into a batch of the open project.

#include "EngineObjects.h"
#include "ScanManager.h"

#include <QTemporaryDir>
#include <memory>

namespace ScanManager {

// Puts each scanned page into the batch before AddPage returns, in a transaction of its own, so that a jam, a
// cancel or an error later keeps every page already scanned. Without a target document each page becomes a
// document of its own at the end of the batch (as an imported single-page file does); with one, the pages are
// appended to it. The page is stored as the file the settings' compression asks for (see CPageFileSink).
// Runs on the UI thread, like every change of the batch.
class CBatchScanSink : public IScanPageSink {
public:
  CBatchScanSink(Qel::CPtr<FormsController::IBatch> batch, const IScanSourceSettings& settings,
                 Qel::CPtr<FormsController::IDocument> target = nullptr, int pagesWanted = 1);
  void AddPage(const Qel::CPtr<Image::IImage>& page) override;
  bool ScanAnotherPage(int pagesDone) override { return pagesDone < m_pagesWanted; }
  // The pages committed so far, in scanning order.
  const Qel::CArray<Qel::CPtr<FormsController::IPage>>& Pages() const { return m_pages; }
  // The scanner the pages come from, recorded as each page's source (the spool file is no source anyone knows).
  void SetSourceName(const Qel::CUnicodeString& name) { m_sourceName = name; }

private:
  Qel::CPtr<FormsController::IBatch> m_batch;
  Qel::CPtr<FormsController::IDocument> m_target;
  int m_pagesWanted;
  // Each page is written here whole before the batch takes its bytes, and removed once committed.
  QTemporaryDir m_spool;
  std::unique_ptr<CPageFileSink> m_files;
  Qel::CArray<Qel::CPtr<FormsController::IPage>> m_pages;
  Qel::CUnicodeString m_sourceName;
};

}  // namespace ScanManager
