// Background work over a folder whose files go into a batch, committed through the task's own connection.

#include "EngineHotFolder.h"
#include "EngineModel.h"
#include "EngineTaskPages.h"
#include "ImageImport.h"
#include "BackgroundTask.h"
#include "ImportTask.h"

#include <QBuffer>
#include <QDir>
#include <QCoreApplication>
#include <QImageReader>
#include <QTransform>
#include <QFileInfo>
#include <QScopeGuard>
#include <chrono>

namespace FormsController {

namespace {

// One page of a file decoded, turned and stored as a PNG of its own (lossless; PNG keeps the resolution).
CNewImageFile TurnedPage(const QString& path, const CNewImageFile& file, const CNewImageFile::CPageImage& page,
                         int rotation, const std::function<bool(const QImage&, QString*)>& isSeparator = {},
                         bool* separator = nullptr, QString* barcode = nullptr) {
  QByteArray data = page.data.isEmpty() ? file.data : page.data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, file.format.toLatin1());
  if (page.data.isEmpty() && page.frame > 0 && !reader.jumpToImage(page.frame))
    throw Qel::CError("ERR_EN_CANT_READ_IMAGE", {path, reader.errorString()});
  QImage image = reader.read();
  if (image.isNull()) throw Qel::CError("ERR_EN_CANT_READ_IMAGE", {path, reader.errorString()});
  const int xDots = image.dotsPerMeterX(), yDots = image.dotsPerMeterY();
  const int degrees = rotation == IR_Clockwise          ? 90
                      : rotation == IR_CounterClockwise ? 270
                      : rotation == IR_UpsideDown       ? 180
                                                        : 0;
  if (degrees != 0) image = image.transformed(QTransform().rotate(degrees));
  image.setDotsPerMeterX(degrees % 180 ? yDots : xDots);
  image.setDotsPerMeterY(degrees % 180 ? xDots : yDots);
  CNewImageFile turned;
  turned.sourceName = file.sourceName;
  turned.importSubfolder = file.importSubfolder;
  turned.format = QStringLiteral("png");
  QBuffer out(&turned.data);
  out.open(QIODevice::WriteOnly);
  if (!image.save(&out, "png")) throw Qel::CError("ERR_EN_CANT_READ_IMAGE", {path, QStringLiteral("PNG")});
  if (separator) *separator = isSeparator && isSeparator(image, barcode);
  turned.pages.push_back({page.name, 0, image.size(), {}, image, {}});
  turned.MakePreviews();
  return turned;
}

// The documents of a file separated by its separator pages, named "name (1)", "name (2)" … when there are several.
// A file of separators only (dropped) gives no document.
std::vector<CFolderDocument> SeparatedDocuments(const QString& path, const CNewImageFile& file,
                                                const CFolderImportOptions& options) {
  std::vector<CFolderDocument> documents;
  bool startNew = true;
  QString barcode;
  for (const CNewImageFile::CPageImage& page : file.pages) {
    bool separator = false;
    QString value;
    CNewImageFile turned = TurnedPage(path, file, page, options.rotation, options.isSeparator, &separator, &value);
    if (separator) {
      startNew = true;
      // The last separator before the pages names the document they make.
      barcode = value;
      if (!options.keepSeparatorPages) continue;
    }
    if (startNew) documents.push_back({{}, {}, barcode});
    startNew = false;
    documents.back().files.push_back(std::move(turned));
  }
  const QString name = QFileInfo(path).completeBaseName();
  for (size_t i = 0; i < documents.size(); ++i)
    documents[i].name = documents.size() == 1 ? name : QStringLiteral("%1 (%2)").arg(name).arg(i + 1);
  return documents;
}

}  // namespace

namespace {

std::vector<CFolderDocument> DocumentsOfFile(const QString& path, const CNewImageFile& file,
                                             const CFolderImportOptions& options) {
  const QString name = QFileInfo(path).completeBaseName();
  if (options.isSeparator) return SeparatedDocuments(path, file, options);
  // A part of a long file may hold one page; it is still a page of many, named as such.
  const bool split =
      options.documentPerPage && (file.pages.size() > 1 || (file.pages.size() == 1 && file.pages.front().name != name));
  if (options.rotation == IR_None && !split) return {{name, {file}, {}}};
  std::vector<CNewImageFile> pages;
  for (const CNewImageFile::CPageImage& page : file.pages)
    pages.push_back(TurnedPage(path, file, page, options.rotation));
  if (!options.documentPerPage) return {{name, std::move(pages), {}}};
  std::vector<CFolderDocument> documents;
  for (CNewImageFile& page : pages) {
    const QString pageName = page.pages.front().name;
    documents.push_back({pageName, {std::move(page)}, {}});
  }
  return documents;
}

}  // namespace

std::vector<CFolderDocument> FolderDocuments(const QString& path, const CNewImageFile& file,
                                             const CFolderImportOptions& options) {
  std::vector<CFolderDocument> documents = DocumentsOfFile(path, file, options);
  const QString subfolder =
      options.importSubfolder ? *options.importSubfolder : QFileInfo(path).absoluteDir().dirName();
  for (CFolderDocument& document : documents)
    for (CNewImageFile& part : document.files) part.importSubfolder = subfolder;
  return documents;
}

namespace {

TSeparatorTestMaker& SeparatorTestMaker() {
  static TSeparatorTestMaker maker;
  return maker;
}

}  // namespace

void SetSeparatorTestMaker(TSeparatorTestMaker maker) { SeparatorTestMaker() = std::move(maker); }

CFolderImportOptions FolderImportOptionsFor(const IImageGroupingOptions* grouping,
                                            const IImageLoadingOptions* loading) {
  CFolderImportOptions options;
  if (loading) options.rotation = loading->GetRotation();
  if (!grouping) return options;
  switch (grouping->GetSeparationMode()) {
  case SM_PagePerDocument:
    options.documentPerPage = true;
    break;
  case SM_EmptyPageSeparator:
  case SM_BarcodeSeparator:
    if (!SeparatorTestMaker()) throw Qel::CError("ERR_EN_SEPARATION_NOT_AVAILABLE");
    options.isSeparator = SeparatorTestMaker()(*grouping);
    options.keepSeparatorPages = grouping->GetSeparatorPageFlag();
    break;
  default:
    break;
  }
  return options;
}

namespace {

class CFolderTask : public CBackgroundTaskBase, public IStoredPageCount, private IFolderTaskContext {
public:
  CFolderTask(CBatch* batch, std::function<bool(IFolderTaskContext&)> body, bool batchMadeForTheRun)
      : m_context(batch->Context()),
        m_batchId(batch->GetId()),
        m_connect(batch->Context()->Store().ConnectionMaker()),
        m_body(std::move(body)),
        m_batchMadeForTheRun(batchMadeForTheRun) {}

  int GetStoredPageCount() const override { return m_pages; }

  void Start(CBatch* batch) {
    JoinProject(batch);
    StartWorker([this] { Run(); });
  }

private:
  // IFolderTaskContext, on the worker.
  bool IsCancelled() const override { return m_cancel; }
  bool Wait(qint64 milliseconds) override { return WaitUnlessCancelled(milliseconds); }
  void SetCounts(int done, int left) override {
    m_done = done;
    m_left = left;
    m_progress = done + left > 0 ? done * 100 / (done + left) : 0;
  }
  void AddMessage(int type, const Qel::CError& error) override {
    if (type == BTM_Error) m_errors = true;
    CBackgroundTaskBase::AddMessage(type, error);
  }
  IProjectStore& Store() {
    if (!m_store) m_store = m_connect();
    return *m_store;
  }
  bool IsImported(const QString& key) override { return Store().HotFolderFileCommitted(key); }
  int Import(const QString& path, const QString& key, const CFolderImportOptions& options) override {
    // A long PDF page is given up at once when the task is cancelled (the project closing waits for it).
    const auto documents = FolderDocuments(
        path, ReadImageFile(path, TPreviews::Now, {}, {}, {}, [this] { return IsCancelled(); }), options);
    const std::vector<CNewDocument> created = Store().InsertHotFolderDocuments(m_batchId, documents, key);
    int pages = 0;
    for (const CNewDocument& document : created) pages += int(document.pages.size());
    m_pages += pages;
    if (!created.empty())
      Post([context = m_context, batchId = m_batchId, created] {
        CWorkspace* workspace = context->m_workspace;
        if (CBatch* batch = workspace ? workspace->FindBatch(batchId) : nullptr)
          for (const CNewDocument& document : created) batch->Documents()->AddCommitted(document);
      });
    return pages;
  }

  void Run() {
    m_state = BTS_Running;
    bool complete = false;
    {
      // The connection belongs to this thread and closes here, before the end is told, whatever ended the body.
      const auto closeStore = qScopeGuard([this] { m_store.reset(); });
      try {
        complete = m_body(*this);
      } catch (const Qel::CException& e) {
        AddMessage(BTM_Error, AsImportError(e));
      } catch (const std::exception& e) {
        // Nothing may leave the worker: the task ends with what stopped it.
        AddMessage(BTM_Error, Qel::CError("ERR_EN_IMPORT_FAILED", {QString::fromLocal8Bit(e.what())}));
      }
    }
    const int finalState = m_cancel ? BTS_Cancelled : (complete && !m_errors ? BTS_Done : BTS_EndedNotAll);
    if (finalState == BTS_Done) m_progress = 100;
    // The state changes on the UI thread after the documents it announced.
    Post([this, finalState] {
      // Gone before the run shows as over, so that whoever waits for its end finds no empty batch.
      if (m_batchMadeForTheRun) DeleteBatchIfEmpty();
      m_state = finalState;
      LeaveProject();
    });
    WorkerDone(finalState);
  }

  // UI thread. A batch the user has since filled, or that another station holds, stays as it is.
  void DeleteBatchIfEmpty() {
    CWorkspace* workspace = m_context->m_workspace;
    CBatch* batch = workspace ? workspace->FindBatch(m_batchId) : nullptr;
    if (!batch || batch->IsDeleted() || !batch->Owner()) return;
    try {
      if (m_context->Store().CountDocuments(m_batchId) == 0) batch->Owner()->DeleteBatch(batch);
    } catch (const Qel::CException&) {
      // Left as it is: an empty batch is no loss, and the run's own messages say what it did.
    }
  }

  Qel::CPtr<CProjectContext> m_context;
  int64_t m_batchId;
  std::function<std::unique_ptr<IProjectStore>()> m_connect;
  std::function<bool(IFolderTaskContext&)> m_body;
  const bool m_batchMadeForTheRun;
  // The worker's own connection, opened at the first file.
  std::unique_ptr<IProjectStore> m_store;
  std::atomic<int> m_pages{0};
  std::atomic<bool> m_errors{false};
};

}  // namespace

Qel::CPtr<IBackgroundTask> StartFolderTask(IBatch* batch, std::function<bool(IFolderTaskContext&)> body,
                                           bool batchMadeForTheRun) {
  auto* own = dynamic_cast<CBatch*>(batch);
  if (!own || own->IsDeleted() || !IsUIThread() || !body) Qel::GenerateInternalError();
  auto task = Qel::MakeObject<CFolderTask>(own, std::move(body), batchMadeForTheRun);
  task->Start(own);
  return Qel::CPtr<IBackgroundTask>(task.Get());
}

}  // namespace FormsController
