#pragma once
// What the tests of the document and page items, of drops onto batches and pages and of user-added columns
// share: a real project with batches whose documents and pages come from real image files, a batch explorer
// frame around a grid, and drags played through the grid's viewport with the registered formats.

#include "EngineObjects.h"
#include "Explorer/Items/BatchSuperGridView.h"
#include "Explorer/Items/BatchItems.h"
#include "Explorer/Items/DocumentItems.h"
#include "Explorer/Base/BatchEditor.h"
#include "Explorer/Base/ExplorerFrame.h"
#include "FrameBase/PersistentObjectDataSource.h"
#include "Services/ShellSettings.h"
#include "TestSupport.h"

#include "QelSetup.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QImage>
#include <QMimeData>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>
#include <QUrl>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <memory>

namespace PartTest {

// Listens to the frame it is in and refuses modifications when told to; remembers what it was asked about.
class CFrameListener : public IExplorerFrameEvents {
public:
  void OnCanModifyObjects(const Qel::CArray<Qel::CPtr<Qel::IObject>>& objects, bool* answer) override {
    asked.push_back(objects.GetSize());
    if (refuse) *answer = false;
  }
  bool refuse = false;
  std::vector<int> asked;
};

// A batch explorer: view 1 is a batch grid, view 2 an empty pane; it answers the batch editor's questions from
// what the test sets.
class CBatchFrame : public CExplorerFrame, public IBatchEditor {
public:
  // The grid shows its own root object: a batch, or the project's batches.
  CBatchFrame(Qel::IObject* root, Qel::IObject* gridRoot) : CExplorerFrame(root), m_gridRoot(gridRoot) {
    m_layout.SetViews({1, 2}, 1, 1, 2);
  }
  Wex::HWND CreateView(int viewId) override {
    if (viewId == 1) {
      grid = new CBatchSuperGridView(m_gridRoot);
      grid->SetDeleteOnDestroy(true);
      return grid->Create(GetSafeHwnd(), Qel::CRect(0, 0, 700, 400), {}, Wex::WS_CHILD | Wex::WS_VISIBLE, 0, 1);
    }
    auto* pane = new Wex::CWindow;
    pane->SetDeleteOnDestroy(true);
    return pane->Create(GetSafeHwnd(), Qel::CRect(), {}, Wex::WS_CHILD | Wex::WS_VISIBLE, 0, Wex::UINT(viewId));
  }
  bool CanShowView(int) override { return true; }
  CViewLayoutNode* GetLayoutRoot() override { return &m_layout; }

  void OpenDocument(FormsController::IDocument* document, FormsController::IPage* page) override {
    opened.push_back({document, page});
  }
  int GetCurrentTemplateVersion(FormsController::IDocumentTemplate* definition) override {
    const auto it = currentVersions.find(definition->GetId());
    return it == currentVersions.end() ? definition->GetVersion() : it->second;
  }
  bool IsMarked(int64_t key) const override { return marked.count(key) > 0; }
  bool IsTaskExplorer() const override { return taskExplorer; }
  Qel::CUnicodeString LookupDocumentValue(int64_t documentId) const override {
    const auto it = exceptionNotes.find(documentId);
    return it == exceptionNotes.end() ? QString() : it->second;
  }
  int GetTaskStage() const override { return taskStage; }

  CBatchSuperGridView* grid = nullptr;
  std::vector<std::pair<FormsController::IDocument*, FormsController::IPage*>> opened;
  std::map<int64_t, int> currentVersions;
  std::set<int64_t> marked;
  bool taskExplorer = false;
  std::map<int64_t, QString> exceptionNotes;
  int taskStage = -1;

private:
  Qel::IObject* m_gridRoot;
  CViewLayoutNode m_layout;
};

class CPartFixture : public ::testing::Test {
protected:
  void SetUp() override {
    Qel::SetUserSettingsFile(QvTest::NewTempDir() + "/user.ini");
    FormsController::RegisterEngineClasses();
    m_project = Qel::CreateObject<FormsController::IProject>("Pellomar7Controller.Workspace");
    m_project->CreateProject(QvTest::NewTempDir(), "P", 0);
    m_batches = m_project->GetBatches();
    m_images = QvTest::NewTempDir();
    settings.m_batchesColumns->Load();
    settings.m_batchColumns->Load();
    // Image files are added in the foreground unless a test asks for the background.
    Qel::CSetup<bool>("Shell\\Frames", "RunBackgroundTasks", true) = false;
    Qel::CSetup<bool>("Shell\\Options", "CanDeleteData", true) = true;
  }
  void TearDown() override {
    CloseFrame();
    Qel::CSetup<bool>("Shell\\Frames", "RunBackgroundTasks", true) = true;
    m_batches = nullptr;
    m_project->CloseProject();
  }

  // ---- engine content

  QString WriteImage(const QString& name) {
    QImage image(60, 80, QImage::Format_RGB32);
    image.fill(QColor(200, 200, 200));
    const QString path = QDir(m_images).filePath(name + ".png");
    EXPECT_TRUE(image.save(path));
    return path;
  }
  // A batch holding one document per entry; each document holds pages named after the entry's letters:
  // {"ab", "c"} makes a document of pages a, b and a document of page c.
  Qel::CPtr<FormsController::IBatch> MakeBatch(const QString& name, const QStringList& documents) {
    Qel::CPtr<FormsController::IBatch> batch = m_batches->AddNew(name);
    for (const QString& pages : documents) {
      Qel::CArray<Qel::CUnicodeString> files;
      for (QChar page : pages) files.Add(WriteImage(QString(page)));
      batch->AddImageFiles(files, nullptr, nullptr, nullptr, 0);
      Qel::CPtr<FormsController::IBatchDocuments> all = batch->GetDocuments();
      if (pages.size() > 1) {
        Qel::CArray<Qel::CPtr<FormsController::IDocument>> merged;
        for (int i = all->GetCount() - int(pages.size()); i < all->GetCount(); ++i) merged.Add(all->GetAt(i));
        all->MergeDocuments(merged, nullptr);
      }
      all->GetAt(all->GetCount() - 1)->SetName(pages);
    }
    return batch;
  }
  static Qel::CPtr<FormsController::IDocument> Document(FormsController::IBatch* batch, const QString& name) {
    Qel::CPtr<FormsController::IBatchDocuments> all = batch->GetDocuments();
    for (int i = 0; i < all->GetCount(); ++i)
      if (all->GetAt(i)->GetName().Q() == name) return all->GetAt(i);
    return nullptr;
  }
  static Qel::CPtr<FormsController::IPage> Page(FormsController::IBatch* batch, const QString& name) {
    Qel::CPtr<FormsController::IBatchDocuments> all = batch->GetDocuments();
    for (int i = 0; i < all->GetCount(); ++i) {
      Qel::CPtr<FormsController::IDocumentPages> pages = all->GetAt(i)->GetPages();
      for (int k = 0; k < pages->GetCount(); ++k)
        if (pages->GetAt(k)->GetName().Q() == name) return pages->GetAt(k);
    }
    return nullptr;
  }
  // The batch's documents as "name:pages" with the pages by name: "ab:ab c:c".
  static std::string Contents(FormsController::IBatch* batch) {
    QStringList out;
    Qel::CPtr<FormsController::IBatchDocuments> all = batch->GetDocuments();
    for (int i = 0; i < all->GetCount(); ++i) {
      QString pages;
      Qel::CPtr<FormsController::IDocumentPages> list = all->GetAt(i)->GetPages();
      for (int k = 0; k < list->GetCount(); ++k) pages += list->GetAt(k)->GetName().Q();
      out << all->GetAt(i)->GetName().Q() + ":" + pages;
    }
    return out.join(' ').toStdString();
  }
  // Writes values the engine only reads, as the processing stations would.
  void SetStored(const QString& statement) {
    {
      QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "second-writer");
      db.setDatabaseName(m_project->GetPath().Q());
      ASSERT_TRUE(db.open());
      QSqlQuery query(db);
      ASSERT_TRUE(query.exec(statement)) << statement.toStdString();
    }
    QSqlDatabase::removeDatabase("second-writer");
  }

  // ---- the frame and its grid

  // A batch explorer whose grid shows its own root object.
  void OpenFrame(Qel::IObject* rootObject, Qel::IObject* gridRoot) {
    frame = new CBatchFrame(rootObject, gridRoot);
    frame->SetDeleteOnDestroy(true);
    host.resize(900, 900);
    ASSERT_TRUE(frame->CreateAndArrange(&host));
    host.show();
    ASSERT_NE(frame->grid, nullptr);
    frame->Advise(&listener, 0);
    // The frame lays its panes out as its size settles: the grid gets its share before anything is dragged.
    frame->GetSafeHwnd()->setGeometry(0, 0, 900, 900);
    QApplication::processEvents();
    ASSERT_GT(frame->grid->GetSafeHwnd()->height(), 300);
  }
  // A grid of the batch's documents, as the batch explorer shows them.
  void OpenBatch(FormsController::IBatch* batch) { OpenFrame(batch, batch); }
  // A grid of the project's batches.
  void OpenBatches() { OpenFrame(m_project.Get(), m_batches.Get()); }
  void CloseFrame() {
    if (!frame) return;
    frame->Unadvise(&listener);
    frame->DestroyWindow();
    frame = nullptr;
  }
  CBatchSuperGridView& Grid() { return *frame->grid; }
  int RowOf(const QString& text) {
    for (int r = 0; r < Grid().GetItemCount(); ++r)
      if (Grid().GetRowItem(r)->GetText().Q() == text) return r;
    return -1;
  }
  CTreeItem* RowItem(const QString& text) {
    const int row = RowOf(text);
    return row == -1 ? nullptr : Grid().GetRowItem(row);
  }
  // The row of the item that stands for the object.
  CTreeItem* ItemOf(Qel::IObject* object) {
    for (int r = 0; r < Grid().GetItemCount(); ++r)
      if (auto* item = dynamic_cast<CObjectItem*>(Grid().GetRowItem(r)); item && item->GetObject() == object)
        return item;
    return nullptr;
  }
  QStringList Rows() {
    QStringList rows;
    for (int r = 0; r < Grid().GetItemCount(); ++r) rows << Grid().GetRowItem(r)->GetText().Q();
    return rows;
  }
  void SortBy(int id, bool ascending) {
    CListColumns& table = Grid().GetColumns();
    const int index = table.FindPredefinedColumn(id);
    table.SortByColumn(index);
    if (table.IsAscending() != ascending) table.SortByColumn(index);
    Grid().SortItems();
  }
  void ExpandAll() {
    for (int r = 0; r < Grid().GetItemCount(); ++r) {
      CTreeItem* item = Grid().GetRowItem(r);
      if (item->IsCollapsed() && item->HasChildren()) Grid().ExpandItem(item);
    }
  }

  // ---- drags

  // The drag data of the objects, in drag order, under the registered format; files as a uri-list.
  static std::unique_ptr<QMimeData> DragData(const std::vector<Qel::IObject*>& objects, const QStringList& files = {}) {
    auto data = std::make_unique<QMimeData>();
    if (!objects.empty()) {
      CPersistentObjectDataSource source;
      for (Qel::IObject* object : objects)
        source.AddObject(Qel::CheckedCast<FormsController::IPersistentObject>(object)->GetReference().Get());
      QByteArray bytes;
      EXPECT_TRUE(source.OnRenderData(source.GetClipboardFormat(), bytes));
      data->setData(Wex::GetClipboardFormatMimeType(source.GetClipboardFormat()), bytes);
    }
    if (!files.isEmpty()) {
      QList<QUrl> urls;
      for (const QString& file : files) urls << QUrl::fromLocalFile(file);
      data->setUrls(urls);
    }
    return data;
  }
  QWidget* Viewport() { return static_cast<QAbstractScrollArea*>(Grid().GetSafeHwnd())->viewport(); }
  // The middle of a row's label, or a point below every row.
  QPoint PointOfRow(int row) {
    Qel::CRect cell = Grid().GetCellRect(row);
    return Viewport()->mapFrom(Grid().GetSafeHwnd(), QPoint(cell.left + 40, (cell.top + cell.bottom) / 2));
  }
  // A point in the upper or the lower half of a row.
  QPoint PointInRow(int row, bool lower) {
    Qel::CRect cell = Grid().GetCellRect(row);
    const int quarter = (cell.bottom - cell.top) / 4;
    return Viewport()->mapFrom(Grid().GetSafeHwnd(),
                               QPoint(cell.left + 40, lower ? cell.bottom - quarter : cell.top + quarter));
  }
  QPoint BelowRows() { return QPoint(60, Viewport()->height() - 10); }
  // Enters and moves to the point with the modifiers, then drops there when drop is set: the effect the grid
  // answers to the move, or the effect of the drop. Without a drop the drag stays, so that the drop highlight
  // can be looked at.
  Wex::DROPEFFECT PlayDrag(const QMimeData* data, QPoint at, Qt::KeyboardModifiers modifiers, bool drop) {
    // Drags from the program's own views offer all three actions.
    const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
    QDragEnterEvent enter(at, actions, data, Qt::LeftButton, modifiers);
    QApplication::sendEvent(Viewport(), &enter);
    QDragMoveEvent move(at, actions, data, Qt::LeftButton, modifiers);
    QApplication::sendEvent(Viewport(), &move);
    QDropEvent dropped(at, actions, data, Qt::LeftButton, modifiers);
    QDropEvent& last = drop ? dropped : move;
    if (drop) QApplication::sendEvent(Viewport(), &dropped);
    if (!last.isAccepted() || last.dropAction() == Qt::IgnoreAction) return Wex::DROPEFFECT_NONE;
    if (last.dropAction() == Qt::LinkAction) return Wex::DROPEFFECT_LINK;
    return last.dropAction() == Qt::CopyAction ? Wex::DROPEFFECT_COPY : Wex::DROPEFFECT_MOVE;
  }
  Wex::DROPEFFECT DragOver(const QMimeData* data, QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    return PlayDrag(data, at, modifiers, false);
  }
  Wex::DROPEFFECT DropAt(const QMimeData* data, QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    return PlayDrag(data, at, modifiers, true);
  }

  QStringList MessageTexts() {
    QStringList texts;
    for (const auto& record : messages.Records()) texts << record.text.Q();
    return texts;
  }

  QvTest::CScriptedMessages messages;
  CShellSettings settings;
  Qel::CPtr<FormsController::IProject> m_project;
  Qel::CPtr<FormsController::IProjectBatches> m_batches;
  QString m_images;
  QWidget host;
  CBatchFrame* frame = nullptr;
  CFrameListener listener;
};

}  // namespace PartTest
