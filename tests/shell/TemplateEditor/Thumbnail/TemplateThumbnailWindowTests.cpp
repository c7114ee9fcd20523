// The definition pages tab as a window over a real definition of a project file: what it paints, what the
// mouse and the keys do on the real widget, in-place editing of names and counts, the annex check box, the drag
// of the selection through the real drop sequence, and drag data from elsewhere read as untrusted input; every
// edit undone on the definition's undo stack.

#include "EngineDefinitions.h"
#include "EngineObjects.h"
#include "Explorer/Base/ExplorerFrame.h"
#include "FrameBase/PersistentObjectDataSource.h"
#include "ResourceLibrary.h"
#include "QelArchive.h"
#include "QelError.h"
#include "QelSetup.h"
#include "SelectorWindowTestSupport.h"
#include "TemplateEditor/Thumbnail/TemplateThumbnailView.h"
#include "TemplateThumbnailTestSupport.h"
#include "TestSupport.h"
#include "WexDataTransfer.h"
#include "WexGdi.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QStringList>
#include <QTest>
#include <QUrl>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace FormsController;

namespace {

class CTopWindow : public CCountingSelectorWindow {
public:
  CTopWindow() { Create(nullptr, Qel::CRect(0, 0, 900, 700), {}, Wex::WS_VISIBLE); }
};

// A definition with sections S0 (three pages), S1 (two pages) and S2 (none), each page captioned by its field,
// shown by the pages tab in a top-level window.
class TemplateThumbnailWindow : public ::testing::Test {
protected:
  void SetUp() override {
    m_images = QvTest::NewTempDir();
    m_test.Open(
        {3, 2, 0}, [](int s, int p) { return QString("P%1%2").arg(s).arg(p); },
        [&](int s, int p) { return Image(200, 280, s * 10 + p); });
    m_project = m_test.project;
    m_definition = m_test.definition;
    // The project is a file of its own on disk.
    ASSERT_TRUE(QFileInfo::exists(m_project->GetPath().Q()));
    ASSERT_TRUE(m_project->GetPath().Q().endsWith(".qvproj"));
    m_definition->GetUndoStack()->Clear();
    m_host.definition = m_definition;
    m_top = new CTopWindow;
    m_top->SetDeleteOnDestroy(true);
    m_host.top = m_top;
    m_view = new CTemplateThumbnailView(&m_host, m_definition.Get());
    m_view->SetDeleteOnDestroy(true);
    m_view->Create(m_top);
    m_view->MoveWindow(0, 0, 900, 700);
    m_top->GetSafeHwnd()->show();
    QApplication::setActiveWindow(m_top->GetSafeHwnd());
    m_view->GetSafeHwnd()->setFocus();
    QCoreApplication::processEvents();
  }
  void TearDown() override {
    Wex::SetDragDriver(nullptr);
    m_top->DestroyWindow();
    QCoreApplication::processEvents();
    m_host.definition = nullptr;
    m_definition = nullptr;
    m_project = nullptr;
    m_test.Close();
  }

  QString Image(int w, int h, int seed) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor::fromHsv(seed * 47 % 360, 60, 240));
    const QString path = QDir(m_images).filePath(QString("p%1.png").arg(seed));
    EXPECT_TRUE(image.save(path));
    return path;
  }
  ISectionTemplate* Section(int index) { return m_test.Section(index); }
  IPageTemplate* Page(int section, int index) { return m_test.Page(section, index); }
  CLayoutTemplateWrapper* Band(int index) { return m_view->GetList().GetAt(index); }
  QWidget* Widget() { return m_view->GetSafeHwnd(); }
  QString Pages(int section) { return CTestDefinition::Pages(Section(section)); }
  QString Bands() { return CTestDefinition::Bands(*m_view); }
  // Client points: the middle of a page's picture, of a band's name, of its count.
  QPoint PagePoint(int band, int page) {
    const Qel::CRect cell = Band(band)->GetCellRect(page);
    return m_view->ContentToClient(Qel::CRect(cell.left + 20, cell.top + 20, cell.left + 22, cell.top + 22)).center();
  }
  QPoint PartPoint(int band, int part) {
    const Qel::CRect r = Band(band)->GetPartRect(part);
    return m_view->ContentToClient(Qel::CRect(r.left + 2, r.top, r.left + 6, r.bottom)).center();
  }
  QPoint NamePoint(int band) { return PartPoint(band, CLayoutTemplateWrapper::ZoneName); }
  void Click(QPoint at, Qt::KeyboardModifiers modifiers = {}) {
    QTest::mouseClick(Widget(), Qt::LeftButton, modifiers, at);
  }
  QImage Grab() { return Widget()->grab().toImage(); }
  void Undo() { m_definition->GetUndoStack()->Undo(); }

  CTestDefinition m_test;
  QString m_images;
  Qel::CPtr<IProject> m_project;
  Qel::CPtr<IDocumentTemplate> m_definition;
  CTestThumbnailHost m_host;
  CTopWindow* m_top = nullptr;
  CTemplateThumbnailView* m_view = nullptr;
};

QByteArray Payload(const std::vector<Qel::CPtr<IPersistentObject>>& objects) {
  CPersistentObjectDataSource source;
  for (const auto& object : objects) source.AddObject(object->GetReference().Get());
  QByteArray data;
  EXPECT_TRUE(source.OnRenderData(source.GetClipboardFormat(), data));
  return data;
}

QString MimeType() { return Wex::GetClipboardFormatMimeType(CPersistentObjectDataSource().GetClipboardFormat()); }

// The drop side of a drag: enter, move and drop events on the widget, as the window system delivers them.
// Answers whether the drop was accepted.
bool DeliverDrop(QWidget* widget, const QMimeData* mime, QPoint at, Qt::DropAction* action = nullptr) {
  QDragEnterEvent enter(at, Qt::MoveAction, mime, Qt::LeftButton, {});
  QApplication::sendEvent(widget, &enter);
  QDragMoveEvent move(at, Qt::MoveAction, mime, Qt::LeftButton, {});
  QApplication::sendEvent(widget, &move);
  const bool overAccepted = move.isAccepted();
  QDropEvent drop(at, Qt::MoveAction, mime, Qt::LeftButton, {});
  QApplication::sendEvent(widget, &drop);
  if (action) *action = drop.dropAction();
  return overAccepted && drop.isAccepted();
}

}  // namespace

TEST_F(TemplateThumbnailWindow, PaintsBandsCellsSelectionAndTheInsertionMark) {
  ASSERT_EQ(Bands(), "S0 S1 S2");
  // Scrolling sizes follow the bands: everything fits in 900 x 700 with pictures of 128.
  EXPECT_LE(m_view->GetList().GetAnnex()->GetBottom(), 700);
  Click(PagePoint(0, 1));
  ASSERT_TRUE(m_view->IsPageMode());
  Grab();
  ASSERT_TRUE(QvTest::WaitUntil([&] { return m_view->GetImages().GetCount() == 5; }, 5000));
  const QImage shot = Grab();
  shot.save(qEnvironmentVariable("QV_GRAB_DIR", QvTest::NewTempDir()) + "/pages-tab.png");
  // The picture of a cell is drawn from the page image; a selected one is veiled darker than an unselected one.
  const QColor plain = shot.pixelColor(PagePoint(0, 0) + QPoint(10, 10));
  const QColor veiled = shot.pixelColor(PagePoint(0, 1) + QPoint(10, 10));
  const QColor window = Wex::ToQColor(Wex::GetSysColor(Wex::COLOR_WINDOW));
  EXPECT_NE(plain, window);
  EXPECT_LT(veiled.lightness(), plain.lightness());
  // The frame of the selected cell is the highlight colour while the view has the focus.
  const Qel::CRect cell = Band(0)->GetCellRect(1);
  bool highlightFrame = false;
  const QRect client = m_view->ContentToClient(cell);
  for (int x = client.left(); x < client.right() && !highlightFrame; ++x)
    highlightFrame = shot.pixelColor(x, client.top() + 40) == Wex::ToQColor(Wex::GetSysColor(Wex::COLOR_HIGHLIGHT));
  EXPECT_TRUE(highlightFrame);
  // The band's name is written in its header; an empty section's body is window coloured.
  const QRect name = m_view->ContentToClient(Band(0)->GetPartRect(CLayoutTemplateWrapper::ZoneName));
  int ink = 0;
  for (int x = name.left(); x < name.right(); ++x)
    for (int y = name.top(); y < name.bottom(); ++y) ink += shot.pixelColor(x, y) != window;
  EXPECT_GT(ink, 10);

  // A drag of S2 over the upper half of S1 shows a horizontal mark at the bottom of S0.
  QMimeData mime;
  mime.setData(MimeType(), Payload({dynamic_cast<IPersistentObject*>(Section(2))}));
  const QPoint over = m_view->ContentToClient(Band(1)->GetPartRect(CLayoutTemplateWrapper::ZoneHeader)).center();
  QDragEnterEvent enter(over, Qt::MoveAction, &mime, Qt::LeftButton, {});
  QApplication::sendEvent(Widget(), &enter);
  QDragMoveEvent move(over, Qt::MoveAction, &mime, Qt::LeftButton, {});
  QApplication::sendEvent(Widget(), &move);
  EXPECT_TRUE(move.isAccepted());
  EXPECT_EQ(m_view->GetCurrentDropPosition().kind, int(CTemplateThumbnailView::DropAfterSection));
  EXPECT_EQ(m_view->GetCurrentDropPosition().document, 0);
  const QImage marked = Grab();
  const int markY = m_view->ContentToClient(Qel::CRect(0, Band(0)->GetBottom(), 1, Band(0)->GetBottom() + 1)).top();
  int markInk = 0;
  for (int x = 20; x < 100; ++x) markInk += marked.pixelColor(x, markY) != shot.pixelColor(x, markY);
  EXPECT_GT(markInk, 20);
  QDragLeaveEvent leave;
  QApplication::sendEvent(Widget(), &leave);
  EXPECT_EQ(m_view->GetCurrentDropPosition().kind, int(CTemplateThumbnailView::DropNone));
}

TEST_F(TemplateThumbnailWindow, MouseSelectsPagesOrSectionsNeverBoth) {
  // Shift-click extends pages from the anchor across sections, in reading order.
  Click(PagePoint(0, 1));
  Click(PagePoint(1, 0), Qt::ShiftModifier);
  EXPECT_EQ(m_view->GetSelectedObjects().GetSize(), 3);
  EXPECT_EQ(m_view->GetAnchorPage(), Band(0)->GetCell(1));
  // Ctrl-click on a section header while pages are selected changes nothing.
  Click(NamePoint(2), Qt::ControlModifier);
  EXPECT_TRUE(m_view->IsPageMode());
  EXPECT_EQ(m_view->GetSelectedObjects().GetSize(), 3);
  // Pressing on one of several selected pages keeps them until the release, which leaves only that page.
  QTest::mousePress(Widget(), Qt::LeftButton, {}, PagePoint(0, 2));
  EXPECT_EQ(m_view->GetSelectedObjects().GetSize(), 3);
  QTest::mouseRelease(Widget(), Qt::LeftButton, {}, PagePoint(0, 2));
  ASSERT_EQ(m_view->GetSelectedObjects().GetSize(), 1);
  EXPECT_EQ(m_view->GetSelectedObjects()[0].Get(), static_cast<Qel::IObject*>(Page(0, 2)));
  // Ctrl-click on the selected page deselects it and page mode ends.
  Click(PagePoint(0, 2), Qt::ControlModifier);
  EXPECT_FALSE(m_view->IsPageMode());
  EXPECT_TRUE(m_view->GetSelectedObjects().empty());
  // Sections: a click and a Ctrl-click select two sections; clicking empty space clears.
  Click(NamePoint(0));
  Click(NamePoint(2), Qt::ControlModifier);
  EXPECT_EQ(m_view->GetSelectedSections().GetSize(), 2);
  Click(QPoint(890, 690));
  EXPECT_TRUE(m_view->GetSelectedObjects().empty());
}

TEST_F(TemplateThumbnailWindow, RubberBandSelectsPagesItMeetsAndReportsOnceWhenItEnds) {
  // Pressed on the empty grid space right of S0's pages, dragged left over P01 and P02.
  const Qel::CRect p2 = Band(0)->GetCellRect(2);
  const QPoint start =
      m_view->ContentToClient(Qel::CRect(p2.right + 40, p2.top + 30, p2.right + 41, p2.top + 31)).topLeft();
  const QPoint end = PagePoint(0, 1) + QPoint(0, 20);
  QTest::mousePress(Widget(), Qt::LeftButton, {}, start);
  ASSERT_TRUE(m_view->HasRubberBand());
  m_host.selectionReports = 0;
  QTest::mouseMove(Widget(), end);
  EXPECT_TRUE(m_view->IsPageMode());
  ASSERT_EQ(m_view->GetSelectedObjects().GetSize(), 2);
  EXPECT_EQ(m_view->GetSelectedObjects()[0].Get(), static_cast<Qel::IObject*>(Page(0, 1)));
  EXPECT_EQ(m_host.selectionReports, 0);
  // Back out of P01: it leaves the band and is deselected.
  QTest::mouseMove(Widget(), PagePoint(0, 2) + QPoint(0, 20));
  EXPECT_EQ(m_view->GetSelectedObjects().GetSize(), 1);
  // The band is painted while it lasts.
  const QImage during = Grab();
  QTest::mouseRelease(Widget(), Qt::LeftButton, {}, PagePoint(0, 2) + QPoint(0, 20));
  EXPECT_FALSE(m_view->HasRubberBand());
  EXPECT_EQ(m_host.selectionReports, 1);
  EXPECT_NE(Grab(), during);
  // With Ctrl, the band deselects the selected pages it meets and selects them again as it leaves them.
  Click(PagePoint(0, 1));
  const Wex::TKeyStateProvider keys = Wex::SetKeyStateProvider([](int vk) { return vk == Wex::VK_CONTROL; });
  QTest::mousePress(Widget(), Qt::LeftButton, Qt::ControlModifier, start);
  QTest::mouseMove(Widget(), end);
  EXPECT_EQ(m_view->GetSelectedObjects().GetSize(), 1);
  EXPECT_EQ(m_view->GetSelectedObjects()[0].Get(), static_cast<Qel::IObject*>(Page(0, 2)));
  QTest::mouseMove(Widget(), PagePoint(0, 2) + QPoint(0, 20));
  EXPECT_EQ(m_view->GetSelectedObjects().GetSize(), 2);
  // Escape ends the band; keys do nothing while it lasts.
  Wex::MSG escape{m_view->GetSafeHwnd(), Wex::WM_KEYDOWN, Wex::VK_ESCAPE, 0};
  static_cast<Wex::CWindow*>(m_view)->PreTranslateMessage(&escape);
  EXPECT_FALSE(m_view->HasRubberBand());
  QTest::mouseRelease(Widget(), Qt::LeftButton, Qt::ControlModifier, PagePoint(0, 2));
  Wex::SetKeyStateProvider(keys);
}

TEST_F(TemplateThumbnailWindow, SlowSecondClickRenamesInPlaceAndEscapeOrAnotherPressCancels) {
  Click(NamePoint(1));
  // A second click within the second, then a press elsewhere: no rename.
  Click(NamePoint(1));
  EXPECT_EQ(m_view->GetPendingRename(), Band(1));
  Click(PagePoint(0, 0));
  EXPECT_EQ(m_view->GetPendingRename(), nullptr);
  QTest::qWait(0);
  EXPECT_EQ(m_view->GetRenameEditor(), nullptr);

  Click(NamePoint(1));
  Click(NamePoint(1));
  ASSERT_TRUE(QvTest::WaitUntil([&] { return m_view->GetRenameEditor() != nullptr; }, 3000));
  QLineEdit* edit = m_view->GetRenameEditor();
  EXPECT_EQ(edit->text(), "S1");
  EXPECT_EQ(edit->maxLength(), 50);
  // Escape keeps the name.
  QTest::keyClicks(edit, "Other");
  QTest::keyClick(edit, Qt::Key_Escape);
  EXPECT_EQ(m_view->GetRenameEditor(), nullptr);
  EXPECT_EQ(Section(1)->GetName().Q(), "S1");
  // F2 renames the focused section; another section's name is refused with a message; a new one is taken.
  QTest::keyClick(Widget(), Qt::Key_F2);
  ASSERT_NE(m_view->GetRenameEditor(), nullptr);
  m_view->GetRenameEditor()->setText("S0");
  QTest::keyClick(m_view->GetRenameEditor(), Qt::Key_Return);
  EXPECT_EQ(Section(1)->GetName().Q(), "S1");
  EXPECT_TRUE(m_host.messages.contains("MSG_SH_LAYOUT_TEMPLATE_ALREADY_EXIST"));
  QTest::keyClick(Widget(), Qt::Key_F2);
  ASSERT_NE(m_view->GetRenameEditor(), nullptr);
  m_view->GetRenameEditor()->setText("Body");
  QTest::keyClick(m_view->GetRenameEditor(), Qt::Key_Return);
  EXPECT_EQ(Section(1)->GetName().Q(), "Body");
  EXPECT_EQ(Bands(), "S0 Body S2");
  EXPECT_TRUE(Widget()->hasFocus());
  Undo();
  EXPECT_EQ(Bands(), "S0 S1 S2");
}

TEST_F(TemplateThumbnailWindow, CountEditorsOfSectionsAndTheAnnexBand) {
  struct Case {
    const char* typed;
    int minimum, maximum;
    bool refused;
  };
  const Case cases[] = {{"2-5", 2, 5, false}, {"3", 3, 3, false}, {"5-2", 1, 1, true}, {"a", 1, 1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    m_host.messages.clear();
    Click(PartPoint(1, CLayoutTemplateWrapper::ZoneCount));
    ASSERT_NE(m_view->GetCountEditor(), nullptr);
    EXPECT_EQ(m_view->GetCountSection(), Band(1));
    m_view->GetCountEditor()->setText(c.typed);
    QTest::keyClick(m_view->GetCountEditor(), Qt::Key_Return);
    EXPECT_EQ(Section(1)->GetMinCount(), c.minimum);
    EXPECT_EQ(Section(1)->GetMaxCount(), c.maximum);
    EXPECT_EQ(m_host.messages.contains("MSG_SH_DOCUMENT_TEMPALTE_THUMBNAIL_COUNT_INVALIDE"), c.refused);
    EXPECT_EQ(Band(1)->GetCountText().Q(), FormatOccurrenceCount(c.minimum, c.maximum).Q());
    if (!c.refused) Undo();
    EXPECT_EQ(Section(1)->GetMinCount(), 1);
  }
  // Left at the first page of a section goes to its count editor.
  Click(PagePoint(1, 0));
  QTest::keyClick(Widget(), Qt::Key_Left);
  ASSERT_NE(m_view->GetCountEditor(), nullptr);
  EXPECT_EQ(m_view->GetCountSection(), Band(1));
  QTest::keyClick(m_view->GetCountEditor(), Qt::Key_Escape);

  // The annex check box: a click enables annex pages, a second disables them; each is one undo step.
  CAnnexPagesWrapper* annex = m_view->GetList().GetAnnex();
  ASSERT_FALSE(annex->IsAnnexEnabled());
  QImage before = Grab();
  QRect check = m_view->ContentToClient(Qel::CRect(15, annex->GetTop() + m_view->GetHeaderLineHeight() + 14, 20,
                                                   annex->GetTop() + m_view->GetHeaderLineHeight() + 18));
  Click(check.center());
  EXPECT_TRUE(m_view->GetList().GetAnnex()->IsAnnexEnabled());
  EXPECT_NE(Grab(), before);
  // Right after the last page of the last section with pages reaches... the next section's header first.
  Click(PagePoint(1, 1));
  QTest::keyClick(Widget(), Qt::Key_Right);
  EXPECT_EQ(m_view->GetFocusedSection(), Band(2));
  EXPECT_EQ(m_view->GetFocusedPage(), nullptr);
  Undo();
  EXPECT_FALSE(m_view->GetList().GetAnnex()->IsAnnexEnabled());
}

TEST_F(TemplateThumbnailWindow, KeysMoveTheFocusAndDeleteIsOneUndoStep) {
  Click(PagePoint(0, 0));
  QTest::keyClick(Widget(), Qt::Key_Right);
  EXPECT_EQ(m_view->GetFocusedPage(), Band(0)->GetCell(1));
  QTest::keyClick(Widget(), Qt::Key_PageDown);
  EXPECT_EQ(m_view->GetFocusedPage(), Band(0)->GetCell(2));
  EXPECT_EQ(m_view->GetAnchorPage(), Band(0)->GetCell(2));
  QTest::keyClick(Widget(), Qt::Key_Delete);
  EXPECT_EQ(Pages(0), "P00 P01");
  Undo();
  EXPECT_EQ(Pages(0), "P00 P01 P02");
  // After the undo the pages are shown again and the view can be painted.
  EXPECT_EQ(Band(0)->GetCellCount(), 3);
  EXPECT_FALSE(Grab().isNull());
}

TEST_F(TemplateThumbnailWindow, DraggingSelectedPagesDropsTheRealPayloadIntoAnotherSection) {
  Click(PagePoint(0, 0));
  Click(PagePoint(0, 1), Qt::ControlModifier);
  ASSERT_EQ(m_view->GetSelectedObjects().GetSize(), 2);
  // Between P10 and P11: the left half of P11's cell.
  const Qel::CRect target = Band(1)->GetCellRect(1);
  const QPoint drop =
      m_view->ContentToClient(Qel::CRect(target.left + 10, target.top + 30, target.left + 12, target.top + 32))
          .center();
  QByteArray carried;
  int drags = 0;
  Wex::SetDragDriver([&](QMimeData* data, Wex::DROPEFFECT allowed, Wex::HWND) -> Wex::DROPEFFECT {
    ++drags;
    EXPECT_EQ(allowed, Wex::DROPEFFECT(Wex::DROPEFFECT_MOVE));
    carried = data->data(MimeType());
    Qt::DropAction action = Qt::IgnoreAction;
    return DeliverDrop(Widget(), data, drop, &action) && action == Qt::MoveAction ? Wex::DROPEFFECT_MOVE
                                                                                  : Wex::DROPEFFECT_NONE;
  });
  const QPoint from = PagePoint(0, 1);
  QTest::mousePress(Widget(), Qt::LeftButton, {}, from);
  QTest::mouseMove(Widget(), from + QPoint(QApplication::startDragDistance() + 5, 0));
  QTest::mouseRelease(Widget(), Qt::LeftButton, {}, from + QPoint(QApplication::startDragDistance() + 5, 0));
  EXPECT_EQ(drags, 1);
  EXPECT_FALSE(carried.isEmpty());
  EXPECT_EQ(Pages(0), "P02");
  EXPECT_EQ(Pages(1), "P10 P00 P01 P11");
  // The moved pages stay selected at their new places.
  EXPECT_EQ(m_view->GetSelectedObjects().GetSize(), 2);
  Undo();
  EXPECT_EQ(Pages(0), "P00 P01 P02");
  EXPECT_EQ(Pages(1), "P10 P11");

  // The payload read back (the clipboard round trip) names the same pages of this definition.
  QMimeData again;
  again.setData(MimeType(), carried);
  Wex::COleDataObject object(&again);
  std::shared_ptr<CBaseDataSource> source = m_view->CreateDropSource(&object);
  ASSERT_NE(source, nullptr);
  const auto resolved = m_view->ResolveDragged(*dynamic_cast<CPersistentObjectDataSource*>(source.get()));
  ASSERT_EQ(resolved.GetSize(), 2);
  EXPECT_EQ(resolved[0].Get(), static_cast<Qel::IObject*>(Page(0, 0)));
  EXPECT_EQ(resolved[1].Get(), static_cast<Qel::IObject*>(Page(0, 1)));
  // The same through the system clipboard.
  QApplication::clipboard()->setMimeData(new QMimeData);
  QApplication::clipboard()->mimeData();
  auto* copy = new QMimeData;
  copy->setData(MimeType(), carried);
  QApplication::clipboard()->setMimeData(copy);
  Wex::COleDataObject clip = Wex::COleDataObject::FromClipboard();
  ASSERT_NE(m_view->CreateDropSource(&clip), nullptr);
}

TEST_F(TemplateThumbnailWindow, HostileDragDataIsRefusedWithoutAChange) {
  // Another project's definition with a page: its references resolve to nothing here.
  Qel::CPtr<IProject> other = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  other->CreateProject(QvTest::NewTempDir(), "Q", 0);
  Qel::CPtr<IDocumentTemplate> foreign = other->GetDocumentDefinitions()->AddNew("D");
  Qel::CPtr<ITemplateNodes> nodes = foreign->GetTemplateNodes();
  if (nodes->GetCount() == 0) nodes->CreateNode(TNT_Section, "X");
  auto* section = dynamic_cast<ISectionTemplate*>(nodes->GetAt(0).Get());
  ASSERT_NE(section, nullptr);
  Qel::CPtr<IPageTemplate> page = section->GetPageTemplates()->AddNew(Image(50, 70, 99));
  const QByteArray good = Payload({dynamic_cast<IPersistentObject*>(Page(0, 0))});
  const QByteArray foreignData = Payload({dynamic_cast<IPersistentObject*>(page.Get())});

  QByteArray negative;
  {
    Qel::CMemoryFile file;
    Qel::CArchive archive(&file, Qel::CArchive::store);
    archive << int32_t(-3);
    archive.Close();
    negative = file.GetData();
  }
  QByteArray huge = good;
  huge[0] = char(0x7f);
  huge[1] = char(0x7f);
  huge[2] = char(0x7f);
  huge[3] = char(0x7f);
  const struct {
    const char* what;
    QByteArray data;
  } cases[] = {{"cut short", good.left(good.size() / 2)},
               {"only the count", good.left(4)},
               {"negative count", negative},
               {"huge count", huge},
               {"garbage", QByteArray(64, '\xff')},
               {"empty", QByteArray()},
               {"another project", foreignData}};
  const QPoint over = PagePoint(1, 1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QMimeData mime;
    mime.setData(MimeType(), c.data);
    EXPECT_FALSE(DeliverDrop(Widget(), &mime, over));
    EXPECT_EQ(m_view->GetCurrentDropPosition().kind, int(CTemplateThumbnailView::DropNone));
    EXPECT_EQ(Pages(0), "P00 P01 P02");
    EXPECT_EQ(Pages(1), "P10 P11");
  }
  // A file from the desktop is no drag data of this view.
  QMimeData files;
  files.setUrls({QUrl::fromLocalFile(Image(10, 10, 98))});
  EXPECT_FALSE(DeliverDrop(Widget(), &files, over));
  EXPECT_FALSE(m_definition->GetUndoStack()->CanUndo());
  page = nullptr;
  foreign = nullptr;
  other->CloseProject();
}

TEST_F(TemplateThumbnailWindow, MenusSelectionAnswersTipsAndRoutedCommands) {
  // The right button selects what it is pressed on; the menu follows the kind of the selection.
  const auto objectsLevels = [&] {
    CObjectGroups groups;
    m_view->SendMessage(Wex::RegisterWindowMessage(WM_ORVYN_PELLOMAR8_GETOBJECTS), 0, Wex::LPARAM(&groups));
    QStringList sizes;
    for (const auto& level : groups) sizes << QString::number(level->GetSize());
    return sizes.join(' ');
  };
  EXPECT_EQ(m_view->GetContextMenuKey().Q(), "IDR_PM_DOCUMENTTEMPLATE_THUMBNAIL_BACKGROUND_LOCAL");
  EXPECT_EQ(objectsLevels(), "");
  QTest::mouseClick(Widget(), Qt::RightButton, {}, PagePoint(1, 0));
  EXPECT_TRUE(m_view->IsPageMode());
  EXPECT_EQ(m_view->GetContextMenuKey().Q(), "IDR_PM_DOCUMENTTEMPLATE_THUMBNAIL_PAGE_LOCAL");
  // Pages, then the section of each page group.
  Click(PagePoint(0, 2), Qt::ControlModifier);
  EXPECT_EQ(objectsLevels(), "2 2");
  QTest::mouseClick(Widget(), Qt::RightButton, {}, NamePoint(2));
  EXPECT_EQ(m_view->GetContextMenuKey().Q(), "IDR_PM_DOCUMENTTEMPLATE_THUMBNAIL_SECTION_LOCAL");
  EXPECT_EQ(objectsLevels(), "1");
  for (const char* key :
       {"IDR_PM_DOCUMENTTEMPLATE_THUMBNAIL_PAGE_LOCAL", "IDR_PM_DOCUMENTTEMPLATE_THUMBNAIL_SECTION_LOCAL",
        "IDR_PM_DOCUMENTTEMPLATE_THUMBNAIL_BACKGROUND_LOCAL"})
    EXPECT_TRUE(Res::GetResourceLibrary().MenuExists(key)) << key;

  // Commands reach the view through its map, and are disabled where they cannot run.
  Click(NamePoint(0));
  Click(NamePoint(1), Qt::ControlModifier);
  Wex::CCmdUI merge(CTemplateThumbnailView::ID_MERGE_SECTIONS);
  ASSERT_TRUE(m_view->OnCmdMsg(CTemplateThumbnailView::ID_MERGE_SECTIONS, Wex::CN_UPDATE_COMMAND_UI, &merge));
  EXPECT_TRUE(merge.IsEnabled());
  m_view->SendMessage(Wex::WM_COMMAND, CTemplateThumbnailView::ID_MERGE_SECTIONS, 0);
  EXPECT_EQ(Bands(), "S0 S2");
  EXPECT_EQ(Pages(0), "P00 P01 P02 P10 P11");
  Undo();
  EXPECT_EQ(Bands(), "S0 S1 S2");
  Click(NamePoint(2));
  m_view->SendMessage(Wex::WM_COMMAND, CTemplateThumbnailView::ID_MOVE_UP, 0);
  EXPECT_EQ(Bands(), "S0 S2 S1");
  Undo();
  EXPECT_EQ(Bands(), "S0 S1 S2");
  Wex::CCmdUI replace(CTemplateThumbnailView::ID_REPLACE_PAGE_IMAGE);
  m_view->OnCmdMsg(CTemplateThumbnailView::ID_REPLACE_PAGE_IMAGE, Wex::CN_UPDATE_COMMAND_UI, &replace);
  EXPECT_FALSE(replace.IsEnabled());

  // A caption too long for its cell shows in full as a tip; one that fits shows none.
  m_definition->GetTemplateNodes()->FindByName("P01")->SetName(QString(60, 'W'));
  Grab();
  const Qel::CRect caption = Band(0)->GetCell(1)->GetCaptionRect();
  EXPECT_EQ(m_view->GetTipAt(Qel::CPoint(caption.left + 5, caption.top + 4)), QString(60, 'W'));
  const Qel::CRect fits = Band(0)->GetCell(0)->GetCaptionRect();
  EXPECT_EQ(m_view->GetTipAt(Qel::CPoint(fits.left + 5, fits.top + 4)), "");
  const Qel::CRect countIcon = Band(1)->GetPartRect(CLayoutTemplateWrapper::ZoneCountIcon);
  EXPECT_FALSE(m_view->GetTipAt(Qel::CPoint(countIcon.left + 4, countIcon.top + 4)).isEmpty());
  Undo();
  EXPECT_EQ(Band(0)->GetCell(1)->GetCaption().Q(), "P01");
}

TEST_F(TemplateThumbnailWindow, PicturesAreMadeAtIdleTimeVisibleOnesFirstAndNotWhileInputWaits) {
  m_view->GetImages().Clear();
  m_view->SetInputWaitingProbe([] { return true; });
  const int before = m_view->GetWakeUpsPosted();
  Grab();
  QCoreApplication::processEvents();
  // Input waits: nothing is made, and the view asks to come back once.
  EXPECT_EQ(m_view->GetImages().GetCount(), 0);
  EXPECT_GE(m_view->GetWakeUpsPosted(), before + 1);
  const QImage empty = Grab();
  const QColor face = Wex::ToQColor(Wex::GetSysColor(Wex::COLOR_BTNFACE));
  EXPECT_EQ(empty.pixelColor(PagePoint(0, 0) + QPoint(10, 10)), face);
  m_view->SetInputWaitingProbe([] { return false; });
  Grab();
  ASSERT_TRUE(QvTest::WaitUntil([&] { return m_view->GetImages().GetCount() == 5; }, 5000));
  EXPECT_NE(Grab().pixelColor(PagePoint(0, 0) + QPoint(10, 10)), face);
}

TEST_F(TemplateThumbnailWindow, LaysOutForTheWindowZoomsWithCtrlWheelAndOpensWhatIsDoubleClicked) {
  // Too narrow for one cell: the bands keep one column's width and the content scrolls sideways.
  m_view->MoveWindow(0, 0, 100, 700);
  QCoreApplication::processEvents();
  EXPECT_EQ(m_view->GetScrollSize().cx, m_view->GetList().GetMinimumWidth());
  EXPECT_EQ(Band(0)->GetColumns(), 1);
  // Wide and short: three columns and a vertical scroll over all bands.
  m_view->MoveWindow(0, 0, 900, 200);
  QCoreApplication::processEvents();
  EXPECT_LT(m_view->GetScrollSize().cx, 900);
  EXPECT_EQ(Band(0)->GetColumns(), (m_view->GetScrollSize().cx - 15) / m_view->GetCellWidth());
  EXPECT_EQ(m_view->GetScrollSize().cy, m_view->GetList().GetAnnex()->GetBottom());
  m_view->MoveWindow(0, 0, 900, 700);
  QCoreApplication::processEvents();

  // Ctrl and the wheel forward enlarge by a fifth, backward shrink; not while a count is typed.
  const auto wheel = [&](int delta, bool ctrl) {
    const QPoint global = Widget()->mapToGlobal(QPoint(300, 300));
    m_view->SendMessage(Wex::WM_MOUSEWHEEL, Wex::MAKEWPARAM(ctrl ? int(Wex::MK_CONTROL) : 0, Wex::WORD(short(delta))),
                        Wex::MAKELPARAM(global.x(), global.y()));
  };
  ASSERT_EQ(m_view->GetThumbnailSize(), 128);
  wheel(120, true);
  EXPECT_EQ(m_view->GetThumbnailSize(), 153);
  wheel(-120, true);
  EXPECT_EQ(m_view->GetThumbnailSize(), 127);
  m_view->SetThumbnailSize(128);
  Click(PartPoint(1, CLayoutTemplateWrapper::ZoneCount));
  ASSERT_NE(m_view->GetCountEditor(), nullptr);
  wheel(120, true);
  EXPECT_EQ(m_view->GetThumbnailSize(), 128);
  QTest::keyClick(m_view->GetCountEditor(), Qt::Key_Escape);

  // A double click opens the page (or the section) in the editor's other panes; so does Enter.
  QStringList opened;
  m_view->SetOpenHandler([&](ISectionTemplate* section, IPageTemplate* page) {
    opened << section->GetName().Q() + ":" + (page ? page->GetBlocks()->GetAt(0)->GetName().Q() : "-");
  });
  Click(PagePoint(1, 1));
  EXPECT_EQ(m_view->GetFocusedPage(), Band(1)->GetCell(1)) << "click";
  QTest::mouseDClick(Widget(), Qt::LeftButton, {}, PagePoint(1, 1));
  EXPECT_EQ(m_view->GetFocusedPage(), Band(1)->GetCell(1)) << m_view->GetFocusedSection();
  Click(NamePoint(2));
  QTest::keyClick(Widget(), Qt::Key_Return);
  EXPECT_EQ(opened, QStringList({"S1:P11", "S2:-"}));
}

TEST_F(TemplateThumbnailWindow, SelectionWithoutTheFocusIsGreyAndADropAlwaysMoves) {
  Grab();
  ASSERT_TRUE(QvTest::WaitUntil([&] { return m_view->GetImages().GetCount() == 5; }, 5000));
  Click(PagePoint(0, 0));
  const QRect caption = m_view->ContentToClient(Band(0)->GetCell(0)->GetCaptionRect()).adjusted(2, 2, -2, -2);
  const QColor highlight = Wex::ToQColor(Wex::GetSysColor(Wex::COLOR_HIGHLIGHT));
  const QColor face = Wex::ToQColor(Wex::GetSysColor(Wex::COLOR_BTNFACE));
  EXPECT_EQ(Grab().pixelColor(caption.topLeft()), highlight);
  // The keyboard goes to a count editor: the selected caption turns to the button face, the frame grey.
  Click(PartPoint(2, CLayoutTemplateWrapper::ZoneCount));
  ASSERT_TRUE(m_view->GetCountEditor() && m_view->GetCountEditor()->hasFocus());
  m_view->GetCountEditor()->clearFocus();
  QLineEdit other(m_top->GetSafeHwnd());
  other.show();
  other.setFocus();
  QCoreApplication::processEvents();
  ASSERT_FALSE(Widget()->hasFocus());
  Click(PagePoint(0, 0));
  other.setFocus();
  QCoreApplication::processEvents();
  const QImage unfocused = Grab();
  EXPECT_EQ(unfocused.pixelColor(caption.topLeft()), face);
  const QRect cell = m_view->ContentToClient(Band(0)->GetCellRect(0));
  for (int x = cell.left(); x < cell.right(); ++x) EXPECT_NE(unfocused.pixelColor(x, cell.top() + 40), highlight) << x;

  // Ctrl held at the drop: the pages are still moved, never copied.
  QMimeData mime;
  mime.setData(MimeType(), Payload({dynamic_cast<IPersistentObject*>(Page(0, 0))}));
  const Qel::CRect target = Band(1)->GetCellRect(0);
  const QPoint at =
      m_view->ContentToClient(Qel::CRect(target.left + 10, target.top + 30, target.left + 12, target.top + 32))
          .center();
  QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::ControlModifier);
  QApplication::sendEvent(Widget(), &enter);
  QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::ControlModifier);
  QApplication::sendEvent(Widget(), &move);
  QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::ControlModifier);
  QApplication::sendEvent(Widget(), &drop);
  EXPECT_EQ(drop.dropAction(), Qt::MoveAction);
  EXPECT_EQ(Pages(0), "P01 P02");
  EXPECT_EQ(Pages(1), "P00 P10 P11");
  Undo();
  EXPECT_EQ(Pages(0), "P00 P01 P02");
}

TEST_F(TemplateThumbnailWindow, KeysScrollTheFocusIntoViewAndTheWindowIsTitledByTheDefinition) {
  EXPECT_EQ(m_view->GetWindowText().Q(), QString("D"));
  m_view->MoveWindow(0, 0, 900, 150);
  QCoreApplication::processEvents();
  Click(PagePoint(0, 0));
  ASSERT_EQ(m_view->GetScrollPosition().y, 0);
  QTest::keyClick(Widget(), Qt::Key_Down);
  ASSERT_EQ(m_view->GetFocusedPage(), Band(1)->GetCell(0));
  EXPECT_GT(m_view->GetScrollPosition().y, 0);
  EXPECT_TRUE(m_view->IsFocusVisible());
  QTest::keyClick(Widget(), Qt::Key_Home);
  QTest::keyClick(Widget(), Qt::Key_Up);
  EXPECT_EQ(m_view->GetFocusedPage(), Band(0)->GetCell(0));
  EXPECT_TRUE(m_view->IsFocusVisible());
  m_definition->SetName("Invoice");
  ASSERT_TRUE(QvTest::WaitUntil([&] { return m_view->GetWindowText().Q() == QString("Invoice"); }, 5000));
}

TEST_F(TemplateThumbnailWindow, ShiftExtendsFromTheAnchorWithKeysAndSpaceToggles) {
  const auto withKeys = [](bool ctrl, bool shift, const std::function<void()>& run) {
    const Wex::TKeyStateProvider previous = Wex::SetKeyStateProvider(
        [ctrl, shift](int vk) { return (vk == Wex::VK_CONTROL && ctrl) || (vk == Wex::VK_SHIFT && shift); });
    run();
    Wex::SetKeyStateProvider(previous);
  };
  Click(PagePoint(0, 1));
  withKeys(false, true, [&] {
    QTest::keyClick(Widget(), Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(Widget(), Qt::Key_Down, Qt::ShiftModifier);
  });
  // From P01 to P11 in reading order: P01, P02, P10, P11.
  EXPECT_EQ(m_view->GetFocusedPage(), Band(1)->GetCell(1));
  EXPECT_EQ(m_view->GetAnchorPage(), Band(0)->GetCell(1));
  EXPECT_EQ(m_view->GetSelectedObjects().GetSize(), 4);
  // Ctrl moves the focus alone; Ctrl+Space toggles the focused page and anchors there.
  withKeys(true, false, [&] {
    QTest::keyClick(Widget(), Qt::Key_Left, Qt::ControlModifier);
    QTest::keyClick(Widget(), Qt::Key_Space, Qt::ControlModifier);
  });
  EXPECT_EQ(m_view->GetSelectedObjects().GetSize(), 3);
  EXPECT_FALSE(Band(1)->GetCell(0)->IsSelected());
  EXPECT_EQ(m_view->GetAnchorPage(), Band(1)->GetCell(0));
}

TEST_F(TemplateThumbnailWindow, RightAfterTheLastPageReachesTheAnnexCountEditor) {
  // S2 goes, so that S1 with its pages is the last section; annex pages are switched on.
  Click(NamePoint(2));
  QTest::keyClick(Widget(), Qt::Key_Delete);
  ASSERT_EQ(Bands(), "S0 S1");
  m_view->GetList().GetAnnex()->SetAnnexEnabled(true);
  ASSERT_TRUE(m_view->GetList().GetAnnex()->IsAnnexEnabled());
  Click(PagePoint(1, 1));
  QTest::keyClick(Widget(), Qt::Key_Right);
  ASSERT_NE(m_view->GetCountEditor(), nullptr);
  EXPECT_EQ(m_view->GetCountSection(), nullptr);
  EXPECT_TRUE(m_view->GetCountEditor()->hasFocus());
  // The annex takes only a number or a pair with both bounds.
  m_view->GetCountEditor()->setText("2 -");
  QTest::keyClick(m_view->GetCountEditor(), Qt::Key_Return);
  EXPECT_TRUE(m_host.messages.contains("MSG_SH_DOCUMENT_TEMPALTE_THUMBNAIL_COUNT_INVALIDE"));
  EXPECT_EQ(m_view->GetList().GetAnnex()->GetCountText().Q(), "1");
  Click(PagePoint(1, 1));
  QTest::keyClick(Widget(), Qt::Key_Right);
  ASSERT_NE(m_view->GetCountEditor(), nullptr);
  m_view->GetCountEditor()->setText("2-3");
  QTest::keyClick(m_view->GetCountEditor(), Qt::Key_Return);
  EXPECT_EQ(m_view->GetList().GetAnnex()->GetMinimum(), 2);
  EXPECT_EQ(m_view->GetList().GetAnnex()->GetMaximum(), 3);
  // Each edit is undone in turn: the count, the annex, the deletion.
  Undo();
  EXPECT_EQ(m_view->GetList().GetAnnex()->GetMaximum(), 1);
  Undo();
  EXPECT_FALSE(m_view->GetList().GetAnnex()->IsAnnexEnabled());
  Undo();
  EXPECT_EQ(Bands(), "S0 S1 S2");
}

TEST_F(TemplateThumbnailWindow, AnEditorWhoseSectionIsDeletedElsewhereClosesWithoutApplying) {
  Click(NamePoint(1));
  QTest::keyClick(Widget(), Qt::Key_F2);
  ASSERT_NE(m_view->GetRenameEditor(), nullptr);
  m_view->GetRenameEditor()->setText("Typed");
  // Another pane of the editor deletes the section being renamed.
  Qel::CArray<Qel::CPtr<ITemplateNode>> nodes;
  nodes.Add(Qel::CPtr<ITemplateNode>(Section(1)));
  m_definition->GetTemplateNodes()->DeleteNodes(nodes);
  EXPECT_EQ(m_view->GetRenameEditor(), nullptr);
  EXPECT_EQ(Bands(), "S0 S2");
  EXPECT_FALSE(Grab().isNull());
  EXPECT_EQ(m_definition->GetTemplateNodes()->FindByName("Typed"), nullptr);
  Undo();
  EXPECT_EQ(Bands(), "S0 S1 S2");
  // A name change made elsewhere shows in the band at once.
  Section(1)->SetName("Renamed");
  EXPECT_EQ(Bands(), "S0 Renamed S2");
}

TEST_F(TemplateThumbnailWindow, SelectionAndFocusChangesRepaintOnlyWhatChanged) {
  Click(PagePoint(0, 0));
  m_view->TakeInvalidated();
  QTest::keyClick(Widget(), Qt::Key_Right);
  ASSERT_EQ(m_view->GetFocusedPage(), Band(0)->GetCell(1));
  EXPECT_EQ(m_view->TakeInvalidated(), QRegion(m_view->ContentToClient(Band(0)->GetCellRect(0))) +
                                           QRegion(m_view->ContentToClient(Band(0)->GetCellRect(1))));
  // A Ctrl-click on a section header while pages are selected changes nothing but the focus.
  Click(NamePoint(1), Qt::ControlModifier);
  const Qel::CRect header = Band(1)->GetPartRect(CLayoutTemplateWrapper::ZoneHeader);
  EXPECT_EQ(m_view->TakeInvalidated(),
            QRegion(m_view->ContentToClient(Band(0)->GetCellRect(1))) +
                QRegion(m_view->ContentToClient(Qel::CRect(0, header.top, m_view->GetLayoutWidth(), header.bottom))));
  EXPECT_TRUE(Band(0)->GetCell(1)->IsSelected());
}

TEST_F(TemplateThumbnailWindow, ArrowsAtTheEdgesOfAnUnchangedCountLeaveTheEditor) {
  // Left at the first page of S1 opens its count with the caret at the end.
  Click(PagePoint(1, 0));
  QTest::keyClick(Widget(), Qt::Key_Left);
  ASSERT_NE(m_view->GetCountEditor(), nullptr);
  QLineEdit* edit = m_view->GetCountEditor();
  EXPECT_EQ(edit->cursorPosition(), edit->text().size());
  // Right at the end goes back into S1's pages.
  QTest::keyClick(edit, Qt::Key_Right);
  EXPECT_EQ(m_view->GetCountEditor(), nullptr);
  EXPECT_TRUE(Widget()->hasFocus());
  EXPECT_EQ(m_view->GetFocusedPage(), Band(1)->GetCell(0));
  // Left at the start goes to the last page of S0.
  QTest::keyClick(Widget(), Qt::Key_Left);
  ASSERT_NE(m_view->GetCountEditor(), nullptr);
  QTest::keyClick(m_view->GetCountEditor(), Qt::Key_Home);
  QTest::keyClick(m_view->GetCountEditor(), Qt::Key_Left);
  EXPECT_EQ(m_view->GetCountEditor(), nullptr);
  EXPECT_EQ(m_view->GetFocusedPage(), Band(0)->GetCell(2));
  // A changed text stays in the editor: the arrow moves the caret.
  Click(PagePoint(1, 0));
  QTest::keyClick(Widget(), Qt::Key_Left);
  ASSERT_NE(m_view->GetCountEditor(), nullptr);
  QTest::keyClicks(m_view->GetCountEditor(), "-4");
  ASSERT_EQ(m_view->GetCountEditor()->text(), "1-4");
  QTest::keyClick(m_view->GetCountEditor(), Qt::Key_Right);
  EXPECT_NE(m_view->GetCountEditor(), nullptr);
  QTest::keyClick(m_view->GetCountEditor(), Qt::Key_Escape);
  EXPECT_EQ(Section(1)->GetMaxCount(), 1);
}

}  // namespace QV_FILE_NS
