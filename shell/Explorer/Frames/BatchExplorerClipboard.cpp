// Copy, cut and paste of documents and pages in the batch explorer, and the commands that regroup pages into
// documents (merge, split, assemble). Documents travel as references in the persistent-object format; pages
// as image files that belong to nobody but the clipboard, never the project's own stored images.

#include "EngineSync.h"
#include "Explorer/Frames/BatchExplorerFrame.h"
#include "Explorer/Base/BatchExplorerOperations.h"
#include "FrameBase/BatchPartDataSource.h"
#include "Explorer/Items/BatchSuperGridView.h"
#include "Explorer/Items/DocumentItems.h"
#include "Explorer/Frames/ProjectExplorerFrame.h"
#include "FrameBase/PersistentObjectDataSource.h"
#include "Project/BatchProcess.h"
#include "QelError.h"
#include "QelMessage.h"
#include "Tools/SelectionUndo.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>
#include <memory>
#include <unordered_set>
#include <vector>

using namespace FormsController;
using namespace BatchExplorer;

namespace {

Qel::CUnicodeString ClipboardText(const char* key) { return Qel::GetMessageText(key); }

// A foreground run that remembers which objects the engine reported as finished.
class CCopyDocumentsRun : public CBatchProcess {
public:
  using CBatchProcess::CBatchProcess;
  void OnItemFinished(Qel::IObject* item) override {
    if (item) m_finished.insert(item);
  }
  bool WasFinished(Qel::IObject* item) const { return m_finished.count(item) != 0; }

private:
  std::unordered_set<Qel::IObject*> m_finished;
};

// The folder the page copies of this process go into; it goes with the process. Each copy command gets a
// folder of its own inside, so that an earlier clipboard's files stay what they were.
QString NewPageCopyFolder() {
  static QTemporaryDir root(QDir::tempPath() + QStringLiteral("/quorvant-clipboard-XXXXXX"));
  static int serial = 0;
  if (!root.isValid()) return {};
  const QString folder = root.filePath(QString::number(++serial));
  if (!QDir().mkpath(folder)) return {};
  return folder;
}

// A file name of the page's own: its order in the copy and the name of the file it came from, with nothing that
// could leave the folder.
QString PageCopyName(IPage& page, int order) {
  QString base = QFileInfo(page.GetImageFileName().Q()).completeBaseName();
  base.replace(QRegularExpression(QStringLiteral("[^\\w.-]")), QStringLiteral("_"));
  if (base.isEmpty() || base.startsWith(QLatin1Char('.'))) base.prepend(QStringLiteral("page"));
  QString format = page.GetImageFormat().Q().toLower();
  if (format.isEmpty() || format.contains(QRegularExpression(QStringLiteral("[^a-z0-9]")))) format = "png";
  if (format == QLatin1String("jpeg")) format = "jpg";
  if (format == QLatin1String("tiff")) format = "tif";
  return QStringLiteral("%1-%2.%3").arg(order, 3, 10, QLatin1Char('0')).arg(base, format);
}

// Writes read-only copies of the pages' images; empty when one of them could not be written.
QStringList WritePageCopies(const Qel::CArray<Qel::CPtr<IPage>>& pages) {
  const QString folder = NewPageCopyFolder();
  if (folder.isEmpty()) return {};
  QStringList files;
  int order = 0;
  for (const Qel::CPtr<IPage>& page : pages) {
    const QString path = QDir(folder).filePath(PageCopyName(*page, ++order));
    page->SaveImageToFile(path);
    if (!QFileInfo(path).isFile()) return {};
    QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    files << path;
  }
  return files;
}

}  // namespace

// ---- copy and cut

void CBatchExplorerFrame::CopySelection(bool cut) {
  CObjectGroups groups;
  GetSelectedObjects(groups);
  const Qel::CArray<Qel::CPtr<IDocument>> documents = GetSelected<IDocument>(groups);
  if (!documents.IsEmpty()) {
    CPersistentObjectDataSource source;
    for (const Qel::CPtr<IDocument>& document : documents) source.AddObject(document->GetReference().Get());
    if (!source.HasData()) Qel::GenerateInternalError();
    source.SetClipboardFlag(cut);
    source.DelayRenderData(source.GetClipboardFormat());
    // Rendered now: the data stay on the clipboard after the source is gone. Cut pages lose their mark, since
    // this frame no longer holds the clipboard they were cut with.
    source.SetClipboard();
    ClearCutPages();
    return;
  }
  if (!cut) {
    const Qel::CArray<Qel::CPtr<IPage>> pages = GetSelected<IPage>(groups);
    if (pages.IsEmpty()) Qel::GenerateInternalError();
    const QStringList files = WritePageCopies(pages);
    if (files.isEmpty()) return;
    auto* mime = new QMimeData;
    QList<QUrl> urls;
    for (const QString& file : files) urls << QUrl::fromLocalFile(file);
    mime->setUrls(urls);
    QGuiApplication::clipboard()->setMimeData(mime);
    ClearCutPages();
    return;
  }
  Qel::CArray<Qel::CPtr<IPage>> pages;
  CollectItemPages(GetSelected<IBatchItem>(groups), pages);
  if (pages.IsEmpty()) Qel::GenerateInternalError();
  TakeClipboard();
  m_cutPages.clear();
  for (const Qel::CPtr<IPage>& page : pages) m_cutPages.insert(page->GetId());
  GetSafeHwnd()->update();
  for (QWidget* child : GetSafeHwnd()->findChildren<QWidget*>()) child->update();
}

void CBatchExplorerFrame::TakeClipboard() {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (!m_clipboardWatch)
    m_clipboardWatch = QObject::connect(clipboard, &QClipboard::dataChanged, GetSafeHwnd(), [this] {
      if (!m_settingClipboard) ClearCutPages();
    });
  m_settingClipboard = true;
  clipboard->setMimeData(new QMimeData);
  m_settingClipboard = false;
}

void CBatchExplorerFrame::ClearCutPages() {
  if (m_cutPages.empty()) return;
  m_cutPages.clear();
  if (!GetSafeHwnd()) return;
  GetSafeHwnd()->update();
  for (QWidget* child : GetSafeHwnd()->findChildren<QWidget*>()) child->update();
}

// ---- paste

void CBatchExplorerFrame::OnUpdatePaste(Wex::CCmdUI* ui) {
  if (!m_cutPages.empty()) {
    CObjectGroups groups;
    GetSelectedObjects(groups);
    const Qel::CArray<Qel::CPtr<IPage>> pages = GetSelected<IPage>(groups);
    if (!pages.IsEmpty()) return ui->Enable(pages.GetSize() == 1);
    const Qel::CArray<Qel::CPtr<IDocument>> documents = GetSelected<IDocument>(groups);
    if (!documents.IsEmpty()) return ui->Enable(documents.GetSize() == 1);
    Qel::CArray<Qel::CPtr<IBatch>> batches;
    GetBatchesFromSelection(groups, batches);
    return ui->Enable(batches.GetSize() == 1);
  }
  const Wex::COleDataObject clipboard = Wex::COleDataObject::FromClipboard();
  ui->Enable(clipboard.IsDataAvailable(CPersistentObjectDataSource().GetClipboardFormat()) ||
             clipboard.IsDataAvailable(Wex::CF_HDROP));
}

void CBatchExplorerFrame::Paste() {
  if (!m_cutPages.empty()) {
    // Pages land where the grid shows them only when it shows the batch's own order.
    CBatchSuperGridView* grid = IsListMode() ? GetGridView() : nullptr;
    if (grid && grid->GetRootItem() && !IsGridInDropOrder(grid->GetRootItem())) {
      Qel::MessageBoxW(ClipboardText("MSG_SH_CANT_DROP_TO_SORTED_LIST"), Qel::MB_OK, {}, GetSafeHwnd());
      return;
    }
    // Moving the pages, and the new document they may go into, are one step to undo.
    CUndoGroup step(GetBatch());
    PasteCutPages();
    return;
  }
  Wex::COleDataObject clipboard = Wex::COleDataObject::FromClipboard();
  if (!clipboard.GetMimeData()) return;
  CBatchPartDataSource source(GetBatch());
  if (clipboard.IsDataAvailable(source.GetClipboardFormat())) {
    try {
      if (!source.LoadFromDataObject(&clipboard)) return;
    } catch (const Qel::CException&) {
      // Another program's malformed data is no paste.
      return;
    }
    // The copies and, after a cut, the deletion of the originals are one step to undo: undone, the batch holds
    // the documents once, where they were.
    CUndoGroup step(GetBatch());
    PasteDocuments(source);
    return;
  }
  CFileDataSource files;
  if (!files.LoadFromDataObject(&clipboard) || !files.HasData()) return;
  Qel::CArray<Qel::CUnicodeString> names;
  files.GetFileNames(names);
  QStringList list;
  for (const Qel::CUnicodeString& name : names) list << name.Q();
  AddImages(list, nullptr);
}

bool CBatchExplorerFrame::PasteDocuments(CBatchPartDataSource& source) {
  const auto& references = source.GetReferences();
  const auto& objects = source.GetObjects();
  IBatch* batch = GetBatch();
  if (objects.IsEmpty() || source.GetPartType() != PK_Document) return false;
  if (references[0]->GetProjectIdentifier().Compare(batch->GetProject()->GetIdentifier()) != 0) return false;
  if (!objects[0]) return false;
  // Documents deleted since they were copied are left out; the others go in their order.
  Qel::CArray<Qel::CPtr<IDocument>> documents;
  for (const Qel::CPtr<Qel::IObject>& object : objects) {
    if (!object) continue;
    auto* document = dynamic_cast<IDocument*>(object.Get());
    if (!document) Qel::GenerateInternalError();
    if (!document->IsDeleted()) documents.Add(Qel::CPtr<IDocument>(document));
  }
  const bool cut = source.GetClipboardFlag();
  if (cut && !QueryCanReleaseObjects(ToObjectArray(documents))) return false;
  if (documents.IsEmpty()) return false;

  // The copies are made as one change: the engine reports each one made, and only the originals of those are
  // deleted after a cut. A cancelled or failed copy deletes nothing.
  Qel::CArray<Qel::CPtr<IDocument>> copied;
  {
    const std::set<int64_t> before = DocumentIdsOf(*batch);
    CCopyDocumentsRun run(ClipboardText("MSG_SH_DOCUMENT_PROCESS_PROGRESS"), ClipboardText("MSG_SH_COPYING_DOCUMENTS"),
                          ClipboardText("MSG_SH_COPYING_DOCUMENTS"));
    try {
      batch->CopyDocuments(documents, 0, &run, nullptr);
    } catch (const Qel::CException& e) {
      run.AddMessage(e.GetMessageText(), PMS_Error);
    }
    // The engine finishes the copies in the order of the originals.
    Qel::CArray<Qel::CPtr<IDocument>> copies;
    const Qel::CPtr<IBatchDocuments> collection = batch->GetDocuments();
    for (int i = 0; i < collection->GetCount(); ++i) {
      const Qel::CPtr<IDocument> document = collection->GetAt(i);
      if (!before.count(document->GetId()) && run.WasFinished(document.Get())) copies.Add(document);
    }
    for (int i = 0; i < documents.GetSize() && i < copies.GetSize(); ++i) copied.Add(documents[i]);
    FinishRun(run, copied.GetSize() == documents.GetSize());
  }
  if (!cut || copied.IsEmpty()) return !copied.IsEmpty();

  const Qel::CPtr<IBatch> origin = copied[0]->GetBatch();
  if (!origin) Qel::GenerateInternalError();
  Qel::CArray<Qel::CPtr<IDocument>> originals;
  for (const Qel::CPtr<IDocument>& document : copied)
    if (document->GetBatch().Get() == origin.Get()) originals.Add(document);
  CBatchProcess run(ClipboardText("MSG_SH_DOCUMENT_PROCESS_PROGRESS"),
                    ClipboardText("MSG_SH_DELETE_ORIGINAL_DOCUMENTS"),
                    ClipboardText("MSG_SH_DELETE_ORIGINAL_DOCUMENTS"));
  bool deleted = true;
  try {
    origin->GetDocuments()->DeleteDocuments(originals);
  } catch (const Qel::CException& e) {
    run.AddMessage(e.GetMessageText(), PMS_Error);
    deleted = false;
  }
  FinishRun(run, deleted);
  return true;
}

void CBatchExplorerFrame::PasteCutPages() {
  CObjectGroups groups;
  GetSelectedObjects(groups);
  Qel::CPtr<IDocument> target;
  int position = -1;
  const Qel::CArray<Qel::CPtr<IPage>> selectedPages = GetSelected<IPage>(groups);
  if (!selectedPages.IsEmpty()) {
    if (selectedPages.GetSize() != 1) Qel::GenerateInternalError();
    target = selectedPages[0]->GetDocument();
    position = selectedPages[0]->GetIndex();
  } else {
    const Qel::CArray<Qel::CPtr<IDocument>> documents = GetSelected<IDocument>(groups);
    if (!documents.IsEmpty()) {
      if (documents.GetSize() != 1) Qel::GenerateInternalError();
      target = documents[0];
    }
  }
  std::vector<std::unique_ptr<CSyncPotentialWriter>> locks;
  if (target) locks.push_back(std::make_unique<CSyncPotentialWriter>(target.Get(), 1));

  IBatch* batch = GetBatch();
  const Qel::CPtr<IBatchDocuments> collection = batch->GetDocuments();
  Qel::CArray<Qel::CPtr<IPage>> cutPages, moving;
  std::unordered_set<int64_t> alreadyInTarget;
  for (int d = 0; d < collection->GetCount(); ++d) {
    const Qel::CPtr<IDocument> document = collection->GetAt(d);
    const Qel::CPtr<IDocumentPages> pages = document->GetPages();
    bool held = false;
    for (int p = 0; p < pages->GetCount(); ++p) {
      const Qel::CPtr<IPage> page = pages->GetAt(p);
      if (!m_cutPages.count(page->GetId())) continue;
      cutPages.Add(page);
      held = true;
      if (document.Get() == target.Get())
        alreadyInTarget.insert(page->GetId());
      else
        moving.Add(page);
    }
    if (held && document.Get() != target.Get())
      locks.push_back(std::make_unique<CSyncPotentialWriter>(document.Get(), 1));
  }
  if (cutPages.IsEmpty()) {
    ClearCutPages();
    Qel::MessageBoxW(ClipboardText("MSG_SH_LOST_CUTTED_PAGES"), Qel::MB_OK, {}, GetSafeHwnd());
    return;
  }
  if (!QueryCanModifyObjects(ToObjectArray(moving))) return;
  ClearCutPages();

  if (!target) {
    const Qel::CPtr<IDocument> created = collection->AddNew(cutPages[0]->GetName());
    if (!created) Qel::GenerateInternalError();
    try {
      created->InsertPages(cutPages, -1);
    } catch (const Qel::CException&) {
      // No empty document is left behind when the pages could not move.
      collection->DeleteDocuments({created});
      throw;
    }
    return;
  }
  if (!moving.IsEmpty()) target->InsertPages(moving, -1);
  const Qel::CPtr<IDocumentPages> targetPages = target->GetPages();
  for (const Qel::CPtr<IPage>& page : cutPages) {
    if (!alreadyInTarget.count(page->GetId()) || page->GetIndex() > position) ++position;
    targetPages->MovePage(page.Get(), position);
  }
}

// ---- merge, split, assemble

void CBatchExplorerFrame::OnUpdateMerge(Wex::CCmdUI* ui) {
  CObjectGroups groups;
  GetSelectedObjects(groups);
  const Qel::CArray<Qel::CPtr<IDocument>> documents = GetSelected<IDocument>(groups);
  ui->Enable(documents.GetSize() >= 2 && GetBatch()->GetDocuments()->CanMergeDocuments(documents));
}

void CBatchExplorerFrame::OnUpdateSplit(Wex::CCmdUI* ui) {
  CObjectGroups groups;
  GetSelectedObjects(groups);
  bool enable = false;
  for (const Qel::CPtr<IDocument>& document : GetSelected<IDocument>(groups)) {
    const int pages = document->GetPages()->GetCount();
    enable = enable || pages > 1 || (pages == 1 && document->IsKeptAsDocument());
  }
  ui->Enable(enable);
}

namespace {
// One engine call as a foreground run; the run ends complete only when the call went through and nobody
// cancelled it (an engine error is a line of the run's log).
template <class F>
bool RunRegrouping(const char* captionKey, F&& call) {
  CBatchProcess run(ClipboardText("MSG_SH_DOCUMENT_PROCESS_PROGRESS"), ClipboardText(captionKey),
                    ClipboardText(captionKey));
  bool result = false;
  try {
    result = call(run);
  } catch (const Qel::CException& e) {
    run.AddMessage(e.GetMessageText(), PMS_Error);
  }
  return FinishRun(run, result);
}
}  // namespace

void CBatchExplorerFrame::MergeDocuments() {
  CObjectGroups groups;
  GetSelectedObjects(groups);
  const Qel::CArray<Qel::CPtr<IDocument>> documents = GetSelected<IDocument>(groups);
  // The command is enabled only then; a shortcut may come before the menus caught up.
  if (documents.GetSize() < 2) return;
  if (!QueryCanModifyObjects(ToObjectArray(documents))) return;
  const Qel::CPtr<IBatchDocuments> collection = GetBatch()->GetDocuments();
  RunRegrouping("MSG_SH_MERGING_DOCUMENTS", [&](CBatchProcess& run) {
    collection->MergeDocuments(documents, &run);
    return true;
  });
}

void CBatchExplorerFrame::SplitDocuments() {
  CObjectGroups groups;
  GetSelectedObjects(groups);
  Qel::CArray<Qel::CPtr<IDocument>> documents = GetSelected<IDocument>(groups);
  // A single page stands for itself unless it is kept as a document: there is nothing to split off it.
  for (int i = int(documents.GetSize()) - 1; i >= 0; --i) {
    const int pages = documents[i]->GetPages()->GetCount();
    if (pages == 0 || (pages == 1 && !documents[i]->IsKeptAsDocument())) documents.erase(documents.begin() + i);
  }
  if (documents.IsEmpty()) return;
  if (!QueryCanModifyObjects(ToObjectArray(documents))) return;
  const Qel::CPtr<IBatchDocuments> collection = GetBatch()->GetDocuments();
  RunRegrouping("MSG_SH_SPLITING_DOCUMENTS", [&](CBatchProcess& run) {
    collection->SplitDocuments(documents, &run);
    return true;
  });
}

bool CBatchExplorerFrame::AssembleDocuments() {
  CObjectGroups groups;
  GetSelectedObjects(groups);
  const Qel::CArray<Qel::CPtr<IDocument>> documents = GetSelected<IDocument>(groups);
  // The command is enabled only with documents; a shortcut may come before the menus caught up.
  if (documents.IsEmpty() || !QueryCanModifyObjects(ToObjectArray(documents))) return false;
  IBatch* batch = GetBatch();
  return RunRegrouping("MSG_SH_ASSEMBLING_STATUS",
                       [&](CBatchProcess& run) { return batch->AssembleDocuments(documents, &run, true, 0); });
}
