// The whole form of a real document of a real definition in the form view: the main form's sections, page
// groups and their placeholder; the row layout of a sub-form and the designed layout; the table with its header
// (fitted and dragged widths) and the arrow keys across its cells; focus, wrap-around and attention; zoom.

#include "Services/DocumentEditorSettings.h"
#include "DocumentEditor/FieldValueFormat.h"
#include "DocumentEditor/FormView.h"
#include "DocumentEditor/MainFormControl.h"
#include "Services/MarkColorSettings.h"
#include "DocumentEditor/StaticControls.h"
#include "DocumentEditor/SubFormControl.h"
#include "DocumentEditor/TableControlHeader.h"
#include "DocumentEditor/TableFieldControl.h"
#include "DocumentEditor/TextFieldControl.h"
#include "DocumentEditor/TextFieldWindow.h"
#include "EngineDefinitions.h"
#include "EngineForms.h"
#include "EngineObjects.h"
#include "DocumentEditor/VantoDataFormManager.h"
#include "Explorer/Base/ExplorerFrame.h"
#include "TestSupport.h"
#include "Tools/FormTools.h"

#include <QApplication>
#include <QTest>
#include <QToolTip>
#include <QWidget>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace FormsController;

namespace {

// Each test gets a new project whose definition has the sections Head, Body and Pages, and a
// document with no view yet. Tests fill the document through Node and AddPage and then call
// OpenView. A test that changes the document with the view already open calls RecalcLayout before
// it looks at the controls again.
class FormViewTest : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterEngineClasses();
    // Settings that already have an instance are used as they are. Only when there is none does
    // the fixture load one, which it then owns, so the two pointers below stay empty in the other
    // case.
    if (!CDocumentEditorSettings::Instance())
      editorSettings = LoadDocumentEditorSettings("Shell\\FormViewTest\\DocumentFrame");
    if (!CMarkColorSettings::Instance()) markColors = LoadMarkColorSettings("Shell\\FormViewTest\\Colors");
    UsePredefinedFormSetting().Set(true);
    // Column widths outlive the view and the document they were dragged in. Without this call a
    // width dragged in one test would replace the fitted widths another test measures.
    CTableControlHeader::ForgetRememberedWidths();
    project = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    project->CreateProject(QvTest::NewTempDir(), "P", 0);
    definition = project->GetDocumentDefinitions()->AddNew("Claim");
    Qel::CPtr<ITemplateNodes> sections = definition->GetTemplateNodes();
    // If a new definition already has a section, it becomes Head instead of getting a second one
    // beside it. The tests reach the main form's children by index (Head's sub-form at 1, Body's
    // at 3, the page group at 4), so an extra section in front would shift them all.
    head = sections->GetCount() ? sections->GetAt(0) : sections->CreateNode(TNT_Section);
    head->SetName("Head");
    Qel::CPtr<ITemplateNode> name = head->GetChildNodes()->CreateNode(TNT_Text, "Name");
    name->SetTitle("Full name of the claimant");
    head->GetChildNodes()->CreateNode(TNT_Number, "Amount");
    Qel::CPtr<ITemplateNode> body = sections->CreateNode(TNT_Section, "Body");
    body->GetChildNodes()->CreateNode(TNT_Text, "Remark");
    auto* pages = dynamic_cast<ISectionTemplate*>(sections->CreateNode(TNT_Section, "Pages").Get());
    // With a minimum of zero a new document may have no page at all, which is the state the
    // placeholder test starts from.
    pages->SetMinCount(0);
    pages->SetMaxCount(5);
    pages->GetFields()->CreateNode(TNT_Text, "Note");
    Qel::CPtr<ITemplateNode> items = pages->GetFields()->CreateNode(TNT_Table, "Items");
    items->GetChildNodes()->CreateNode(TNT_Text, "Article");
    items->GetChildNodes()->CreateNode(TNT_Number, "Qty");
    items->GetChildNodes()->CreateNode(TNT_Checkmark, "Flag");
    batch = project->GetBatches()->AddNew("Monday");
    // The document is made last, when the definition has all its nodes. A test that adds fields to
    // the definition afterwards makes a new document for them instead of using this one.
    document = NewDocument("First");
  }
  Qel::CPtr<IDocument> NewDocument(const QString& name) {
    Qel::CPtr<IDocument> made = batch->GetDocuments()->AddNew(name);
    made->SetTemplate(definition.Get(), 0, 0);
    return made;
  }
  // Builds a view of the current document inside the host and lays it out. It overwrites `view`
  // without closing an earlier one, so a test that reopens the form calls DestroyWindow first. The
  // ASSERT in here returns only from this method; the calling test goes on.
  void OpenView(int width = 800, int height = 900) {
    host.resize(width, height);
    host.show();
    view = new CFormView;
    // The view deletes itself together with its window, which is why the fixture holds it by a
    // plain pointer and never deletes it.
    view->SetDeleteOnDestroy(true);
    ASSERT_TRUE(view->Create(&host, document.Get()));
    view->GetSafeHwnd()->setGeometry(0, 0, width, height);
    // The size is set after Create, so the form is laid out again for it, and pending events are
    // then handled before a test reads any rectangle.
    view->RecalcLayout(nullptr);
    QCoreApplication::processEvents();
  }
  void TearDown() override {
    // The view is destroyed while the project is still open, because its controls were made for
    // nodes of that project's document. A test may have opened no view, or have closed its own, so
    // the pointer is checked first.
    if (view && view->IsWindow()) view->DestroyWindow();
    host.hide();
    QCoreApplication::processEvents();
    // The designed-form test turns this setting off; it is put back here so that the change does
    // not reach the next test, even when that test stops halfway.
    UsePredefinedFormSetting().Set(true);
    if (project) project->CloseProject();
  }
  // Walks from the root node along a path whose numeric parts choose an instance and whose other
  // parts choose a child by name. "Pages/0/Items/1" goes to the child Pages, its instance 0, the
  // child Items and its instance 1. A part that is not found gives null. A node whose name is
  // itself a number cannot be reached this way.
  Qel::CPtr<IDocumentNode> Node(const QString& path, IDocument* of = nullptr) {
    Qel::CPtr<IDocumentNode> at = (of ? of : document.Get())->GetRootNode();
    for (const QString& part : path.split('/')) {
      bool isIndex = false;
      const int index = part.toInt(&isIndex);
      Qel::CPtr<IDocumentNodes> list = isIndex ? at->GetInstances() : at->GetChildren();
      if (!list) return nullptr;
      Qel::CPtr<IDocumentNode> next;
      // The loop does not stop at a match, so of several children with the same name the last one
      // is taken.
      for (int i = 0; i < list->GetCount(); ++i)
        if (isIndex ? i == index : list->GetAt(i)->GetName().Q() == part) next = list->GetAt(i);
      if (!next) return nullptr;
      at = next;
    }
    return at;
  }
  // The control belongs to the view that is open now. After the view is destroyed and opened
  // again, the control has to be looked up anew.
  CFieldControl* Control(const QString& path) {
    return view->GetRootControl()->FindNodeControl(Node(path).Get(), true);
  }
  // A page with a table of `rows` rows.
  void AddPage(int rows) {
    Qel::CPtr<IDocumentNodes> pages = Node("Pages")->GetInstances();
    // The new page is held directly and its table is found by name, so the caller need not know
    // the index the page received. With `rows` at 0 the last loop does nothing and the page's
    // table stays as the engine made it.
    Qel::CPtr<IDocumentNode> page = pages->InsertNew(-1);
    Qel::CPtr<IDocumentNodes> table;
    for (int i = 0; i < page->GetChildren()->GetCount(); ++i)
      if (page->GetChildren()->GetAt(i)->GetName().Q() == "Items")
        table = page->GetChildren()->GetAt(i)->GetInstances();
    for (int r = 0; r < rows; ++r) table->InsertNew(-1);
  }
  CTableFieldControl* Table(int page = 0) {
    return dynamic_cast<CTableFieldControl*>(Control(QStringLiteral("Pages/%1/Items").arg(page)));
  }
  int Margin() { return int(view->GetDeviceScale().Scale(10)); }
  // Rounds to the nearest pixel: 12 units at a scale of 1.25 give 15, and 11 units at 1.5 give 17,
  // since a half goes up.
  int Scaled(int n) { return int(std::llround(double(n) * view->GetDeviceScale().ToDouble())); }

  std::unique_ptr<CDocumentEditorSettings> editorSettings;
  std::unique_ptr<CMarkColorSettings> markColors;
  Qel::CPtr<IProject> project;
  Qel::CPtr<IDocumentTemplate> definition;
  Qel::CPtr<ITemplateNode> head;
  Qel::CPtr<IBatch> batch;
  Qel::CPtr<IDocument> document;
  QWidget host;
  // Not owned. After DestroyWindow it points to a deleted view until OpenView sets it again or the
  // test sets it to null.
  CFormView* view = nullptr;
};

// Relies on a caption being added directly before its field in the same parent. The result is null
// for a first child and for a field whose predecessor is something other than static text, as
// happens when a design gives the field no caption.
CStaticTextControl* FormViewCaptionOf(CControl* field) {
  CControl* parent = field->GetParent();
  const int index = parent->IndexOf(field);
  return index > 0 ? dynamic_cast<CStaticTextControl*>(parent->GetChild(index - 1)) : nullptr;
}

}  // namespace

// ---- main form

TEST_F(FormViewTest, TheMainFormStacksCaptionSubFormCaptionSubFormAndThePageGroupAtTheLeftEdge) {
  OpenView();
  CMainFormControl* root = view->GetRootControl();
  // Head and Body give a caption and a sub-form each, and Pages gives one group even while it has
  // no page: 2 + 2 + 1.
  ASSERT_EQ(root->GetChildCount(), 5);
  EXPECT_NE(dynamic_cast<CSubFormCaptionControl*>(root->GetChild(0)), nullptr);
  EXPECT_NE(dynamic_cast<CSubFormControl*>(root->GetChild(1)), nullptr);
  EXPECT_NE(dynamic_cast<CSubFormCaptionControl*>(root->GetChild(2)), nullptr);
  EXPECT_NE(dynamic_cast<CSubFormControl*>(root->GetChild(3)), nullptr);
  EXPECT_NE(dynamic_cast<CPageGroupControl*>(root->GetChild(4)), nullptr);
  // `y` carries the bottom of one child to the top of the next, so a gap or an overlap shows up at
  // the child that follows it.
  int y = 0;
  for (int i = 0; i < root->GetChildCount(); ++i) {
    const Qel::CRect r = root->GetChild(i)->GetRect();
    EXPECT_EQ(r.left, 0) << i;
    EXPECT_EQ(r.top, y) << i;
    y = r.bottom;
  }
}

TEST_F(FormViewTest, ThePlaceholderStandsAloneUntilTheFirstPageAndComesBackAfterTheLastIsDeleted) {
  OpenView();
  auto* group = dynamic_cast<CPageGroupControl*>(view->GetRootControl()->GetChild(4));
  ASSERT_NE(group, nullptr);
  ASSERT_EQ(group->GetChildCount(), 1);
  EXPECT_NE(dynamic_cast<CCreatePageControl*>(group->GetChild(0)), nullptr);

  // AddPage changes only the document, so the group's children are compared after a layout. The
  // same group pointer is used to the end: the layout has to exchange the group's children and
  // keep the group itself.
  AddPage(0);
  view->RecalcLayout(nullptr);
  ASSERT_EQ(group->GetChildCount(), 2) << "a caption above the new sub-form, no placeholder";
  EXPECT_NE(dynamic_cast<CSubFormCaptionControl*>(group->GetChild(0)), nullptr);
  EXPECT_NE(dynamic_cast<CSubFormControl*>(group->GetChild(1)), nullptr);
  EXPECT_EQ(group->GetChild(1)->GetRect().top, group->GetChild(0)->GetRect().bottom);

  Node("Pages")->GetInstances()->DeleteAt(0);
  view->RecalcLayout(nullptr);
  ASSERT_EQ(group->GetChildCount(), 1);
  EXPECT_NE(dynamic_cast<CCreatePageControl*>(group->GetChild(0)), nullptr);
}

TEST_F(FormViewTest, ALayoutForAFieldOfTheSecondSectionKeepsTheFirstSectionsSize) {
  OpenView();
  CMainFormControl* root = view->GetRootControl();
  // The rectangle is copied before the layout, so the comparison below covers the section's place
  // as well as its size.
  const Qel::CRect first = root->GetChild(1)->GetRect();
  CFieldControl* remark = Control("Body/Remark");
  ASSERT_NE(remark, nullptr);
  view->RecalcLayout(remark);
  EXPECT_EQ(root->GetChild(1)->GetRect(), first);
}

// ---- row layout

TEST_F(FormViewTest, RowsPutCaptionsLeftAndCentredWithAMarginOnEverySide) {
  OpenView();
  auto* section = dynamic_cast<CSubFormControl*>(view->GetRootControl()->GetChild(1));
  ASSERT_NE(section, nullptr);
  EXPECT_FALSE(section->UsesPredefinedForm()) << "no form was designed";
  const int m = Margin();
  CFieldControl* name = Control("Head/Name");
  CFieldControl* amount = Control("Head/Amount");
  CStaticTextControl* nameCaption = FormViewCaptionOf(name);
  CStaticTextControl* amountCaption = FormViewCaptionOf(amount);
  ASSERT_TRUE(nameCaption && amountCaption);
  // The width of the caption column is worked out from the captions' contents, not from their
  // placed rectangles, so it does not depend on the layout under test. With captions 150 and 50
  // wide and a margin of 10, both fields start at 150 + 20 = 170.
  const int widest = std::max(nameCaption->CalcContentSize().cx, amountCaption->CalcContentSize().cx);
  for (CFieldControl* field : {name, amount}) {
    const Qel::CRect f = field->GetRect(), c = FormViewCaptionOf(field)->GetRect();
    EXPECT_EQ(c.left, m);
    EXPECT_EQ(f.left, widest + 2 * m) << "fields start after the widest caption";
    // The taller of the two fills the row, so the smaller top is the row's top. In a row 20 high a
    // caption 14 high starts 3 below that, and the field starts at the top itself.
    const int rowTop = std::min(f.top, c.top), rowHeight = std::max(f.Height(), c.Height());
    EXPECT_EQ(c.top, rowTop + (rowHeight - c.Height()) / 2);
    EXPECT_EQ(f.top, rowTop + (rowHeight - f.Height()) / 2);
  }
  EXPECT_EQ(std::min(name->GetRect().top, nameCaption->GetRect().top), m);
  const Qel::CSize content = section->CalcContentSize();
  int right = 0, bottom = 0;
  for (int i = 0; i < section->GetChildCount(); ++i) {
    right = std::max(right, int(section->GetChild(i)->GetRect().right));
    bottom = std::max(bottom, int(section->GetChild(i)->GetRect().bottom));
  }
  EXPECT_EQ(content, Qel::CSize(right + m, bottom + m));
}

TEST_F(FormViewTest, ATableStandsUnderItsCaptionAndDoesNotWidenTheCaptionColumn) {
  AddPage(1);
  OpenView();
  CTableFieldControl* table = Table();
  ASSERT_NE(table, nullptr);
  CStaticTextControl* caption = FormViewCaptionOf(table);
  ASSERT_NE(caption, nullptr);
  const int m = Margin();
  EXPECT_EQ(table->GetRect().left, m);
  EXPECT_EQ(table->GetRect().top, caption->GetRect().bottom + m);
  CFieldControl* note = Control("Pages/0/Note");
  // Note is the only other captioned field on the page, so its caption alone sets the column. If
  // the table's caption were counted as well, a wider one would push this field to the right.
  EXPECT_EQ(note->GetRect().left, FormViewCaptionOf(note)->CalcContentSize().cx + 2 * m);
}

// ---- designed form

TEST_F(FormViewTest, ThePredefinedFormIsChosenOnlyWhenEveryConditionHolds) {
  const Qel::CUnicodeString marker(kDataFormCreatorMarker);
  // The first case meets every condition, and each later one breaks exactly one of them. The last
  // three change only the creator (lower case, a trailing space, empty), so the marker has to
  // match in case and length.
  struct CCase {
    bool setting, repeats, defined;
    QString creator;
    bool expected;
  } cases[] = {
      {true, false, true, marker.Q(), true},
      {false, false, true, marker.Q(), false},
      {true, true, true, marker.Q(), false},
      {true, false, false, marker.Q(), false},
      {true, false, true, marker.Q().toLower(), false},
      {true, false, true, marker.Q() + " ", false},
      {true, false, true, QString(), false},
  };
  for (const CCase& c : cases)
    EXPECT_EQ(ChoosePredefinedForm(c.setting, c.repeats, c.defined, c.creator), c.expected)
        << c.setting << c.repeats << c.defined << c.creator.toStdString();
}

TEST_F(FormViewTest, ADesignedSectionPlacesItsFieldsAtTheirScaledDesignAndALoneFieldIsStillShown) {
  Qel::CPtr<IFormControl> form =
      definition->GetFormLayouts()->GetSectionForm(dynamic_cast<ISectionTemplate*>(head.Get()));
  Qel::CPtr<ITemplateNodes> fields = head->GetChildNodes();
  const int32_t nameId = int32_t(fields->GetAt(0)->GetId()), amountId = int32_t(fields->GetAt(1)->GetId());
  Qel::CPtr<IFormControls> controls = form->GetChildControls();
  // A caption and its field share the field's id; the caption's key has FormKeyCaptionBit set in
  // addition. The field's own control below uses the plain id, which is how the two are told apart
  // and still belong together.
  controls->AddControl(FCK_StaticText, {10, 10, 60, 22}, int32_t(uint32_t(nameId) | FormKeyCaptionBit));
  controls->AddControl(FCK_Text, {70, 10, 200, 24}, nameId);
  // The amount has no caption in the design.
  controls->AddControl(FCK_Text, {70, 60, 200, 74}, amountId);
  OpenView();
  auto* section = dynamic_cast<CSubFormControl*>(view->GetRootControl()->GetChild(1));
  ASSERT_NE(section, nullptr);
  ASSERT_TRUE(section->UsesPredefinedForm());
  ASSERT_NE(section->GetArrangement(), nullptr);
  const Qel::rational s = view->GetDeviceScale();
  CFieldControl* name = Control("Head/Name");
  CFieldControl* amount = Control("Head/Amount");
  const Qel::CRect designedName = ScaleRectByRational({70, 10, 200, 24}, s.Numerator(), s.Denominator());
  // The designed right edge is only a minimum. At a scale of 2 the design gives 140 to 400;
  // content 300 wide starting at 140 moves the right edge to 440, while content 200 wide leaves it
  // at 400.
  EXPECT_EQ(name->GetRect().right,
            std::max<int>(designedName.right, name->GetRect().left + name->CalcContentSize().cx));
  EXPECT_EQ(FormViewCaptionOf(name)->GetRect().left,
            ScaleRectByRational({10, 10, 60, 22}, s.Numerator(), s.Denominator()).left);
  EXPECT_FALSE(amount->GetRect().IsRectEmpty()) << "a field without a caption in the design keeps a place";
  const Qel::CRect designedAmount = ScaleRectByRational({70, 60, 200, 74}, s.Numerator(), s.Denominator());
  EXPECT_EQ(amount->GetRect().left, designedAmount.left);
  // Only a lower bound is checked: the field may stand lower than designed, but not higher.
  EXPECT_GE(amount->GetRect().top, designedAmount.top);

  // With the setting off, the same section is shown in rows.
  view->DestroyWindow();
  UsePredefinedFormSetting().Set(false);
  OpenView();
  auto* rows = dynamic_cast<CSubFormControl*>(view->GetRootControl()->GetChild(1));
  EXPECT_FALSE(rows->UsesPredefinedForm());
  EXPECT_EQ(rows->GetArrangement(), nullptr);
  EXPECT_NE(FormViewCaptionOf(Control("Head/Amount")), nullptr) << "every field has its caption in rows";
}

// ---- table and header

TEST_F(FormViewTest, ColumnsFitTheirWidestCellOrCaptionOnAGridOf12UnitsAtMost360) {
  AddPage(2);
  // The title belongs to the template node, which the rows of the column share, so setting it
  // through one row's cell changes the caption of the whole column.
  Node("Pages/0/Items/1")->GetChildren()->GetAt(1)->GetTemplateNode()->SetTitle("Quantity of articles delivered");
  Qel::CPtr<IDocumentNode> row = Node("Pages/0/Items/1");
  row->GetChildren()->GetAt(0)->GetValue()->GetTextObject()->SetText(QString(200, 'W'), 0, 0);
  OpenView();
  CTableFieldControl* table = Table();
  ASSERT_NE(table, nullptr);
  CTableControlHeader* header = table->GetHeader();
  ASSERT_FALSE(header->AreColumnsDirty());
  ASSERT_EQ(header->GetColumnCount(), 3);
  EXPECT_EQ(header->GetColumnWidth(0), Scaled(360)) << "a long text is capped";
  const int unit = Scaled(12);
  for (int c = 1; c < 3; ++c) {
    const int width = header->GetColumnWidth(c);
    EXPECT_EQ(width % unit, 0) << c;
    // The widest cell is found over all rows: the table's children are its rows, and child `c` of
    // a row is the cell in that column.
    int needed = 0;
    for (int r = 0; r < table->GetChildCount(); ++r)
      needed =
          std::max(needed, int(dynamic_cast<CFieldControl*>(table->GetChild(r)->GetChild(c))->CalcRequiredSize().cx));
    EXPECT_GE(width, needed) << c;
    // Column 1's long title, not its short cells, decides its width: the caption is never cut ("Quantit").
    if (c == 1) {
      // Rounding the cells' width up to the grid leaves less than one unit to spare: with a unit
      // of 12, cells needing 50 give 60, which is 10 over. A spare of a whole unit or more
      // therefore has to come from the caption.
      EXPECT_GE(width - needed, unit) << "the caption widens the column";
    }
  }
  const Qel::CSize size = header->GetHeaderSize();
  EXPECT_EQ(size.cx, header->GetColumnWidth(0) + header->GetColumnWidth(1) + header->GetColumnWidth(2) + 4);
  // Cells stand at the column widths, one grid pixel apart, under the header.
  CControl* first = table->GetChild(0);
  EXPECT_EQ(first->GetRect().top, size.cy);
  EXPECT_EQ(first->GetChild(1)->GetRect().left, header->GetColumnWidth(0) + 1);
  EXPECT_EQ(table->GetChild(1)->GetRect().top, first->GetRect().bottom + 1);
  ASSERT_TRUE(header->IsWindow());
  EXPECT_EQ(header->GetSafeHwnd()->size(), QSize(size.cx, size.cy));
}

TEST_F(FormViewTest, ADraggedWidthStopsEightUnitsAfterThePreviousSplitterAndIsKeptAcrossDocumentsAndZoom) {
  AddPage(1);
  OpenView();
  CTableControlHeader* header = Table()->GetHeader();
  QWidget* widget = header->GetSafeHwnd();
  const int splitter = header->GetSplitterX(1);
  const int y = header->GetHeaderSize().cy / 2;
  // The three probes mark the ends of the range where a splitter can be caught: from 3 pixels
  // before it to 2 after it. A splitter at 200 is caught at 197 and at 202 but not at 203, where
  // -1 means no splitter.
  EXPECT_EQ(header->HitTestSplitter({splitter - 3, y}), 1);
  EXPECT_EQ(header->HitTestSplitter({splitter + 2, y}), 1);
  EXPECT_EQ(header->HitTestSplitter({splitter + 3, y}), -1);

  // The right button cancels a drag and keeps the widths.
  const int before = header->GetColumnWidth(1);
  QTest::mousePress(widget, Qt::LeftButton, {}, QPoint(splitter, y));
  ASSERT_EQ(header->GetDragColumn(), 1);
  QTest::mouseMove(widget, QPoint(splitter + 30, y));
  QTest::mousePress(widget, Qt::RightButton, {}, QPoint(splitter + 30, y));
  EXPECT_EQ(header->GetDragColumn(), -1);
  // The left button is still down when the drag is cancelled. Its release arrives afterwards and
  // must not apply the 30 pixels the pointer had moved.
  QTest::mouseRelease(widget, Qt::LeftButton, {}, QPoint(splitter + 30, y));
  EXPECT_EQ(header->GetColumnWidth(1), before);

  // Dragged far to the left, the splitter stops 8 scaled units after the one before it.
  QTest::mousePress(widget, Qt::LeftButton, {}, QPoint(splitter, y));
  QTest::mouseMove(widget, QPoint(2, y));
  QTest::mouseRelease(widget, Qt::LeftButton, {}, QPoint(2, y));
  EXPECT_EQ(header->GetDragColumn(), -1);
  // The limit is measured from the neighbouring splitter, not from the pointer: with splitter 0 at
  // 100 and a scale of 1, splitter 1 ends at 108 although the pointer went on to 2.
  EXPECT_EQ(header->GetSplitterX(1), header->GetSplitterX(0) + Scaled(8));
  const int narrow = header->GetColumnWidth(1);
  EXPECT_EQ(Table()->GetChild(0)->GetChild(1)->GetRect().Width(), narrow) << "the cells follow at once";

  // Another document's table shows the same column at the same width; so does another zoom, unscaled.
  Qel::CPtr<IDocument> second = NewDocument("Second");
  Qel::CPtr<IDocumentNode> page = Node("Pages", second.Get())->GetInstances()->InsertNew(-1);
  // Child 1 of a page is the table Items, after Note. It gets a row so that the second document
  // has cells under the same column.
  page->GetChildren()->GetAt(1)->GetInstances()->InsertNew(-1);
  view->SetDocument(second.Get());
  view->RecalcLayout(nullptr);
  CTableFieldControl* other = dynamic_cast<CTableFieldControl*>(
      view->GetRootControl()->FindNodeControl(page->GetChildren()->GetAt(1).Get(), true));
  ASSERT_NE(other, nullptr);
  // Kept unscaled, the width comes back within the rounding of the two conversions.
  EXPECT_NEAR(other->GetHeader()->GetColumnWidth(1), narrow, 1);
  // Worked out before the zoom changes, because GetDeviceScale gives the new scale afterwards. A
  // width of 20 at a scale of 2 is 10 unscaled, and 15 is then expected at a scale of 1.5.
  const double unscaled = narrow / view->GetDeviceScale().ToDouble();
  view->SetZoomPreset(CScaledView::ID_ZOOM_PRESET_FIRST);
  other = dynamic_cast<CTableFieldControl*>(
      view->GetRootControl()->FindNodeControl(page->GetChildren()->GetAt(1).Get(), true));
  EXPECT_NEAR(other->GetHeader()->GetColumnWidth(1), unscaled * view->GetDeviceScale().ToDouble(), 1.0);
  view->SetZoomPreset(CScaledView::ID_ZOOM_PRESET_FIRST + 2);
}

TEST_F(FormViewTest, ArrowKeysAtTheTextEndsMoveAcrossCellsAndRowsAndStopAtTheTableEdges) {
  AddPage(2);
  OpenView();
  CTableFieldControl* table = Table();
  CControl* row0 = table->GetChild(0);
  CControl* row1 = table->GetChild(1);
  // Keys go to the active field's own window, as typed keys would, and not to the view. An ASSERT
  // that fails in here leaves only the lambda, so the test goes on with its next check.
  auto press = [&](int key) {
    CControl* active = view->GetActiveControl();
    ASSERT_NE(active, nullptr);
    ASSERT_NE(active->GetWindow(), nullptr);
    QTest::keyClick(active->GetWindow()->GetSafeHwnd(), Qt::Key(key));
    // Two passes, so that events posted while the first ones are handled also get their turn
    // before the test reads the active control.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
  };
  view->SetActiveControl(row0->GetChild(1));
  ASSERT_EQ(view->GetActiveControl(), row0->GetChild(1));
  // This cell is empty, so its caret is at the start and the end of the text at once, and a single
  // Right or Left already leaves the cell.
  press(Qt::Key_Right);
  EXPECT_EQ(view->GetActiveControl(), row0->GetChild(2));
  view->SetActiveControl(row0->GetChild(1));
  press(Qt::Key_Up);
  EXPECT_EQ(view->GetActiveControl(), row0->GetChild(1)) << "the first row keeps the focus going up";
  press(Qt::Key_Down);
  EXPECT_EQ(view->GetActiveControl(), row1->GetChild(1));
  press(Qt::Key_Down);
  EXPECT_EQ(view->GetActiveControl(), row1->GetChild(1)) << "the last row keeps the focus going down";
  view->SetActiveControl(row1->GetChild(0));
  press(Qt::Key_Left);
  EXPECT_EQ(view->GetActiveControl(), row0->GetChild(2)) << "to the last cell of the previous row";
  // Typed text keeps Left inside the text until the caret is at its start.
  view->SetActiveControl(row1->GetChild(1));
  // After typing, the caret stands behind the 2. Left moves it between the two digits, which is
  // not yet the start of the text, so the cell keeps the focus.
  QTest::keyClicks(view->GetActiveControl()->GetWindow()->GetSafeHwnd(), "12");
  press(Qt::Key_Left);
  EXPECT_EQ(view->GetActiveControl(), row1->GetChild(1));
}

TEST_F(FormViewTest, ASharedCellEdgeShowsTheMoreSevereStateOfItsTwoCells) {
  AddPage(1);
  OpenView();
  CControl* row = Table()->GetChild(0);
  EXPECT_EQ(CTableRowControl::GetCellState(row->GetChild(0)), 0);
  dynamic_cast<CFieldControl*>(row->GetChild(1))->SetHighlighted(true);
  EXPECT_EQ(CTableRowControl::GetCellState(row->GetChild(1)), 3);
  auto* tableRow = dynamic_cast<CTableRowControl*>(row);
  EXPECT_EQ(tableRow->GetNeighbourCell(row->GetChild(0), Wex::VK_RIGHT), row->GetChild(1));
  // The cell is the first one of the first row, so there is no neighbour above it or to its left,
  // and null is the answer in both directions.
  EXPECT_EQ(tableRow->GetNeighbourCell(row->GetChild(0), Wex::VK_UP), nullptr);
  EXPECT_EQ(tableRow->GetNeighbourCell(row->GetChild(0), Wex::VK_LEFT), nullptr);
}

// ---- focus, navigation and zoom

namespace {

// A field whose edits the engine refuses: stands for a value the field cannot store.
class CFormViewRefusingField : public CTextFieldControl {
public:
  using CTextFieldControl::CTextFieldControl;
  // The field counts as modified only while it has a window. Activating it is therefore not
  // hindered, but every attempt to leave it has edits to commit, and CommitChanges refuses them.
  bool IsModified() const override { return GetWindow() != nullptr; }
  bool CommitChanges() override { return false; }
};

}  // namespace

TEST_F(FormViewTest, AFieldThatRefusesItsEditsKeepsTheFocusAndItsWindow) {
  OpenView();
  auto* section = dynamic_cast<CSubFormControl*>(view->GetRootControl()->GetChild(1));
  // A refusing field for the remark stands last in the head section.
  Qel::CPtr<IDocumentNode> remark = Node("Body/Remark");
  // The caption is added before its field, the order in which rows pair the two. The section takes
  // ownership of both, so `refusing` is only borrowed.
  section->AddChildControl(std::make_unique<CStaticTextControl>(view, remark.Get()));
  auto* refusing = static_cast<CFormViewRefusingField*>(
      section->AddChildControl(std::make_unique<CFormViewRefusingField>(view, remark.Get(), nullptr)));
  view->RecalcLayout(nullptr);
  view->SetActiveControl(refusing);
  ASSERT_EQ(view->GetActiveControl(), refusing);
  // The undo state is taken before the refused step and compared after it, so the test holds
  // whether or not the setup left something to undo.
  const int undoable = Qel::CheckedCast<IUndoable>(project)->GetUndoStack()->CanUndo();
  view->SetActiveControl(Control("Head/Name"));
  EXPECT_EQ(view->GetActiveControl(), refusing);
  EXPECT_NE(refusing->GetWindow(), nullptr);
  EXPECT_EQ(Qel::CheckedCast<IUndoable>(project)->GetUndoStack()->CanUndo(), bool(undoable))
      << "the refused step leaves nothing to undo";
  EXPECT_FALSE(view->CommitActiveField(true));
}

TEST_F(FormViewTest, NextAndPreviousFieldWrapWhileTheAttentionSearchStopsAtTheEnd) {
  OpenView();
  // With null as the starting point, the search forward gives the first field of the form and the
  // search backward the last.
  CControl* first = view->GetNextActivatable(nullptr, true);
  CControl* last = view->GetNextActivatable(nullptr, false);
  ASSERT_NE(first, last);
  EXPECT_EQ(view->GetActiveControl(), first) << "a new form starts at its first field";
  view->SetActiveControl(last);
  view->SendMessage(Wex::WM_COMMAND, ID_FORM_NEXT_FIELD, 0);
  EXPECT_EQ(view->GetActiveControl(), first);
  view->SendMessage(Wex::WM_COMMAND, ID_FORM_PREVIOUS_FIELD, 0);
  EXPECT_EQ(view->GetActiveControl(), last);
  EXPECT_FALSE(view->GoToNextAttention(true, false)) << "nothing needs attention after the last field";
  EXPECT_EQ(view->GetActiveControl(), last);
}

TEST_F(FormViewTest, AZoomChangeKeepsTheActiveFieldVisible) {
  AddPage(8);
  OpenView(400, 200);
  CTableFieldControl* table = Table();
  // The last of the rows in a view only 200 high: the field has to be scrolled to, and a change of
  // zoom moves it a long way from where it stood.
  CControl* deep = table->GetChild(table->GetChildCount() - 1)->GetChild(0);
  view->SetActiveControl(deep);
  auto visible = [&] {
    // The cell's rectangle is relative to its row, so it is translated from there into the view's
    // window before it is compared with the client area. A field that is only partly in view
    // counts as visible.
    const Qel::CRect at = deep->GetParent()->RectToWindow(view, deep->GetRect());
    return view->GetClientRect().Intersects(at) ? ::testing::AssertionSuccess()
                                                : ::testing::AssertionFailure() << at.Q().y();
  };
  EXPECT_TRUE(visible());
  for (Wex::UINT preset = CScaledView::ID_ZOOM_PRESET_FIRST; preset <= CScaledView::ID_ZOOM_PRESET_LAST; ++preset) {
    view->SetZoomPreset(preset);
    QCoreApplication::processEvents();
    // The same control pointer is compared at each preset, so zooming has to keep the controls as
    // well as the focus.
    EXPECT_EQ(view->GetActiveControl(), deep);
    EXPECT_TRUE(visible()) << preset;
  }
  view->SetZoomPreset(CScaledView::ID_ZOOM_PRESET_FIRST + 2);
}

TEST_F(FormViewTest, TheFormAnswersTheObjectRequestWithItsActiveFieldsNode) {
  OpenView();
  view->SetActiveControl(Control("Head/Amount"));
  CObjectGroups groups;
  // SendMessage returns only after the view has handled the message, so the address of a local
  // variable can be passed for the view to fill.
  view->SendMessage(Wex::RegisterWindowMessage(WM_ORVYN_PELLOMAR8_GETOBJECTS), 0, Wex::LPARAM(&groups));
  ASSERT_EQ(groups.size(), 1u);
  ASSERT_EQ(groups[0]->size(), 1u);
  EXPECT_EQ((*groups[0])[0].Get(), static_cast<Qel::IObject*>(Node("Head/Amount").Get()));
}

}  // namespace QV_FILE_NS

// ---- drawing and the measured part of a long form

namespace QV_FILE_NS {
namespace {

// Pixels inside the field's frame (in the grabbed view) that are much darker than the field's background: its text.
int FormViewDarkPixelsIn(const QImage& image, const Qel::CRect& rect) {
  int dark = 0;
  // Two pixels are left out on every side so that the frame is not counted as text: a field from
  // 100 to 120 is read from 102 to 117. Points outside the image are skipped, so a field that was
  // not grabbed counts as having no text.
  for (int y = rect.top + 2; y < rect.bottom - 2; ++y)
    for (int x = rect.left + 2; x < rect.right - 2; ++x)
      if (image.rect().contains(x, y) && qGray(image.pixel(x, y)) < 96) ++dark;
  return dark;
}

}  // namespace

TEST_F(FormViewTest, InactiveTextFieldsDrawTheirTextInSectionsPagesAndTables) {
  AddPage(1);
  Node("Head/Amount")->GetValue()->GetTextObject()->SetText("4711", 0, 0);
  Node("Body/Remark")->GetValue()->GetTextObject()->SetText("Remark text", 0, 0);
  Node("Pages/0/Note")->GetValue()->GetTextObject()->SetText("Note text", 0, 0);
  Node("Pages/0/Items/0/Article")->GetValue()->GetTextObject()->SetText("Paper", 0, 0);
  // The view stands where a frame puts it, away from its window's corner.
  OpenView();
  // The host is enlarged so that the whole view still fits at its new place: 240 + 900 = 1140 of
  // 1200 in height, and 40 + 800 = 840 of 900 in width.
  host.resize(900, 1200);
  view->GetSafeHwnd()->setGeometry(40, 240, 800, 900);
  QCoreApplication::processEvents();
  struct {
    const char* path;
    bool hasText;
  } const cases[] = {
      {"Head/Amount", true},          {"Body/Remark", true}, {"Pages/0/Note", true}, {"Pages/0/Items/0/Article", true},
      {"Pages/0/Items/0/Qty", false},
  };
  // The first field is the active one, edited in its window; the others are drawn by the form itself.
  ASSERT_EQ(view->GetActiveControl(), Control("Head/Name"));
  const QImage image = host.grab().toImage();
  for (const auto& entry : cases) {
    CFieldControl* field = Control(entry.path);
    ASSERT_TRUE(field) << entry.path;
    const Qel::CRect at = field->GetParent()->RectToWindow(view, field->GetRect());
    // A field out of view would give a count of zero, which would pass for the empty cell without
    // showing anything, so visibility is required first.
    ASSERT_TRUE(view->GetClientRect().Intersects(at)) << entry.path;
    Qel::CRect inHost = at;
    // The rectangle is in the view's coordinates but the image is of the host, so it is moved by
    // the view's position: a field at (10, 20) is read at (50, 260).
    inHost.OffsetRect(40, 240);
    const int dark = FormViewDarkPixelsIn(image, inHost);
    if (entry.hasText)
      EXPECT_GT(dark, 10) << entry.path;
    else
      EXPECT_EQ(dark, 0) << entry.path;
  }
}

}  // namespace QV_FILE_NS

namespace QV_FILE_NS {
namespace {

// The rectangle of a control in the coordinates of the form's root.
Qel::CRect FormViewRectInForm(CControl* control) {
  // Each rectangle is relative to its parent, so the corners of the parents are added up, leaving
  // out the root itself. A field at 30 in a section at 40 is at 70. The scroll position plays no
  // part, so results from differently scrolled views can be compared.
  Qel::CRect rect = control->GetRect();
  for (CControl* above = control->GetParent(); above && above->GetParent(); above = above->GetParent())
    rect.OffsetRect(above->GetRect().TopLeft());
  return rect;
}

}  // namespace

TEST_F(FormViewTest, ALongFormMeasuresWhatIsShownAndTheRestAsTheViewScrollsOrFocusGoesThere) {
  // 300 fields, every seventh with two lines: an estimate of one line is wrong for those.
  for (int i = 0; i < 300; ++i) head->GetChildNodes()->CreateNode(TNT_Text, QStringLiteral("Extra%1").arg(i));
  // The fixture's document was made before these fields were added to the definition, so a new one
  // is needed to hold them.
  document = NewDocument("Long");
  for (int i = 0; i < 300; ++i)
    Node(QStringLiteral("Head/Extra%1").arg(i))
        ->GetValue()
        ->GetTextObject()
        ->SetText(i % 7 ? QStringLiteral("Value %1").arg(i) : QStringLiteral("First line\nsecond line %1").arg(i), 0,
                  0);
  // The same form measured whole: a view as tall as the form.
  OpenView(800, 40000);
  std::vector<Qel::CRect> whole;
  for (int i = 0; i < 300; ++i) whole.push_back(FormViewRectInForm(Control(QStringLiteral("Head/Extra%1").arg(i))));
  const Qel::CSize wholeSize = view->GetScrollSize();
  view->DestroyWindow();
  view = nullptr;

  OpenView(800, 300);
  CTextFieldControl* last = dynamic_cast<CTextFieldControl*>(Control("Head/Extra299"));
  ASSERT_TRUE(last);
  EXPECT_FALSE(last->GetOwnText()->IsLayoutValid()) << "far below the view: not laid out on opening";
  // Six of these forty fields have two lines (0, 7, 14, 21, 28 and 35). If one of them were still
  // estimated at one line, every row after it would stand too high.
  for (int i = 0; i < 40; ++i)
    EXPECT_EQ(FormViewRectInForm(Control(QStringLiteral("Head/Extra%1").arg(i))), whole[size_t(i)]) << i;

  // Scrolling down step by step measures the rows the view comes to; each row shown is where the whole form has it.
  while (view->GetScrollPosition().y + view->GetClientRect().Height() < view->GetScrollSize().cy) {
    // Stops the test if the view cannot move although the end has not been reached; otherwise the
    // loop would never finish.
    ASSERT_TRUE(view->Scroll(0, 250));
    QCoreApplication::processEvents();
  }
  EXPECT_EQ(view->GetScrollSize(), wholeSize);
  EXPECT_EQ(FormViewRectInForm(last), whole[299]);

  // Focus that jumps to the last field measures the rows above it first, in a freshly opened view.
  view->DestroyWindow();
  view = nullptr;
  // The previous view had measured every row while scrolling, so only a new one shows that the
  // jump itself gets the rows above measured.
  OpenView(800, 300);
  last = dynamic_cast<CTextFieldControl*>(Control("Head/Extra299"));
  view->SetActiveControl(last);
  EXPECT_EQ(view->GetActiveControl(), last);
  EXPECT_EQ(FormViewRectInForm(last), whole[299]);
  const Qel::CRect shown = last->GetParent()->RectToWindow(view, last->GetRect());
  EXPECT_TRUE(view->GetClientRect().Intersects(shown)) << shown.Q().y();
  ASSERT_TRUE(last->GetWindow());
  // The edit window has to stand at the field's final place. If it had been placed before the rows
  // above were measured, it would have stayed where the estimate put the field.
  EXPECT_EQ(last->GetWindow()->GetSafeHwnd()->geometry(), shown.Q());
}

}  // namespace QV_FILE_NS

namespace QV_FILE_NS {

// The pointer resting on an inactive field, no button down, as the window system delivers it: the form's tip then
// shows the field's value in its language, and moving on to a field without a value takes the tip away.
TEST_F(FormViewTest, APointerRestingOnAFieldShowsItsFormattedValueAsTheTip) {
  Node("Head/Amount")->GetValue()->GetTextObject()->SetText("4711.5", 0, 0);
  OpenView();
  QWidget* widget = view->GetSafeHwnd();
  const Qel::CPtr<IFieldValue> amount = Node("Head/Amount")->GetValue();
  ASSERT_EQ(amount->GetValueType(), FVT_Number);
  // The expected text comes from the same formatter and the field's own value, so the test does
  // not depend on the decimal separator of the language in use.
  const QString expected = FormatNumberForField(amount->GetNumberValue().Get(), 0).Q();
  ASSERT_FALSE(expected.isEmpty());

  // The amount comes a second time after the field without a value, so the tip also has to return
  // once it has been taken away.
  struct {
    const char* path;
    QString tip;
  } const cases[] = {{"Head/Amount", expected}, {"Body/Remark", QString()}, {"Head/Amount", expected}};
  for (const auto& entry : cases) {
    CFieldControl* field = Control(entry.path);
    ASSERT_TRUE(field) << entry.path;
    ASSERT_NE(view->GetActiveControl(), field) << entry.path << ": the tip of an inactive field";
    const QPoint at = field->GetParent()->RectToWindow(view, field->GetRect()).Q().center();
    QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(widget->mapToGlobal(at)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    // The move is sent before the tip request, in the order a real pointer causes them, and both
    // carry the same point in the view's coordinates.
    QApplication::sendEvent(widget, &move);
    QHelpEvent help(QEvent::ToolTip, at, widget->mapToGlobal(at));
    QApplication::sendEvent(widget, &help);
    // A widget without a tip leaves the request unanswered: no tip comes up.
    EXPECT_EQ(help.isAccepted(), !entry.tip.isEmpty()) << entry.path;
    if (!entry.tip.isEmpty()) {
      EXPECT_EQ(QToolTip::text(), entry.tip) << entry.path;
    }
  }
  // Qt has one tooltip for the whole application, so it is hidden here and does not stay up into
  // the next test.
  QToolTip::hideText();
}

}  // namespace QV_FILE_NS
