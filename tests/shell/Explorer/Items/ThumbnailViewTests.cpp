// The batch thumbnail pane on real project batches: the picture cache against the engine's pages and locks,
// assembly marks from stored assembling errors, layout, zoom, idle loading, selection with mouse and keys,
// commands, drops through the drop target, and how the pane follows the engine's changes.

#include "EngineObjects.h"
#include "Explorer/Items/ThumbnailView.h"
#include "Explorer/Base/BatchEditor.h"
#include "FrameBase/PersistentObjectDataSource.h"
#include "Services/ObjectTexts.h"
#include "Services/ShellSettings.h"
#include "QelMessage.h"
#include "QelSetup.h"
#include "Shared/ObjectSelector.h"
#include "ForeignWriter.h"
#include "TestSupport.h"
#include "WexApp.h"
#include "WexGdi.h"

#include <QApplication>
#include <QMimeData>
#include <QPainter>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QToolTip>
#include <QTest>
#include <QUrl>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace FormsController;

namespace {

using CForeignWriter = QvTest::CForeignWriter<ISharedObject>;

// The frame of a batch: an explorer frame that edits the batch and takes the selection reports.
class CTestBatchFrame : public CExplorerFrame, public IBatchEditor, public IObjectSelector {
public:
  explicit CTestBatchFrame(IBatch* batch) : CExplorerFrame(batch) {}
  Wex::HWND CreateView(int) override { return nullptr; }
  CViewLayoutNode* GetLayoutRoot() override { return nullptr; }
  void OpenDocument(IDocument* document, IPage* page) override {
    opened << QStringLiteral("%1:%2").arg(document->GetIndex()).arg(page ? page->GetIndex() : -1);
  }
  bool IsTaskExplorer() const override { return taskExplorer; }
  void SelectObjects(const Qel::CArray<Qel::CPtr<Qel::IObject>>&) override {}
  void OnSelectionChanged() override { ++selectionReports; }
  void LockSelectionNotify(bool) override {}
  QStringList opened;
  bool taskExplorer = false;
  int selectionReports = 0;
};

// A project whose batch "A" holds documents made of image files (pages per document given), and a batch "B".
struct CPaneFixture {
  explicit CPaneFixture(const std::vector<int>& pagesPerDocument, int width = 700, int height = 500) {
    RegisterEngineClasses();
    settings.m_thumbnailSize = 128;
    project = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    folder = QvTest::NewTempDir();
    project->CreateProject(folder, "P", 0);
    a = project->GetBatches()->AddNew("A");
    b = project->GetBatches()->AddNew("B");
    int n = 0;
    for (int pages : pagesPerDocument) {
      Qel::CArray<Qel::CUnicodeString> files;
      for (int p = 0; p < pages; ++p) files.Add(WriteImage(300, 200, n++));
      const int before = a->GetDocuments()->GetCount();
      a->AddImageFiles({files[0]}, nullptr, nullptr, nullptr, 0);
      Qel::CPtr<IDocument> document = a->GetDocuments()->GetAt(before);
      if (files.GetSize() > 1) {
        Qel::CArray<Qel::CUnicodeString> rest(files.begin() + 1, files.end());
        a->AddImageFiles(rest, nullptr, nullptr, document.Get(), 0);
      }
    }
    b->AddImageFiles({WriteImage(300, 200, 99)}, nullptr, nullptr, nullptr, 0);
    Show(width, height);
  }
  ~CPaneFixture() {
    Close();
    a = b = nullptr;
    project->CloseProject();
  }
  QString WriteImage(int w, int h, int seed) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor::fromHsv(seed * 37 % 360, 120, 220));
    const QString path = QStringLiteral("%1/img%2.png").arg(folder).arg(seed);
    image.save(path);
    return path;
  }
  void Show(int width, int height) {
    frame = new CTestBatchFrame(a.Get());
    frame->SetDeleteOnDestroy(true);
    frame->Wex::CWindow::Create(nullptr, Qel::CRect(0, 0, width, height), {}, Wex::WS_VISIBLE);
    view = new CThumbnailView(a.Get(), frame);
    // Idle work runs only where a test asks for it.
    view->SetInputWaitingProbe([] { return true; });
    view->Create(frame);
    view->MoveWindow(0, 0, width, height);
    frame->GetSafeHwnd()->show();
    QCoreApplication::processEvents();
  }
  void Close() {
    if (frame) frame->DestroyWindow();
    frame = nullptr;
    view = nullptr;
    QCoreApplication::processEvents();
  }
  Qel::CPtr<IDocument> Document(int i) const { return a->GetDocuments()->GetAt(i); }
  Qel::CPtr<IPage> Page(int d, int p) const { return Document(d)->GetPages()->GetAt(p); }
  CDocumentWrapper* Entry(int i) const { return view->GetDocuments().GetAt(i); }
  // The client point in the middle of a page's picture, or of a document's caption.
  QPoint PagePoint(int d, int p) const {
    const QRect square = view->GetMetrics().ImageArea(Entry(d)->GetCellRect(p));
    return view->ContentToClient(square).center();
  }
  QPoint CaptionPoint(int d) const {
    const QRect r = Entry(d)->GetHeaderPartRect(THH_Caption);
    return view->ContentToClient(QRect(r.left() + 2, r.top(), 4, r.height())).center();
  }
  void Click(const QPoint& point, Wex::UINT keys = 0) {
    const Wex::LPARAM at = Wex::MAKELPARAM(point.x(), point.y());
    view->SendMessage(Wex::WM_LBUTTONDOWN, Wex::MK_LBUTTON | keys, at);
    view->SendMessage(Wex::WM_LBUTTONUP, keys, at);
  }
  void Key(int key, bool ctrl = false, bool shift = false) {
    Wex::TKeyStateProvider previous = Wex::SetKeyStateProvider(
        [ctrl, shift](int vk) { return (vk == Wex::VK_CONTROL && ctrl) || (vk == Wex::VK_SHIFT && shift); });
    view->SendMessage(Wex::WM_KEYDOWN, Wex::WPARAM(key), 0);
    Wex::SetKeyStateProvider(previous);
  }
  // Loads every entry and every picture as idle time would.
  void LoadAll() {
    view->SetInputWaitingProbe([] { return false; });
    view->LoadThumbnailRange(0, view->GetDocuments().GetCount() - 1, true);
    view->OnIdleLoad();
    view->SetInputWaitingProbe([] { return true; });
  }
  // The pages of the batch as "document.page" names of their source images, document by document.
  QStringList Order() const {
    QStringList order;
    for (int d = 0; d < a->GetDocuments()->GetCount(); ++d) {
      QStringList pages;
      for (int p = 0; p < Document(d)->GetPages()->GetCount(); ++p) pages << QString::number(Page(d, p)->GetId());
      order << pages.join(',');
    }
    return order;
  }

  QvTest::CScriptedMessages messages;
  CShellSettings settings;
  QString folder;
  Qel::CPtr<IProject> project;
  Qel::CPtr<IBatch> a, b;
  CTestBatchFrame* frame = nullptr;
  CThumbnailView* view = nullptr;
};

// The data a drag of these objects carries, read back as the drop target receives it.
std::unique_ptr<QMimeData> DragData(const std::vector<Qel::CPtr<IPersistentObject>>& objects) {
  CPersistentObjectDataSource drag;
  for (const auto& object : objects) drag.AddObject(object->GetReference().Get());
  QByteArray data;
  EXPECT_TRUE(drag.OnRenderData(drag.GetClipboardFormat(), data));
  auto mime = std::make_unique<QMimeData>();
  mime->setData(Wex::GetClipboardFormatMimeType(drag.GetClipboardFormat()), data);
  return mime;
}

// The real drop sequence of the view's drop target: enter, over, drop at one client point.
void Drop(CThumbnailView* view, QMimeData* mime, const QPoint& point, Wex::DWORD keys = 0) {
  Wex::COleDataObject object(mime);
  CThumbnailDropTarget* target = view->GetDropTarget();
  const Qel::CPoint at(point.x(), point.y());
  target->OnDragEnter(view, &object, keys, at);
  ASSERT_NE(target->OnDragOver(view, &object, keys, at), Wex::DROPEFFECT_NONE);
  target->OnDropEx(view, &object, Wex::DROPEFFECT_MOVE, at);
}

}  // namespace

TEST(ThumbnailCache, EvictsBeyondCapacityKeepsPicturesOfUnchangedPagesAndLocksOutForeignHolders) {
  CPaneFixture f({3, 1});
  // With capacity 0 a picture leaves as soon as it is made: the page shows the update picture again.
  const Qel::CPtr<IPage> held = f.Page(0, 0);
  IPage* first = held.Get();
  CThumbnailImagesStorage storage([] { return 64; });
  EXPECT_TRUE(storage.Load(first));
  EXPECT_EQ(storage.GetCount(), 0);
  bool placeholder = false;
  EXPECT_EQ(storage.GetBitmap(first, &placeholder, true), nullptr);
  ASSERT_NE(storage.GetBitmap(first, &placeholder, false), nullptr);
  EXPECT_TRUE(placeholder);
  // Placeholders fit an A4 page of height S: 64 × 210 / 297 = 45.
  storage.ScalePlaceholders();
  EXPECT_EQ(storage.GetBitmap(first, &placeholder, false)->size(), QSize(45, 45));

  // Pictures are made at S on the longer side, from the preview when it is large enough.
  storage.EnsureCapacity(10);
  ASSERT_TRUE(storage.Load(first));
  const QSize small = storage.GetBitmap(first, &placeholder, true)->size();
  EXPECT_EQ(small.width(), 64);
  EXPECT_NEAR(small.height(), 43, 1);
  EXPECT_FALSE(placeholder);
  const QSize large = CThumbnailImagesStorage::CreateThumbnailBitmap(first, 512, &placeholder).size();
  EXPECT_EQ(large.width(), 512);
  EXPECT_NEAR(large.height(), 341, 1);

  // The engine reports a move as changed pages with the same stamps: the pictures stay. A new stamp drops one.
  Qel::CPtr<IDocumentPages> pages = f.Document(0)->GetPages();
  pages->Advise(&storage, 0);
  storage.AddRef();
  IPage* second = f.Page(0, 1).Get();
  ASSERT_TRUE(storage.Load(second));
  pages->MovePage(second, 0);
  EXPECT_TRUE(storage.IsValid(first));
  EXPECT_TRUE(storage.IsValid(second));
  second->SetPageType(PT_Attachment);
  EXPECT_FALSE(storage.IsValid(second));
  EXPECT_TRUE(storage.IsValid(first));
  // Removed pages are forgotten.
  f.Document(0)->DeletePages({Qel::CPtr<IPage>(first)});
  EXPECT_FALSE(storage.IsValid(first));
  pages->Unadvise(&storage);

  // A page someone else holds turns unavailable and is drawn with the lock picture until it is free again.
  IPage* other = f.Page(1, 0).Get();
  ASSERT_TRUE(storage.Load(other));
  {
    CForeignWriter writer(other);
    EXPECT_TRUE(storage.Refresh(other));
    EXPECT_TRUE(storage.IsUnavailable(other));
    ASSERT_NE(storage.GetBitmap(other, &placeholder, true), nullptr);
    EXPECT_TRUE(placeholder);
  }
  EXPECT_TRUE(storage.Refresh(other));
  EXPECT_TRUE(storage.IsValid(other));
}

TEST(ThumbnailMarks, AssemblingErrorsBecomePageMarksRuleLineAndDocumentLine) {
  CPaneFixture f({5, 1, 2});
  Qel::CPtr<IDocumentTemplate> definition = f.project->GetDocumentDefinitions()->AddNew("Claim");
  Qel::CPtr<ITemplateNodes> nodes = definition->GetTemplateNodes();
  auto front = Qel::CPtr<ISectionTemplate>(dynamic_cast<ISectionTemplate*>(nodes->CreateNode(7, "Front").Get()));
  auto back = Qel::CPtr<ISectionTemplate>(dynamic_cast<ISectionTemplate*>(nodes->CreateNode(7, "Back").Get()));
  auto hidden = Qel::CPtr<ISectionTemplate>(dynamic_cast<ISectionTemplate*>(nodes->CreateNode(7, "Hidden").Get()));
  hidden->SetFlagB(true);
  Qel::CPtr<IFormModelItems> items = definition->GetFormModel()->GetRoot()->GetChildren();
  items->GetAt(1)->SetMaxCount(3);
  Qel::CPtr<IFormModelItem> annex = items->Add(1);
  annex->SetMinCount(2);
  annex->SetMaxCount(2);
  for (int d : {0, 2}) f.Document(d)->SetTemplate(definition.Get(), 0, 0);
  const QString errors0 =
      QStringLiteral(R"([{"kind":1,"page":3,"item":%1},{"kind":1,"page":3,"item":%1},)"
                     R"({"kind":1,"page":-1,"item":0},{"kind":2,"page":1},{"kind":2,"page":9},)"
                     R"({"kind":1,"page":0,"item":99999},{"kind":5,"text":"First"},{"kind":5,"text":"Last"}])")
          .arg(front->GetId());
  const QString errors2 = R"([{"kind":5,"text":"Key field unreadable"}])";
  const int64_t claimId = f.Document(0)->GetId(), otherId = f.Document(2)->GetId();
  f.Close();
  const QString path = f.project->GetPath().Q();
  f.a = f.b = nullptr;
  f.project->CloseProject();
  {
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "thumbnail-marks");
    db.setDatabaseName(path);
    ASSERT_TRUE(db.open());
    for (auto [errors, id] : {std::pair{errors0, claimId}, std::pair{QString(errors2), otherId}}) {
      QSqlQuery query(db);
      ASSERT_TRUE(query.prepare("UPDATE qv_documents SET assembly_errors = ? WHERE id = ?"));
      query.addBindValue(errors);
      query.addBindValue(qlonglong(id));
      ASSERT_TRUE(query.exec());
      ASSERT_EQ(query.numRowsAffected(), 1);
    }
  }
  QSqlDatabase::removeDatabase("thumbnail-marks");
  f.project->OpenProject(path);
  f.a = f.project->GetBatches()->GetAt(0);
  ASSERT_EQ(f.Document(0)->GetId(), claimId);
  ASSERT_EQ(f.Document(0)->GetAssemblingErrorCount(), 8);
  definition = f.project->GetDocumentDefinitions()->GetAt(0);
  f.Show(700, 500);
  f.LoadAll();

  CDocumentWrapper* claim = f.Entry(0);
  ASSERT_TRUE(claim->IsLoaded());
  EXPECT_EQ(claim->GetIconIndex(), 11);
  // Two errors about the same section before page 3 make one entry with count 2.
  ASSERT_EQ(claim->GetPage(3)->missing.size(), 1u);
  EXPECT_EQ(claim->GetPage(3)->missing[0].count, 2);
  EXPECT_EQ(claim->GetPage(3)->tips[0],
            Qel::CMessage("MSG_SH_THUMBNAIL_LEFT_TEMPLATES_MISSING", QString("2"), QString("Front")).Q());
  // A missing attachment after the last page marks page 4 with a right-hand entry.
  ASSERT_EQ(claim->GetPage(4)->missing.size(), 1u);
  EXPECT_FALSE(claim->GetPage(4)->missing[0].left);
  EXPECT_EQ(claim->GetPage(4)->tips[0], Qel::GetMessageText("MSG_SH_THUMBNAIL_RIGHT_ATTACHMENT_MISSING").Q());
  // A section that no longer exists; a rubbish page; a rubbish index beyond the pages is ignored.
  EXPECT_EQ(claim->GetPage(0)->tips[0], Qel::GetMessageText("MSG_SH_ASSEMBLING_RULE_IS_OBSOLATED").Q());
  EXPECT_TRUE(claim->GetPage(1)->rubbish);
  EXPECT_FALSE(claim->GetPage(2)->rubbish);
  // The rule line: flag-B sections left out, 1..1 bare, 1..3 as a range, an annex of exactly 2.
  EXPECT_TRUE(claim->Labels().present[0]);
  const bool sectionsSet = definition->GetFormModel()->GetRoot()->GetType() == 3;
  EXPECT_EQ(
      claim->Labels().text[0],
      Qel::GetMessageText(sectionsSet ? "MSG_SH_THUMBNAIL_CORRECT_SECTIONS_SET" : "MSG_SH_THUMBNAIL_CORRECT_PAGEORDER")
              .Q() +
          "<Front>, <Back> " + Qel::CMessage("MSG_SH_THUMBNAIL_PAGES", QString("1..3")).Q() + ", " +
          Qel::CMessage("MSG_SH_THUMBNAIL_ANNEX_PAGES", QString("2")).Q());
  // Only the last document-level error is shown.
  EXPECT_EQ(claim->Labels().text[1], "Last");
  // Both label lines make the header taller.
  EXPECT_EQ(claim->GetHeaderHeight(), claim->GetBandHeight() + 2 * f.view->GetMetrics().labelFontHeight + 7);
  // A document without a definition shows icon 8 and no lines.
  EXPECT_EQ(f.Entry(1)->GetIconIndex(), 8);
  EXPECT_FALSE(f.Entry(1)->Labels().present[0] || f.Entry(1)->Labels().present[1]);
  // Only a document-level error: no rule line, the text on line 2; the search skips it unless asked for all.
  EXPECT_FALSE(f.Entry(2)->Labels().present[0]);
  EXPECT_EQ(f.Entry(2)->Labels().text[1], "Key field unreadable");
  f.view->FindNextUnassembledDocument(false);
  EXPECT_EQ(f.view->GetFocusDocument(), f.Entry(0));
  f.view->FindNextUnassembledDocument(true);
  EXPECT_EQ(f.view->GetFocusDocument(), f.Entry(2));
  f.view->FindNextUnassembledDocument(true);
  EXPECT_EQ(f.view->GetFocusDocument(), f.Entry(0));
  EXPECT_TRUE(f.messages.Records().empty());

  // A mark under the mouse shows its tip; painting places the marks.
  QImage target(700, 500, QImage::Format_RGB32);
  QPainter painter(&target);
  f.view->PaintTo(painter, QRect(0, 0, 700, 500));
  EXPECT_EQ(claim->GetPage(1)->HitTestMark(claim->GetPage(1)->markRect.center()), 1);
}

// A page is captioned as the batch's list names it: its section, with its page template's place when the section has
// several. The section id a page keeps may name a field of the definition after the definition was replaced: that
// page matches no section and shows no caption, never the field's name.
TEST(ThumbnailView, APageIsCaptionedByItsSectionAsTheListNamesItNeverByAField) {
  CPaneFixture f({3});
  const Qel::CPtr<IDocumentTemplate> definition = f.project->GetDocumentDefinitions()->AddNew("Claim");
  const Qel::CPtr<ITemplateNodes> nodes = definition->GetTemplateNodes();
  while (nodes->GetCount() > 0) nodes->DeleteNodes({nodes->GetAt(0)});
  auto front =
      Qel::CPtr<ISectionTemplate>(dynamic_cast<ISectionTemplate*>(nodes->CreateNode(TNT_Section, "Front").Get()));
  ASSERT_TRUE(front);
  const Qel::CPtr<IPageTemplate> first = front->GetPageTemplates()->AddNew(f.WriteImage(300, 200, 50));
  const Qel::CPtr<IPageTemplate> second = front->GetPageTemplates()->AddNew(f.WriteImage(300, 200, 51));
  const int64_t field = front->GetFields()->CreateNode(TNT_Text, "Policy holder")->GetId();
  f.Document(0)->SetTemplate(definition.Get(), 0, 0);
  struct Match {
    int64_t section, pageTemplate;
  };
  const Match matches[] = {{front->GetId(), second->GetId()}, {field, 0}, {0, 0}};
  std::vector<qlonglong> pages;
  for (int p = 0; p < 3; ++p) pages.push_back(f.Page(0, p)->GetId());
  f.Close();
  const QString path = f.project->GetPath().Q();
  f.a = f.b = nullptr;
  f.project->CloseProject();
  {
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "thumbnail-sections");
    db.setDatabaseName(path);
    ASSERT_TRUE(db.open());
    for (int p = 0; p < 3; ++p) {
      QSqlQuery query(db);
      ASSERT_TRUE(query.prepare("UPDATE qv_pages SET section_id = ?, page_template_id = ? WHERE id = ?"));
      query.addBindValue(qlonglong(matches[p].section));
      query.addBindValue(qlonglong(matches[p].pageTemplate));
      query.addBindValue(pages[size_t(p)]);
      ASSERT_TRUE(query.exec());
      ASSERT_EQ(query.numRowsAffected(), 1);
    }
  }
  QSqlDatabase::removeDatabase("thumbnail-sections");
  f.project->OpenProject(path);
  f.a = f.project->GetBatches()->GetAt(0);
  f.Show(700, 500);
  f.LoadAll();
  CDocumentWrapper* claim = f.Entry(0);
  ASSERT_TRUE(claim->IsLoaded());
  ASSERT_EQ(claim->GetPageCount(), 3);
  EXPECT_EQ(claim->GetPage(0)->caption1,
            Qel::CMessage("MSG_SH_PAGE_TITLE_PATTERN", QString("Front"), QString("2")).Q());
  EXPECT_EQ(claim->GetPage(0)->caption1, GetPageTitle(f.Page(0, 0).Get()).Q()) << "as the list names it";
  EXPECT_EQ(claim->GetPage(1)->caption1, QString()) << "the id names a field";
  EXPECT_EQ(GetPageTitle(f.Page(0, 1).Get()).Q(), Qel::GetMessageText("MSG_SH_UNDEFINED_PAGE").Q());
  EXPECT_EQ(claim->GetPage(2)->caption1, QString());
  EXPECT_TRUE(f.messages.Records().empty());
}

TEST(ThumbnailView, LaysOutWithTheBarsItNeedsAndZoomsInSteps) {
  CPaneFixture f({4, 4, 4}, 900, 2000);
  f.LoadAll();
  // Everything fits: no scroll range.
  EXPECT_EQ(f.view->GetScrollSize().cy, 2000);
  f.view->MoveWindow(0, 0, 900, 300);
  QCoreApplication::processEvents();
  const CDocumentWrapper* last = f.Entry(2);
  EXPECT_EQ(f.view->GetScrollSize().cy, last->GetTop() + last->GetTotalHeight() + 30);
  EXPECT_EQ(f.view->GetMetrics().contentWidth, 900 - Wex::GetSystemMetrics(Wex::SM_CXVSCROLL));
  // A view scrolled to the bottom stays at the bottom across a size change.
  f.view->SetScrollOffset(Qel::CPoint(0, 100000));
  f.view->MoveWindow(0, 0, 800, 300);
  QCoreApplication::processEvents();
  EXPECT_EQ(f.view->GetScrollPosition().y, f.view->GetScrollSize().cy - f.view->GetClientRect().Height());

  const struct {
    bool larger;
    int from, to;
  } steps[] = {{true, 128, 153}, {false, 153, 127}, {true, 1024, 1024}, {false, 64, 64}, {false, 70, 64}};
  for (const auto& s : steps) {
    f.view->SetThumbnailSize(s.from);
    f.view->ZoomStep(s.larger);
    EXPECT_EQ(f.view->GetThumbnailSize(), s.to) << s.from;
  }
  EXPECT_EQ(f.settings.m_thumbnailSize, 64);
  EXPECT_THROW(f.view->SetThumbnailSize(63), Qel::CInternalError);
  // Ctrl with the wheel zooms inside the window only.
  f.view->SetThumbnailSize(128);
  const auto wheel = [&](QPoint client) {
    const QPoint screen = f.view->GetSafeHwnd()->mapToGlobal(client);
    f.view->SendMessage(Wex::WM_MOUSEWHEEL, Wex::MAKELPARAM(Wex::MK_CONTROL, 120),
                        Wex::MAKELPARAM(screen.x(), screen.y()));
  };
  wheel(QPoint(-50, 10));
  EXPECT_EQ(f.view->GetThumbnailSize(), 128);
  wheel(QPoint(50, 10));
  EXPECT_EQ(f.view->GetThumbnailSize(), 153);
}

// A document's caption ("Unprocessed document") stays clear of its number and inside the pane: where it does not fit
// it is shortened and the pointer resting on it shows the whole text. Measured with the caption font on the painted
// view, in a pane of its narrowest width and in a wide one, at the program's font and at one twice as large.
TEST(ThumbnailView, ADocumentCaptionFitsBesideItsNumberOrTipsItsWholeText) {
  const QFont original = QApplication::font();
  struct CCase {
    int scale;
    int width;
    bool cut;
  };
  // 128-pixel thumbnails: the narrowest pane is one cell and its margin wide, 155 pixels.
  for (const CCase& c : {CCase{1, 700, false}, CCase{1, 155, true}, CCase{2, 155, true}, CCase{2, 700, false}}) {
    SCOPED_TRACE(QString("font x%1, pane %2").arg(c.scale).arg(c.width).toStdString());
    QFont font = original;
    font.setPointSizeF(original.pointSizeF() * c.scale);
    QApplication::setFont(font);
    {
      CPaneFixture f({1, 1}, c.width, 400);
      f.LoadAll();
      f.view->GetSafeHwnd()->grab();
      const QFontMetrics metrics(font);
      for (int d = 0; d < 2; ++d) {
        const CDocumentWrapper* entry = f.Entry(d);
        const QRect caption = entry->GetHeaderPartRect(THH_Caption);
        const QRect number = entry->GetHeaderPartRect(THH_Number);
        EXPECT_EQ(entry->GetCaption(), Qel::GetMessageText("MSG_SH_UNPROCESSED_DOC").Q());
        EXPECT_LT(caption.right(), number.left()) << "the caption runs under the number";
        EXPECT_LE(number.right(), f.view->GetMetrics().contentWidth);
        const bool fits = metrics.horizontalAdvance(entry->GetCaption()) <= caption.width();
        EXPECT_EQ(!fits, c.cut);
        EXPECT_EQ(entry->IsCaptionCut(), !fits);
        // The pointer resting on the caption: the whole text in a tip where it was cut, no tip where it was not.
        QToolTip::hideText();
        QTest::mouseMove(f.view->GetSafeHwnd(), f.PagePoint(d, 0));
        QToolTip::hideText();
        QTest::mouseMove(f.view->GetSafeHwnd(), f.CaptionPoint(d));
        EXPECT_EQ((QToolTip::isVisible() ? QToolTip::text() : QString()).toStdString(),
                  (fits ? QString() : entry->GetCaption()).toStdString());
      }
    }
    QToolTip::hideText();
  }
  QApplication::setFont(original);
}

TEST(ThumbnailView, LoadsAtIdleVisibleCellsFirstAndStopsWhileInputWaits) {
  CPaneFixture f({12, 12, 12, 12}, 700, 400);
  CThumbnailImagesStorage& cache = f.view->GetImages();
  // Showing the batch loads the entries down to the window's bottom at once, and no picture.
  EXPECT_GE(f.view->GetValidCount(), 1);
  EXPECT_LT(f.view->GetValidCount(), 4);
  EXPECT_EQ(cache.GetCount(), 0);
  // While input waits nothing is made, and one wake-up is posted however often the loader is asked.
  f.view->SetInputWaitingProbe([] { return true; });
  const int before = f.view->GetWakeUpsPosted();
  f.view->LoadImagesInRect(f.view->GetVisibleContentRect());
  f.view->LoadImagesInRect(f.view->GetVisibleContentRect());
  f.view->LoadThumbnailRange(0, 3, false);
  EXPECT_EQ(cache.GetCount(), 0);
  EXPECT_TRUE(f.view->IsWakeUpPosted());
  EXPECT_LE(f.view->GetWakeUpsPosted(), before + 1);
  // Given room for a few pictures, the loader makes the visible ones first.
  int budget = 3;
  f.view->SetInputWaitingProbe([&budget] { return budget-- <= 0; });
  f.view->OnIdleLoad();
  const QRect visible = f.view->GetVisibleContentRect();
  int made = 0;
  for (int p = 0; p < f.Entry(0)->GetPageCount(); ++p) {
    if (!cache.IsValid(f.Entry(0)->GetPage(p)->GetPage())) continue;
    ++made;
    EXPECT_TRUE(f.Entry(0)->GetCellRect(p).intersects(visible)) << p;
  }
  EXPECT_GT(made, 0);
  // The posted wake-up brings the loader back until everything is loaded; the cache stays within three screens.
  f.view->SetInputWaitingProbe({});
  EXPECT_TRUE(QTest::qWaitFor([&] { return f.view->GetValidCount() == 4; }, 10000));
  EXPECT_TRUE(QTest::qWaitFor([&] { return cache.IsValid(f.Entry(0)->GetPage(0)->GetPage()); }, 10000));
  EXPECT_LE(cache.GetCount(), cache.GetCapacity());
}

// A fax page (204 by 196 dots per inch) two inches square on paper is a square picture, not one 4% too low.
TEST(ThumbnailView, AFaxPagesPictureKeepsItsProportionsOnPaper) {
  CPaneFixture f({1});
  QImage fax(408, 392, QImage::Format_RGB32);
  fax.fill(Qt::white);
  fax.setDotsPerMeterX(qRound(204 / 0.0254));
  fax.setDotsPerMeterY(qRound(196 / 0.0254));
  const QString path = f.folder + "/fax.png";
  ASSERT_TRUE(fax.save(path));
  const int before = f.a->GetDocuments()->GetCount();
  f.a->AddImageFiles({path}, nullptr, nullptr, nullptr, 0);
  ASSERT_EQ(f.a->GetDocuments()->GetCount(), before + 1);
  const Qel::CPtr<IPage> page = f.Page(before, 0);
  const QImage stored = page->GetImageHolder(IHK_Primary);
  ASSERT_NE(stored.dotsPerMeterX(), stored.dotsPerMeterY()) << "the page keeps both resolutions";
  bool failed = false;
  const QImage picture = CThumbnailImagesStorage::CreateThumbnailBitmap(page.Get(), 256, &failed);
  ASSERT_FALSE(failed);
  EXPECT_EQ(picture.width(), 256);
  EXPECT_NEAR(picture.height(), 256, 1);
}

// The cache holds what three screens need at the side shown now: after a zoom-out, whose small pictures needed
// room for many more, and back, a scroll through the whole batch keeps no more bytes than before the zoom-out.
TEST(ThumbnailView, TheCacheStaysBoundedInBytesAfterAZoomOutAndBack) {
  CPaneFixture f({20, 20, 20}, 900, 700);
  CThumbnailImagesStorage& cache = f.view->GetImages();
  // Loads what the window shows, then every other page as scrolling through the batch would.
  auto scrollThrough = [&] {
    f.LoadAll();
    for (int d = 0; d < f.view->GetDocuments().GetCount(); ++d)
      for (int p = 0; p < f.Entry(d)->GetPageCount(); ++p) {
        IPage* page = f.Entry(d)->GetPage(p)->GetPage();
        if (!cache.IsValid(page)) cache.Load(page);
      }
  };
  f.view->SetThumbnailSize(256);
  scrollThrough();
  const int capacity = cache.GetCapacity();
  const qint64 byteCapacity = cache.GetByteCapacity();
  const qint64 bytes = cache.GetBytes();
  ASSERT_LT(capacity, 60) << "the batch is larger than three screens";
  EXPECT_LE(bytes, byteCapacity);

  f.view->SetThumbnailSize(CThumbnailView::kMinSize);
  scrollThrough();
  EXPECT_GT(cache.GetCapacity(), capacity) << "small pictures: many more on three screens";
  EXPECT_LE(cache.GetBytes(), cache.GetByteCapacity());

  f.view->SetThumbnailSize(256);
  scrollThrough();
  EXPECT_EQ(cache.GetCapacity(), capacity);
  EXPECT_EQ(cache.GetByteCapacity(), byteCapacity);
  EXPECT_LE(cache.GetCount(), capacity);
  EXPECT_LE(cache.GetBytes(), byteCapacity);
  EXPECT_LE(cache.GetBytes(), bytes + bytes / 10);
}

TEST(ThumbnailView, SelectsWithClicksKeysAndTheBandAndRepaintsOnlyWhatChanged) {
  CPaneFixture f({3, 5, 2, 4, 1}, 1400, 3000);
  f.LoadAll();
  CThumbnailView* v = f.view;
  // A plain click on one of several selected documents keeps the selection on press, reduces it on release.
  f.Click(f.CaptionPoint(0));
  f.Click(f.CaptionPoint(2), Wex::MK_SHIFT);
  EXPECT_EQ(v->GetSelectedObjects().GetSize(), 3);
  const Qel::CPoint c1 = Qel::CPoint(f.CaptionPoint(1).x(), f.CaptionPoint(1).y());
  v->SendMessage(Wex::WM_LBUTTONDOWN, Wex::MK_LBUTTON, Wex::MAKELPARAM(c1.x, c1.y));
  EXPECT_EQ(v->GetSelectedObjects().GetSize(), 3);
  v->SendMessage(Wex::WM_LBUTTONUP, 0, Wex::MAKELPARAM(c1.x, c1.y));
  ASSERT_EQ(v->GetSelectedObjects().GetSize(), 1);
  EXPECT_EQ(v->GetSelectedObjects()[0].Get(), static_cast<Qel::IObject*>(f.Document(1).Get()));
  // With documents selected, Ctrl-clicking a page moves the focus there but selects nothing.
  f.Click(f.PagePoint(3, 0), Wex::MK_CONTROL);
  EXPECT_EQ(v->GetFocusPage(), f.Entry(3)->GetPage(0));
  EXPECT_FALSE(v->IsPageMode());
  // Shift range of pages across documents: page 1 of document 1 to page 0 of document 3.
  f.Click(f.PagePoint(1, 1));
  f.Click(f.PagePoint(3, 0), Wex::MK_SHIFT);
  EXPECT_TRUE(v->IsPageMode());
  EXPECT_EQ(v->GetSelectedObjects().GetSize(), 4 + 2 + 1);
  // Ctrl-click on a selected page deselects it on release; the last one leaves page mode.
  f.Click(f.PagePoint(1, 2));
  EXPECT_EQ(v->GetSelectedObjects().GetSize(), 1);
  f.Click(f.PagePoint(1, 2), Wex::MK_CONTROL);
  EXPECT_FALSE(v->HasSelection());
  EXPECT_FALSE(v->IsPageMode());

  // Keys: with 5 pages in a row of 4 (or more), Home and End stay in the row; Right past the last page goes to
  // the next document; moving to a neighbour repaints exactly the two cells.
  const int columns = f.Entry(1)->GetColumns();
  f.Click(f.PagePoint(1, 1));
  v->TakeInvalidated();
  f.Key(Wex::VK_RIGHT);
  EXPECT_EQ(v->GetFocusPage(), f.Entry(1)->GetPage(2));
  const QRegion repainted = v->TakeInvalidated();
  EXPECT_EQ(repainted, QRegion(v->ContentToClient(f.Entry(1)->GetCellRect(1))) +
                           QRegion(v->ContentToClient(f.Entry(1)->GetCellRect(2))));
  f.Key(Wex::VK_END);
  EXPECT_EQ(v->GetFocusPage(), f.Entry(1)->GetPage(std::min(columns, 5) - 1));
  f.Key(Wex::VK_HOME);
  EXPECT_EQ(v->GetFocusPage(), f.Entry(1)->GetPage(0));
  f.Key(Wex::VK_NEXT);
  f.Key(Wex::VK_RIGHT);
  EXPECT_EQ(v->GetFocusPage(), nullptr);
  EXPECT_EQ(v->GetFocusDocument(), f.Entry(2));
  f.Key(Wex::VK_DOWN);
  EXPECT_EQ(v->GetFocusDocument(), f.Entry(3));
  f.Key(Wex::VK_DOWN, false, true);
  EXPECT_EQ(v->GetSelectedObjects().GetSize(), 2);
  // Up and Down leave a document's last or first row for the next document that has a page at the column.
  f.Click(f.PagePoint(1, 1));
  f.Key(Wex::VK_DOWN);
  EXPECT_EQ(v->GetFocusPage(), f.Entry(2)->GetPage(1));
  f.Key(Wex::VK_UP);
  EXPECT_EQ(v->GetFocusPage(), f.Entry(1)->GetPage(1));

  // The band: pressed on empty space, it selects pages it covers, never documents with them; Escape ends it
  // with one selection report.
  const CDocumentWrapper* d1 = f.Entry(1);
  const QPoint start =
      v->ContentToClient(QRect(d1->GetWidth() - 5, d1->GetTop() + d1->GetHeaderHeight() + 8, 1, 1)).topLeft();
  v->SendMessage(Wex::WM_LBUTTONDOWN, Wex::MK_LBUTTON, Wex::MAKELPARAM(start.x(), start.y()));
  f.frame->selectionReports = 0;
  ASSERT_TRUE(v->HasRubberBand());
  EXPECT_FALSE(v->HasSelection());
  const QPoint end = f.PagePoint(2, 0) + QPoint(0, 0);
  v->SendMessage(Wex::WM_MOUSEMOVE, Wex::MK_LBUTTON, Wex::MAKELPARAM(20, end.y()));
  EXPECT_TRUE(v->IsPageMode());
  for (const auto& object : v->GetSelectedObjects()) EXPECT_NE(dynamic_cast<IPage*>(object.Get()), nullptr);
  EXPECT_EQ(f.frame->selectionReports, 0);
  Wex::MSG escape{v->GetSafeHwnd(), Wex::WM_KEYDOWN, Wex::VK_ESCAPE, 0};
  static_cast<Wex::CWindow*>(v)->PreTranslateMessage(&escape);
  EXPECT_FALSE(v->HasRubberBand());
  EXPECT_EQ(f.frame->selectionReports, 1);
}

TEST(ThumbnailView, CommandsDeleteOpenAndAnswerTheSelection) {
  CPaneFixture f({1, 1, 1, 2}, 700, 1200);
  f.LoadAll();
  CThumbnailView* v = f.view;
  // Nothing selected: no objects for the frame, the batch's menu.
  CObjectGroups groups;
  v->SendMessage(Wex::RegisterWindowMessage(WM_ORVYN_PELLOMAR8_GETOBJECTS), 0, Wex::LPARAM(&groups));
  EXPECT_TRUE(groups.empty());
  EXPECT_EQ(v->GetContextMenuKey().Q(), "IDR_PM_BATCH_LOCAL");
  EXPECT_FALSE(v->CanDelete());
  // Open: one page opens its document there; two pages of one document open nothing.
  f.Click(f.PagePoint(3, 1));
  EXPECT_EQ(v->GetContextMenuKey().Q(), "IDR_PM_THUMBNAIL_PAGE");
  EXPECT_TRUE(v->CanOpen());
  f.Key(Wex::VK_RETURN);
  EXPECT_EQ(f.frame->opened, QStringList({"3:1"}));
  f.Click(f.PagePoint(3, 0), Wex::MK_CONTROL);
  EXPECT_FALSE(v->CanOpen());
  f.Key(Wex::VK_RETURN);
  EXPECT_EQ(f.frame->opened.size(), 1);
  v->SendMessage(Wex::RegisterWindowMessage(WM_ORVYN_PELLOMAR8_GETOBJECTS), 0, Wex::LPARAM(&groups));
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0]->GetSize(), 2);

  // Delete with the first two of three selected documents held elsewhere: only the third goes, one message.
  f.Click(f.CaptionPoint(0));
  f.Click(f.CaptionPoint(2), Wex::MK_SHIFT);
  EXPECT_EQ(v->GetContextMenuKey().Q(), "IDR_PM_DOCUMENT_LOCAL");
  {
    Qel::CSetup<bool> canDelete("Shell\\Options", "CanDeleteData", true);
    canDelete.Set(false);
    EXPECT_FALSE(v->CanDelete());
    canDelete.Set(true);
  }
  ASSERT_TRUE(v->CanDelete());
  const Qel::CPtr<IDocument> third = f.Document(2);
  {
    CForeignWriter w0(f.Document(0).Get()), w1(f.Document(1).Get());
    f.messages.Handler().PushAnswer(Qel::IDYES);
    v->DeleteSelection();
  }
  EXPECT_TRUE(third->IsDeleted());
  EXPECT_EQ(f.a->GetDocuments()->GetCount(), 3);
  ASSERT_EQ(f.messages.Records().size(), 2u);
  EXPECT_EQ(f.messages.Records()[1].text, Qel::GetMessageText("MSG_SH_CANT_DELETE_LOCKED_DOCUMENT"));
  // The view followed the engine: three entries, none selected or focused on the deleted one.
  EXPECT_EQ(v->GetDocuments().GetCount(), 3);
  // No keeps everything.
  f.Click(f.CaptionPoint(0));
  f.messages.Handler().PushAnswer(Qel::IDNO);
  v->DeleteSelection();
  EXPECT_EQ(f.a->GetDocuments()->GetCount(), 3);
}

TEST(ThumbnailView, DropsMoveDocumentsMakeDocumentsOfPagesAndMovePagesInsideADocument) {
  CPaneFixture f({1, 1, 1, 1, 1, 1, 1, 5}, 900, 4000);
  f.LoadAll();
  CThumbnailView* v = f.view;
  std::vector<int64_t> ids;
  for (int d = 0; d < 8; ++d) ids.push_back(f.Document(d)->GetId());
  const auto order = [&] {
    std::vector<int> positions;
    for (int d = 0; d < f.a->GetDocuments()->GetCount(); ++d)
      positions.push_back(int(std::find(ids.begin(), ids.end(), f.Document(d)->GetId()) - ids.begin()));
    return positions;
  };
  // The header of document 5, upper half: the mark after document 4. Document 2 lands at index 4.
  auto mime = DragData({Qel::CPtr<IPersistentObject>(f.Document(2).Get())});
  Drop(v, mime.get(), f.CaptionPoint(5));
  EXPECT_EQ(order(), std::vector<int>({0, 1, 3, 4, 2, 5, 6, 7}));
  EXPECT_EQ(v->GetDropPosition().kind, CThumbnailDropPosition::None);
  // The mark before the first document.
  mime = DragData({Qel::CPtr<IPersistentObject>(f.Document(6).Get())});
  Drop(v, mime.get(), f.CaptionPoint(0));
  EXPECT_EQ(order(), std::vector<int>({6, 0, 1, 3, 4, 2, 5, 7}));

  // Pages dropped between documents make one new document there, focused and selected.
  const Qel::CPtr<IPage> p1 = f.Page(7, 1), p3 = f.Page(7, 3);
  mime = DragData({Qel::CPtr<IPersistentObject>(p1.Get()), Qel::CPtr<IPersistentObject>(p3.Get())});
  Drop(v, mime.get(), f.CaptionPoint(2));
  ASSERT_EQ(f.a->GetDocuments()->GetCount(), 9);
  const Qel::CPtr<IDocument> made = f.Document(2);
  ASSERT_EQ(made->GetPages()->GetCount(), 2);
  EXPECT_EQ(made->GetPages()->GetAt(0).Get(), p1.Get());
  EXPECT_EQ(made->GetPages()->GetAt(1).Get(), p3.Get());
  ASSERT_NE(v->GetFocusDocument(), nullptr);
  EXPECT_EQ(v->GetFocusDocument()->GetDocument(), made.Get());
  ASSERT_EQ(v->GetSelectedObjects().GetSize(), 1);
  EXPECT_EQ(v->GetSelectedObjects()[0].Get(), static_cast<Qel::IObject*>(made.Get()));

  // Inside one document: page 1 of 3 dropped after the last page goes to the end.
  const Qel::CPtr<IDocument> five = f.Document(8);
  ASSERT_EQ(five->GetPages()->GetCount(), 3);
  const Qel::CPtr<IPage> moved = five->GetPages()->GetAt(0);
  CDocumentWrapper* entry = v->GetDocuments().GetAt(8);
  ASSERT_TRUE(entry->IsLoaded());
  const QRect lastCell = entry->GetCellRect(2);
  mime = DragData({Qel::CPtr<IPersistentObject>(moved.Get())});
  Drop(v, mime.get(), v->ContentToClient(QRect(lastCell.right() - 3, lastCell.center().y(), 1, 1)).topLeft());
  EXPECT_EQ(five->GetPages()->GetAt(2).Get(), moved.Get());
  // A drag right of the client area shows no mark.
  v->UpdateDropPosition(QPoint(v->GetClientRect().Width() + 5, 10));
  EXPECT_EQ(v->GetDropPosition().kind, CThumbnailDropPosition::None);
}

TEST(ThumbnailView, DroppedImageFilesBecomePagesOrDocumentsInTheForegroundInATaskExplorer) {
  CPaneFixture f({2});
  f.LoadAll();
  f.frame->taskExplorer = true;
  CThumbnailView* v = f.view;
  QMimeData files;
  files.setUrls({QUrl::fromLocalFile(f.WriteImage(100, 150, 50))});
  // Into the document's grid: the file becomes its last page, focused and selected.
  const QRect cell = f.Entry(0)->GetCellRect(1);
  Drop(v, &files, v->ContentToClient(QRect(cell.right() - 3, cell.center().y(), 1, 1)).topLeft());
  ASSERT_EQ(f.Document(0)->GetPages()->GetCount(), 3);
  ASSERT_NE(v->GetFocusPage(), nullptr);
  EXPECT_EQ(v->GetFocusPage()->GetPage(), f.Page(0, 2).Get());
  // Below the documents: a new document at the end, focused and selected.
  const CDocumentWrapper* last = f.Entry(0);
  Drop(v, &files, v->ContentToClient(QRect(20, last->GetTop() + last->GetTotalHeight() + 10, 1, 1)).topLeft());
  ASSERT_EQ(f.a->GetDocuments()->GetCount(), 2);
  EXPECT_EQ(v->GetFocusDocument()->GetDocument(), f.Document(1).Get());
  EXPECT_EQ(v->GetFocusPage(), nullptr);
}

TEST(ThumbnailView, FollowsEngineChangesKeepingFocusAndSelectedPages) {
  CPaneFixture f({4, 2, 1}, 700, 1200);
  f.LoadAll();
  CThumbnailView* v = f.view;
  // Pages 1 and 2 of document 0 selected, page 2 focused; a change of the document keeps exactly those.
  f.Click(f.PagePoint(0, 1));
  f.Click(f.PagePoint(0, 2), Wex::MK_CONTROL);
  const Qel::CPtr<IPage> page1 = f.Page(0, 1), page2 = f.Page(0, 2);
  f.Document(0)->GetPages()->MovePage(f.Page(0, 3).Get(), 0);
  ASSERT_NE(v->GetFocusPage(), nullptr);
  EXPECT_EQ(v->GetFocusPage()->GetPage(), page2.Get());
  const auto selected = v->GetSelectedObjects();
  ASSERT_EQ(selected.GetSize(), 2);
  EXPECT_EQ(selected[0].Get(), static_cast<Qel::IObject*>(page1.Get()));
  EXPECT_EQ(selected[1].Get(), static_cast<Qel::IObject*>(page2.Get()));
  // The focused page removed: the focus is cleared and then given to the first document.
  f.Document(0)->DeletePages({page2});
  EXPECT_EQ(v->GetFocusPage(), nullptr);
  EXPECT_EQ(v->GetFocusDocument(), f.Entry(0));
  // A document added in the middle takes its place; the focus elsewhere stays.
  f.Click(f.CaptionPoint(2));
  const Qel::CPtr<IDocument> focused = f.Document(2);
  Qel::CPtr<IDocument> added = f.a->GetDocuments()->AddNew("new");
  f.a->GetDocuments()->MoveTo(added.Get(), 1);
  EXPECT_EQ(v->GetDocuments().GetCount(), 4);
  EXPECT_EQ(v->GetDocuments().GetAt(1)->GetDocument(), added.Get());
  EXPECT_EQ(v->GetFocusDocument()->GetDocument(), focused.Get());
  // Removing the focused document clears the focus; the next key gives it to the first document.
  f.a->GetDocuments()->DeleteDocuments({focused});
  EXPECT_EQ(v->GetDocuments().GetCount(), 3);
  EXPECT_NE(v->GetFocusDocument() ? v->GetFocusDocument()->GetDocument() : nullptr, focused.Get());
  // The frame asking to show a page selects and focuses it in page mode.
  f.frame->SendShowObject(f.Page(0, 0).Get());
  EXPECT_TRUE(v->IsPageMode());
  EXPECT_EQ(v->GetFocusPage()->GetPage(), f.Page(0, 0).Get());
  // A definition change reloads only the documents that use it.
  Qel::CPtr<IDocumentTemplate> definition = f.project->GetDocumentDefinitions()->AddNew("Form");
  f.Document(2)->SetTemplate(definition.Get(), 0, 0);
  f.LoadAll();
  CPageWrapper* kept = v->GetDocuments().GetAt(0)->GetPage(0);
  CPageWrapper* before = v->GetDocuments().GetAt(2)->GetPage(0);
  definition->SetName("Form 2");
  EXPECT_EQ(v->GetDocuments().GetAt(0)->GetPage(0), kept);
  ASSERT_TRUE(v->GetDocuments().GetAt(2)->IsLoaded());
  EXPECT_NE(v->GetDocuments().GetAt(2)->GetPage(0), before);
  EXPECT_EQ(v->GetDocuments().GetAt(2)->GetCaption(), "Form 2");
}

TEST(ThumbnailView, APageAddedAfterADeletionShowsItsOwnPictureNeverTheDeletedPages) {
  CPaneFixture f({1, 1}, 700, 500);
  f.LoadAll();
  const auto hueAt = [&](int d) {
    QImage target(700, 500, QImage::Format_RGB32);
    {
      QPainter painter(&target);
      f.view->PaintTo(painter, target.rect());
    }
    return QColor(target.pixel(f.PagePoint(d, 0))).hsvHue();
  };
  // The pictures of both pages are made and kept (hues 0 and 37).
  ASSERT_NEAR(hueAt(1), 37, 8);
  const int64_t gone = f.Page(1, 0)->GetId();
  // A drag of the document taken before it was deleted.
  const auto stale = DragData({Qel::CPtr<IPersistentObject>(f.Document(1).Get())});
  f.a->GetDocuments()->DeleteDocuments({f.Document(1)});
  // The next page of the project is a cyan one (hue 185).
  f.a->AddImageFiles({f.WriteImage(300, 200, 5)}, nullptr, nullptr, nullptr, 0);
  ASSERT_EQ(f.a->GetDocuments()->GetCount(), 2);
  EXPECT_NE(f.Page(1, 0)->GetId(), gone);
  f.LoadAll();
  EXPECT_NEAR(hueAt(1), 185, 8);

  // Dropped before the first document, the stale drag moves nothing: it names no document of the project now.
  const QStringList order = f.Order();
  Wex::COleDataObject object(stale.get());
  CThumbnailDropTarget* target = f.view->GetDropTarget();
  const QPoint point = f.CaptionPoint(0);
  const Qel::CPoint at(point.x(), point.y());
  target->OnDragEnter(f.view, &object, 0, at);
  if (target->OnDragOver(f.view, &object, 0, at) != Wex::DROPEFFECT_NONE)
    target->OnDropEx(f.view, &object, Wex::DROPEFFECT_MOVE, at);
  else
    target->OnDragLeave(f.view);
  EXPECT_EQ(f.Order(), order);
}

TEST(ThumbnailView, MovesPagesInsideADocumentToTheEndOrTheStartInTheirOrder) {
  CPaneFixture f({5}, 1000, 600);
  f.LoadAll();
  CThumbnailView* v = f.view;
  Qel::CPtr<IPage> pages[5];
  for (int p = 0; p < 5; ++p) pages[p] = f.Page(0, p);
  const auto order = [&] {
    QString text;
    for (int p = 0; p < 5; ++p)
      for (int q = 0; q < 5; ++q)
        if (f.Page(0, p).Get() == pages[q].Get()) text += QString::number(q);
    return text;
  };
  // Page 1 dropped after page 4, the last: it goes to the end.
  QRect cell = f.Entry(0)->GetCellRect(4);
  auto mime = DragData({Qel::CPtr<IPersistentObject>(pages[1].Get())});
  Drop(v, mime.get(), v->ContentToClient(QRect(cell.right() - 3, cell.center().y(), 1, 1)).topLeft());
  EXPECT_EQ(order(), "02341");
  // Pages 3 and 4 dropped left of the first row: before the first page, in the order given.
  cell = f.Entry(0)->GetCellRect(0);
  mime = DragData({Qel::CPtr<IPersistentObject>(pages[3].Get()), Qel::CPtr<IPersistentObject>(pages[4].Get())});
  Drop(v, mime.get(), v->ContentToClient(QRect(5, cell.center().y(), 1, 1)).topLeft());
  EXPECT_EQ(order(), "34021");
}

TEST(ThumbnailDrawing, PagesWithoutPicturesShowTheUpdatePictureInAnA4FrameAndSelectionVeilsDarkenLightColours) {
  // A light frame colour is darkened until one channel is 150 or less; a dark one stays.
  EXPECT_EQ(ThumbnailVeilColor(QColor(200, 200, 200)), QColor(128, 128, 128));
  EXPECT_EQ(ThumbnailVeilColor(QColor(0, 120, 215)), QColor(0, 120, 215));
  CPaneFixture f({1}, 600, 400);
  f.view->LoadThumbnailRange(0, 0, true);
  QImage target(600, 400, QImage::Format_RGB32);
  {
    QPainter painter(&target);
    f.view->PaintTo(painter, target.rect());
  }
  // The picture is not made: an A4-shaped box (91 × 128 at S = 128) framed in grey, white inside.
  const QRect cell = f.view->ContentToClient(f.Entry(0)->GetCellRect(0));
  const QRect image(cell.left() + 5 + (128 - 91) / 2, cell.top() + 5, 91, 128);
  EXPECT_EQ(QColor(target.pixel(image.left() - 1, image.center().y())), QColor(154, 154, 154));
  EXPECT_EQ(QColor(target.pixel(image.left() + 2, image.top() + 2)), QColor(Qt::white));
  // Once made, the page's own picture fills a box of its shape: 128 wide for a landscape page.
  f.LoadAll();
  {
    QPainter painter(&target);
    f.view->PaintTo(painter, target.rect());
  }
  const QRect landscape(cell.left() + 5, cell.top() + 5 + (128 - 85) / 2, 128, 85);
  EXPECT_EQ(QColor(target.pixel(landscape.left() - 1, landscape.center().y())), QColor(154, 154, 154));
}

TEST(ThumbnailView, SelectsAllOfTheCurrentKindDeletesPagesAndLeavesPagesWhereTheyAreWhenTheFrameRefuses) {
  CPaneFixture f({2, 3}, 900, 900);
  f.LoadAll();
  CThumbnailView* v = f.view;
  // Without a selection, select all selects documents; with a page selected, every page.
  EXPECT_TRUE(v->CanSelectAll());
  v->SelectAll();
  EXPECT_EQ(v->GetSelectedObjects().GetSize(), 2);
  EXPECT_FALSE(v->CanSelectAll());
  f.Click(f.PagePoint(1, 0));
  v->SelectAll();
  EXPECT_TRUE(v->IsPageMode());
  EXPECT_EQ(v->GetSelectedObjects().GetSize(), 5);
  // Pages of two documents deleted at once, one call per document.
  f.Click(f.PagePoint(0, 1));
  f.Click(f.PagePoint(1, 2), Wex::MK_CONTROL);
  f.messages.Handler().PushAnswer(Qel::IDYES);
  v->DeleteSelection();
  EXPECT_EQ(f.Document(0)->GetPages()->GetCount(), 1);
  EXPECT_EQ(f.Document(1)->GetPages()->GetCount(), 2);
  EXPECT_FALSE(v->HasSelection());

  // A listener that may not lose its pages keeps a drop from moving anything.
  struct CHolder : IExplorerFrameEvents {
    void OnCanModifyObjects(const Qel::CArray<Qel::CPtr<Qel::IObject>>&, bool* answer) override { *answer = false; }
  } holder;
  f.frame->Advise(&holder, 1);
  const Qel::CPtr<IPage> first = f.Page(1, 0);
  const QRect cell = f.Entry(1)->GetCellRect(1);
  auto mime = DragData({Qel::CPtr<IPersistentObject>(first.Get()), Qel::CPtr<IPersistentObject>(f.Page(0, 0).Get())});
  Drop(v, mime.get(), v->ContentToClient(QRect(cell.right() - 3, cell.center().y(), 1, 1)).topLeft());
  EXPECT_EQ(f.Page(1, 0).Get(), first.Get());
  EXPECT_EQ(f.Document(0)->GetPages()->GetCount(), 1);
  f.frame->Unadvise(&holder);
}

TEST(ThumbnailView, ClosesCleanlyAfterItsBatchWasDeletedOrItsProjectClosed) {
  CPaneFixture f({2, 1});
  f.LoadAll();
  f.project->GetBatches()->DeleteBatch(f.a.Get());
  QCoreApplication::processEvents();
  f.Close();
  f.Show(600, 400);
  EXPECT_EQ(f.view->GetDocuments().GetCount(), 0);
  f.Close();
  f.a = f.b;
  f.Show(600, 400);
  f.LoadAll();
  EXPECT_EQ(f.view->GetDocuments().GetCount(), 1);
  f.project->CloseProject();
  QCoreApplication::processEvents();
  f.Close();
  f.a = f.b = nullptr;
  f.project->CreateProject(QvTest::NewTempDir(), "Q", 0);
}

TEST(ThumbnailView, DocumentsOfAnotherBatchAreCopiedWithCtrlAndMovedWithout) {
  CPaneFixture f({1, 1, 1}, 700, 1000);
  f.LoadAll();
  const Qel::CPtr<IDocument> foreign = f.b->GetDocuments()->GetAt(0);
  // The mark before document 1: a copy lands at index 1 and the other batch keeps its document.
  auto mime = DragData({Qel::CPtr<IPersistentObject>(foreign.Get())});
  Drop(f.view, mime.get(), f.CaptionPoint(1), Wex::MK_CONTROL);
  ASSERT_EQ(f.a->GetDocuments()->GetCount(), 4);
  EXPECT_EQ(f.b->GetDocuments()->GetCount(), 1);
  EXPECT_NE(f.Document(1).Get(), foreign.Get());
  EXPECT_EQ(f.Document(1)->GetName(), foreign->GetName());
  // Without Ctrl, before the first document: the document itself moves over.
  Drop(f.view, mime.get(), f.CaptionPoint(0));
  ASSERT_EQ(f.a->GetDocuments()->GetCount(), 5);
  EXPECT_EQ(f.b->GetDocuments()->GetCount(), 0);
  EXPECT_EQ(f.Document(0).Get(), foreign.Get());
  EXPECT_EQ(f.view->GetDocuments().GetCount(), 5);
}

}  // namespace QV_FILE_NS
