// The document form's control tree on a real document of a real project, shown by the form view in a real window:
// what a resize or a move repaints, nested updates, instances added, inserted and deleted through the field's
// commands (one undo step each), the frames around fields, the field tip and the create-page prompt.

#include "DocumentEditor/ControlWindow.h"
#include "Services/DocumentEditorSettings.h"
#include "DocumentEditor/DocumentFormView.h"
#include "DocumentEditor/FieldToolTip.h"
#include "Services/MarkColorSettings.h"
#include "DocumentEditor/StaticControls.h"
#include "EngineDefinitions.h"
#include "EngineObjects.h"
#include "QelMessage.h"
#include "TestSupport.h"
#include "WexApp.h"
#include "WexMenu.h"

#include <QApplication>
#include <QMenu>
#include <QPaintEvent>
#include <QWidget>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace FormsController;

namespace {

// Records the regions a widget is asked to paint.
class CFormPaintRecorder : public QObject {
public:
  // The recorder works as an event filter, so the widget needs no subclass. Recording starts here,
  // so paints still pending from earlier steps must be flushed before one is built.
  explicit CFormPaintRecorder(QWidget* widget) : m_widget(widget) { widget->installEventFilter(this); }
  // The widget may be destroyed before the recorder. The QPointer is null by then, and the filter
  // is not removed from a dead object.
  ~CFormPaintRecorder() override {
    if (m_widget) m_widget->removeEventFilter(this);
  }
  QRegion painted;

protected:
  // Regions are added up, so several paint events between two checks compare as one. Returning
  // false passes the event on, and the widget still paints itself.
  bool eventFilter(QObject* object, QEvent* event) override {
    if (object == m_widget && event->type() == QEvent::Paint) painted += static_cast<QPaintEvent*>(event)->region();
    return false;
  }

private:
  QPointer<QWidget> m_widget;
};

// Gives each test a new project in its own temporary directory, with one document whose form has a
// fixed section "Head" and a repeatable section "Pages" holding a text field and a table. The view
// is a child of the host window, and tests reach nodes and controls by path through Node and
// Control.
class FormControlTree : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterEngineClasses();
    // The settings are reached through a global instance. One is loaded here when none exists yet,
    // and the fixture then owns it for the length of the test.
    if (!CDocumentEditorSettings::Instance())
      editorSettings = LoadDocumentEditorSettings("Shell\\FormControlTreeTest\\DocumentFrame");
    if (!CMarkColorSettings::Instance()) markColors = LoadMarkColorSettings("Shell\\FormControlTreeTest\\Colors");
    project = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    project->CreateProject(QvTest::NewTempDir(), "P", 0);
    definition = project->GetDocumentDefinitions()->AddNew("Claim");
    Qel::CPtr<ITemplateNodes> sections = definition->GetTemplateNodes();
    // A new definition may already hold a section. It is reused as "Head", so a second one does
    // not stand in front of it.
    Qel::CPtr<ITemplateNode> head = sections->GetCount() ? sections->GetAt(0) : sections->CreateNode(TNT_Section);
    head->SetName("Head");
    head->GetChildNodes()->CreateNode(TNT_Text, "Name");
    head->GetChildNodes()->CreateNode(TNT_Number, "Amount");
    auto* pages = dynamic_cast<ISectionTemplate*>(sections->CreateNode(TNT_Section, "Pages").Get());
    // With a minimum of zero the section starts without instances, which the create-page prompt
    // test relies on. The maximum of five leaves room for the three instances the command test
    // reaches.
    pages->SetMinCount(0);
    pages->SetMaxCount(5);
    pages->GetFields()->CreateNode(TNT_Text, "Note");
    // A table inside the repeatable section gives the tests a field whose nearest collection is
    // the table's rows and not the section's instances.
    Qel::CPtr<ITemplateNode> items = pages->GetFields()->CreateNode(TNT_Table, "Items");
    items->GetChildNodes()->CreateNode(TNT_Text, "Article");
    batch = project->GetBatches()->AddNew("Monday");
    document = batch->GetDocuments()->AddNew("First");
    document->SetTemplate(definition.Get(), 0, 0);
    host.resize(700, 900);
    host.show();
    view = new CDocumentFormView;
    // The view deletes itself when its window is destroyed, so the fixture holds it as a plain
    // pointer and must not delete it.
    view->SetDeleteOnDestroy(true);
    // A failure here leaves SetUp at once and the test body is skipped, but TearDown still runs.
    // That is why TearDown checks the view and its window first.
    ASSERT_TRUE(view->Create(&host, document.Get()));
    view->GetSafeHwnd()->setGeometry(0, 0, 700, 900);
    view->RecalcLayout(nullptr);
    // Delivers the events caused by showing the window, the first paint among them, before a test
    // starts to measure.
    QCoreApplication::processEvents();
  }
  void TearDown() override {
    // The view goes before the project is closed, because its controls refer to nodes of the
    // project's document.
    if (view && view->IsWindow()) view->DestroyWindow();
    host.hide();
    QCoreApplication::processEvents();
    if (project) project->CloseProject();
  }

  // Follows a path from the root node: a numeric part picks an instance by index, another part
  // picks a child by name. "Pages/0/Note" is the child "Pages", its instance 0, then that
  // instance's child "Note". The result is null as soon as a part is not found, so a caller that
  // dereferences it must know the path exists.
  Qel::CPtr<IDocumentNode> Node(const QString& path) {
    Qel::CPtr<IDocumentNode> at = document->GetRootNode();
    for (const QString& part : path.split('/')) {
      bool isIndex = false;
      const int index = part.toInt(&isIndex);
      Qel::CPtr<IDocumentNodes> list = isIndex ? at->GetInstances() : at->GetChildren();
      if (!list) return nullptr;
      Qel::CPtr<IDocumentNode> next;
      // The loop does not stop at a match, so among children of the same name the last one is
      // taken.
      for (int i = 0; i < list->GetCount(); ++i)
        if (isIndex ? i == index : list->GetAt(i)->GetName().Q() == part) next = list->GetAt(i);
      if (!next) return nullptr;
      at = next;
    }
    return at;
  }
  // The control is looked up again from its node on each call. Tests use this after changes to the
  // collection, since a pointer kept from before may belong to a deleted control.
  CFieldControl* Control(const QString& path) {
    return view->GetRootControl()->FindNodeControl(Node(path).Get(), true);
  }
  Qel::CPtr<IUndoStack> UndoStack() { return Qel::CheckedCast<IUndoable>(project)->GetUndoStack(); }
  int Instances() { return Node("Pages")->GetInstances()->GetCount(); }
  // Where a control's rectangle lies in the view's client area.
  QRect InView(CControl* control) { return control->GetParent()->RectToWindow(view, control->GetRect()).Q(); }

  std::unique_ptr<CDocumentEditorSettings> editorSettings;
  std::unique_ptr<CMarkColorSettings> markColors;
  Qel::CPtr<IProject> project;
  Qel::CPtr<IDocumentTemplate> definition;
  Qel::CPtr<IBatch> batch;
  Qel::CPtr<IDocument> document;
  QWidget host;
  CDocumentFormView* view = nullptr;
};

}  // namespace

TEST_F(FormControlTree, AResizeRepaintsTheTwoWidenedStripsAndAMoveBothRectangles) {
  CFieldControl* name = Control("Head/Name");
  ASSERT_NE(name, nullptr);
  const Qel::CSize margin = name->GetParent()->GetChildMargin(name);
  ASSERT_GT(margin.cx, 0) << "a bordered field is repainted with its frame";
  const Qel::CRect old = name->GetRect();
  // The control's rectangle is in its parent's coordinates and paint regions are in the view's.
  // The difference of the two top left corners turns one into the other.
  const QPoint shift = InView(name).topLeft() - QPoint(old.left, old.top);
  // Anything still waiting to be painted would otherwise be counted as part of the resize.
  QCoreApplication::processEvents();

  CFormPaintRecorder resize(view->GetSafeHwnd());
  // The field grows by 30 to the right and 10 downwards, and its top left corner stays. What
  // changes is an L shape: a strip 30 wide over the full new height, and a strip 10 high under the
  // old width.
  const Qel::CRect grown(old.left, old.top, old.right + 30, old.bottom + 10);
  name->SetRect(grown);
  QCoreApplication::processEvents();
  QRegion strips;
  for (Qel::CRect strip : {Qel::CRect(old.right, old.top, grown.right, grown.bottom),
                           Qel::CRect(old.left, old.bottom, old.right, grown.bottom)}) {
    // The widened strips overlap at the corner. Adding them to a region merges the overlap, so the
    // comparison does not depend on how the area is cut up.
    strip.InflateRect(margin.cx, margin.cy);
    strips += strip.Q().translated(shift);
  }
  EXPECT_EQ(resize.painted, strips) << "only the strips the size changed, widened by the child margin";

  // A second recorder starts with an empty region. The first is still attached and goes on
  // collecting, but its result has already been compared.
  CFormPaintRecorder move(view->GetSafeHwnd());
  Qel::CRect moved = grown;
  moved.OffsetRect(40, 25);
  name->SetRect(moved);
  QCoreApplication::processEvents();
  // The old place has to be repainted to clear the field from it and the new one to show it, each
  // with the margin for the frame.
  QRegion both;
  for (Qel::CRect r : {grown, moved}) {
    r.InflateRect(margin.cx, margin.cy);
    both += r.Q().translated(shift);
  }
  EXPECT_EQ(move.painted, both);
}

TEST_F(FormControlTree, NestedUpdatesLayTheFormOutOnceAndAnUnbalancedEndIsAnInternalError) {
  // The form has already been laid out during SetUp, so the counts are compared with this starting
  // value and not with zero.
  const int before = view->GetLayoutCount();
  view->BeginUpdate();
  view->BeginUpdate();
  // Two requests, one for the whole form and one for a single control, are held back by the open
  // updates and end in one layout.
  view->RecalcLayout(nullptr);
  view->RecalcLayout(Control("Head/Name"));
  view->EndUpdate();
  EXPECT_EQ(view->GetLayoutCount(), before) << "the inner end leaves the layout pending";
  view->EndUpdate();
  EXPECT_EQ(view->GetLayoutCount(), before + 1);
  view->BeginUpdate();
  view->EndUpdate();
  EXPECT_EQ(view->GetLayoutCount(), before + 1) << "nothing pending, no layout";
  // Each BeginUpdate above has been matched by now, so this end has no begin.
  EXPECT_THROW(view->EndUpdate(), Qel::CInternalError);
}

TEST_F(FormControlTree, TheCreatePagePromptMakesTheFirstInstanceInOneUndoStep) {
  ASSERT_EQ(Instances(), 0);
  CFieldControl* pages = Control("Pages");
  ASSERT_NE(pages, nullptr);
  // Without instances the section control holds the prompt as its single child.
  ASSERT_EQ(pages->GetChildCount(), 1);
  auto* prompt = dynamic_cast<CCreatePageControl*>(pages->GetChild(0));
  ASSERT_NE(prompt, nullptr);
  EXPECT_EQ(prompt->GetPrompt(), Qel::CMessage("MSG_SH_CREATE_PAGE_INSTANCE_PROMPT", "Pages"));
  // The click the person makes, through the view.
  const QPoint at = InView(prompt).center();
  // The message carries client coordinates of the view, so the view itself has to find the prompt
  // under the point and pass the click on.
  view->SendMessage(Wex::WM_LBUTTONDOWN, Wex::MK_LBUTTON, Wex::MAKELPARAM(at.x(), at.y()));
  EXPECT_EQ(Instances(), 1);
  ASSERT_NE(Control("Pages/0/Note"), nullptr);
  for (int i = 0; i < pages->GetChildCount(); ++i)
    EXPECT_EQ(dynamic_cast<CCreatePageControl*>(pages->GetChild(i)), nullptr) << "the prompt went with the instance";
  EXPECT_EQ(view->GetHotControl(), nullptr) << "the prompt is gone and no longer hot";
  // One undo must take back all the click did. If creating the page took several steps, an
  // instance could remain here.
  UndoStack()->Undo();
  EXPECT_EQ(Instances(), 0);
  // The section's control is the same object through the click and the undo. Its children are
  // exchanged, so they are fetched again.
  ASSERT_EQ(pages->GetChildCount(), 1);
  EXPECT_NE(dynamic_cast<CCreatePageControl*>(pages->GetChild(0)), nullptr) << "and came back with the undo";
  UndoStack()->Redo();
  EXPECT_EQ(Instances(), 1);
  // The redo has left one instance, and creating a first one is refused when there is one already.
  // The control is built directly on the node because the form no longer shows a prompt.
  EXPECT_THROW(CCreatePageControl(view, Node("Pages").Get()).CreateFirstInstance(), Qel::CInternalError);
}

TEST_F(FormControlTree, InstanceCommandsAreOneUndoStepEachAndTheChildrenFollowTheCollection) {
  Qel::CPtr<IDocumentNodes> pages = Node("Pages")->GetInstances();
  pages->InsertNew(-1);
  // The text marks this instance, so its position can be followed while empty ones are added
  // around it.
  Node("Pages/0/Note")->GetValue()->GetTextObject()->SetText("first", 0x10, 0);
  CFieldControl* pagesControl = Control("Pages");
  // This reads the document while the next helper reads the child controls. Comparing both shows
  // that the form follows the collection.
  const auto noteOf = [&](int index) { return Node(QString("Pages/%1/Note").arg(index))->GetValue()->GetText().Q(); };
  const auto order = [&] {
    QStringList texts;
    for (int i = 0; i < pagesControl->GetChildCount(); ++i)
      if (auto* instance = dynamic_cast<CFieldControl*>(pagesControl->GetChild(i))) {
        // "Note" is the first field created in the section, so it is child 0 of each instance.
        Qel::CPtr<IDocumentNode> note = instance->GetNode()->GetChildren()->GetAt(0);
        // An empty note is written as "-", so unmarked instances stay visible in the expected
        // lists.
        texts << (note->GetValue()->GetText().IsEmpty() ? "-" : note->GetValue()->GetText().Q());
      }
    return texts;
  };

  // "Add below" on the last instance appends.
  ASSERT_TRUE(Control("Pages/0/Note")->ExecuteInstanceCommand(ID_FIELD_ADD_INSTANCE_BELOW));
  EXPECT_EQ(pages->GetCount(), 2);
  EXPECT_EQ(noteOf(0), "first");
  // "Add above" inserts before, and the child controls take the collection's order.
  ASSERT_TRUE(Control("Pages/0/Note")->ExecuteInstanceCommand(ID_FIELD_ADD_INSTANCE_ABOVE));
  EXPECT_EQ(pages->GetCount(), 3);
  EXPECT_EQ(noteOf(1), "first");
  EXPECT_EQ(order(), QStringList({"-", "first", "-"}));
  // Each command was one step.
  UndoStack()->Undo();
  // The later command is undone first: the instance added above goes and the one added below
  // stays.
  EXPECT_EQ(order(), QStringList({"first", "-"}));
  UndoStack()->Undo();
  EXPECT_EQ(order(), QStringList({"first"}));
  UndoStack()->Redo();
  UndoStack()->Redo();
  EXPECT_EQ(order(), QStringList({"-", "first", "-"}));
  // A field in a table row finds the section's instance: tables are passed through.
  Qel::CPtr<IDocumentNode> table = Node("Pages/1/Items");
  table->GetInstances()->InsertNew(-1);
  CFieldControl* article =
      view->GetRootControl()->FindNodeControl(table->GetInstances()->GetAt(0)->GetChildren()->GetAt(0).Get(), true);
  ASSERT_NE(article, nullptr);
  // The search starts at the cell, passes the row and the table, and stops at instance 1 of
  // "Pages". The owner holds both that instance and the collection it belongs to.
  const CInstanceOwner owner = FindInstanceOwner(article->GetNode());
  EXPECT_EQ(owner.instances.Get(), pages.Get());
  EXPECT_EQ(owner.instance.Get(), Node("Pages/1").Get());
  // Deleting through the row's field deletes the section instance around the table, the control with it.
  ASSERT_TRUE(article->ExecuteInstanceCommand(ID_FIELD_DELETE_INSTANCE));
  // The article control was inside the deleted instance, so its pointer must not be used from here
  // on. The undo below restores the node, and controls are then looked up anew.
  EXPECT_EQ(pages->GetCount(), 2);
  EXPECT_EQ(order(), QStringList({"-", "-"}));
  UndoStack()->Undo();
  EXPECT_EQ(order(), QStringList({"-", "first", "-"}));
  EXPECT_FALSE(Control("Pages/0/Note")->ExecuteInstanceCommand(ID_FIELD_SHOW_TIP)) << "not an instance command";
}

TEST_F(FormControlTree, TheContextMenuOffersTheInstanceCommandsOfTheOwner) {
  Node("Pages")->GetInstances()->InsertNew(-1);
  // A field outside a repeatable section offers no instance commands, and a field inside one
  // offers those of the section's instance. The table also has ID_FIELD_ADD_INSTANCE in front of
  // them.
  struct CCase {
    QString path;
    QList<Wex::UINT> commands;
  } const cases[] = {
      {"Head/Name", {}},
      {"Pages/0/Note", {ID_FIELD_ADD_INSTANCE_ABOVE, ID_FIELD_ADD_INSTANCE_BELOW, ID_FIELD_DELETE_INSTANCE}},
      {"Pages/0/Items",
       {ID_FIELD_ADD_INSTANCE, ID_FIELD_ADD_INSTANCE_ABOVE, ID_FIELD_ADD_INSTANCE_BELOW, ID_FIELD_DELETE_INSTANCE}},
  };
  // The menu's own commands come first: the field's tip and the form's navigation and confirmation.
  const QList<Wex::UINT> formCommands{ID_FIELD_SHOW_TIP, 40596, 40597, 40732, 40730, 40731, 41129};
  for (const CCase& c : cases) {
    QList<Wex::UINT> offered;
    QList<bool> enabled;
    // The driver stands in for the person at the menu: it reads the entries and returns null,
    // which chooses nothing. It captures local lists by reference, so the previous driver must be
    // put back before they go out of scope.
    Wex::TPopupMenuDriver previous = Wex::SetPopupMenuDriver([&](QMenu* menu) -> QAction* {
      for (QAction* action : menu->actions())
        if (!action->isSeparator()) {
          offered << Wex::GetActionCommand(action);
          enabled << action->isEnabled();
        }
      return nullptr;
    });
    Control(c.path)->ShowContextMenu("IDR_PM_FORM_VIEW_LOCAL");
    Wex::SetPopupMenuDriver(previous);
    EXPECT_EQ(offered, formCommands + c.commands) << c.path.toStdString();
    // The check starts behind the form's own commands, whose enabled state is not tested here.
    for (int i = int(formCommands.size()); i < enabled.size(); ++i)
      EXPECT_TRUE(enabled[i]) << c.path.toStdString() << " " << offered[i];
  }
  // Chosen from the menu, the command runs.
  Wex::TPopupMenuDriver previous = Wex::SetPopupMenuDriver([](QMenu* menu) -> QAction* {
    for (QAction* action : menu->actions())
      if (Wex::GetActionCommand(action) == ID_FIELD_ADD_INSTANCE_BELOW) return action;
    return nullptr;
  });
  // A text field offers them in the menu of its edit window.
  view->SetActiveControl(Control("Pages/0/Note"));
  Wex::CWindow* note = Control("Pages/0/Note")->GetWindow();
  ASSERT_NE(note, nullptr);
  // The message goes to the edit window and not to the control, so this covers the other way to
  // the same menu. The driver picks "add below" and the one instance becomes two.
  note->SendMessage(Wex::WM_CONTEXTMENU, Wex::WPARAM(note->GetSafeHwnd()), 0);
  Wex::SetPopupMenuDriver(previous);
  EXPECT_EQ(Instances(), 2);
}

// The first rule that applies decides: a highlight beats an error, an error beats a warning, and a
// warning beats the plain border. A warning listed before an error does not hide it, and a field
// without a border still gets a frame for its warning.
TEST(FormControlFrames, HighlightThenErrorThenWarningThenBorder) {
  const CFormatError error{true, "e"}, warning{false, "w"};
  struct {
    bool highlighted;
    Qel::CArray<CFormatError> errors;
    bool border;
    TFieldFrameKind frame;
  } const cases[] = {
      {true, {error}, true, FFK_Highlight},
      {false, {warning, error}, true, FFK_ErrorDashed},
      {false, {warning, warning}, true, FFK_WarningDashed},
      {false, {}, true, FFK_Border},
      {false, {}, false, FFK_None},
      {false, {warning}, false, FFK_WarningDashed},
  };
  for (const auto& c : cases) EXPECT_EQ(ChooseFieldFrame(c.highlighted, c.errors, c.border), c.frame);
}

TEST_F(FormControlTree, AFieldWithAFormatErrorIsFramedInTheErrorColour) {
  CFieldControl* amount = Control("Head/Amount");
  // The field is a number, so this text is kept as its value but reported as a format error.
  Node("Head/Amount")->GetValue()->GetTextObject()->SetText("abc", 0x10, 0);
  ASSERT_FALSE(Node("Head/Amount")->GetValue()->GetFormatErrors().empty());
  CMarkColorSettings::Get().ErrorMarkColor = Wex::RGB(0, 200, 0);
  view->Invalidate();
  // Grabbing renders the widget at once, so no events need to be processed before the pixels are
  // read.
  const QImage picture = view->GetSafeHwnd()->grab().toImage();
  const QRect rect = InView(amount);
  int marked = 0;
  // Counts coloured pixels in the column just left of the field, where the frame is drawn. The
  // bottom of a QRect is inclusive, so the loop visits exactly height() rows: a dashed frame marks
  // some of them, a solid one all.
  for (int y = rect.top(); y <= rect.bottom(); ++y)
    if (picture.pixelColor(rect.left() - 1, y) == QColor(0, 200, 0)) ++marked;
  EXPECT_GT(marked, 0) << "the error colour is read at the repaint";
  EXPECT_LT(marked, rect.height()) << "dashed";
  CMarkColorSettings::Get().ErrorMarkColor.ResetToDefault();
  // Highlighted, the frame is solid.
  amount->SetHighlighted(true);
  CMarkColorSettings::Get().ErrorMarkColor = Wex::RGB(0, 200, 0);
  const QImage solid = view->GetSafeHwnd()->grab().toImage();
  marked = 0;
  for (int y = rect.top(); y <= rect.bottom(); ++y)
    if (solid.pixelColor(rect.left() - 1, y) == QColor(0, 200, 0)) ++marked;
  EXPECT_EQ(marked, rect.height());
  // The settings object is global and can outlive this test, so the default colour is put back for
  // the tests that follow.
  CMarkColorSettings::Get().ErrorMarkColor.ResetToDefault();
}

// A kind of error counts when at least one of its entries has a text, and then its empty entries
// are counted too. Errors "" and "x" give a count of 2 but one line of text, while a single error
// without text is left out and the state falls to the warnings or to none.
TEST(FieldTip, CountsTextsAndStates) {
  const QString errors = Qel::CMessage("MSG_SH_FORMAT_ERRORS_COUNT", "1").Q();
  const QString warnings2 = Qel::CMessage("MSG_SH_FORMAT_WARNINGS_COUNT", "2").Q();
  const QString warnings1 = Qel::CMessage("MSG_SH_FORMAT_WARNINGS_COUNT", "1").Q();
  struct {
    Qel::CArray<CFormatError> entries;
    int state;
    QString title;
    QString text;
  } const cases[] = {
      {{{true, "bad"}, {false, "w1"}, {false, "w2"}}, FTS_Errors, errors + ", " + warnings2, "bad\nw1\nw2"},
      {{{false, "w1"}}, FTS_Warnings, warnings1, "w1"},
      {{{true, ""}, {false, "w1"}}, FTS_Warnings, warnings1, "w1"},
      {{{true, ""}, {true, "x"}, {false, ""}, {false, "w"}},
       FTS_Errors,
       Qel::CMessage("MSG_SH_FORMAT_ERRORS_COUNT", "2").Q() + ", " + warnings2,
       "x\nw"},
      {{{true, ""}}, FTS_None, "", ""},
      {{}, FTS_None, "", ""},
  };
  for (const auto& c : cases) {
    CFieldTipInfo info;
    // The old title must be overwritten, even with an empty one, while the dismissed flag must
    // survive. Both are set beforehand to show the difference.
    info.dismissed = true;
    info.title = "stale";
    GetFieldTipInfo(c.entries, info);
    EXPECT_EQ(info.state, c.state);
    EXPECT_EQ(info.title.Q(), c.title);
    EXPECT_EQ(info.text.Q(), c.text);
    EXPECT_TRUE(info.dismissed) << "left as it was";
  }
  // The temporary info object lives until the end of the statement, long enough for the call that
  // is expected to throw.
  EXPECT_THROW(GetFieldTipInfo(static_cast<IDocumentNode*>(nullptr), *std::make_unique<CFieldTipInfo>()),
               Qel::CInternalError);
}

TEST(FieldTip, PlacementAndWidth) {
  // The tip goes to the left end of the field's lower edge. Closer than 15 to the monitor's left
  // side it moves 16 to the right: 14 becomes 30 and 15 stays. The distance is taken from the
  // monitor, so on one starting at 1920 a field at 1930 is 10 away and gets 1946.
  struct {
    Qel::CRect visible;
    Qel::CPoint monitor;
    Qel::CPoint at;
  } const places[] = {
      {{100, 50, 300, 70}, {0, 0}, {100, 70}},
      {{14, 50, 300, 70}, {0, 0}, {30, 70}},
      {{15, 50, 300, 70}, {0, 0}, {15, 70}},
      {{1930, 50, 2000, 70}, {1920, 0}, {1946, 70}},
  };
  for (const auto& p : places) EXPECT_EQ(CalcFieldTipPosition(p.visible, p.monitor), p.at);
  // The widths fit nine tenths of the given width, rounded down and capped at 270: 200 gives 180,
  // 299 gives 269, and 1920 would give 1728 but is cut to 270.
  EXPECT_EQ(CalcFieldTipMaxWidth(200), 180);
  EXPECT_EQ(CalcFieldTipMaxWidth(1920), 270);
  EXPECT_EQ(CalcFieldTipMaxWidth(299), 269);
}

TEST_F(FormControlTree, TheBalloonOfTheActiveFieldGoesWithEscapeAndComesBackWithTheCommand) {
  Node("Head/Amount")->GetValue()->GetTextObject()->SetText("abc", 0x10, 0);
  CFieldControl* amount = Control("Head/Amount");
  host.activateWindow();
  view->SetActiveControl(amount);
  ASSERT_EQ(view->GetActiveControl(), amount);
  auto* window = dynamic_cast<CFieldControlWindow*>(amount->GetWindow());
  ASSERT_NE(window, nullptr);
  window->GetSafeHwnd()->setFocus();
  QCoreApplication::processEvents();
  // The balloon is brought up to date in idle time, so the idle update has to be run by hand
  // before looking for it, here and after each change below.
  Wex::RunIdleUpdate();
  ASSERT_TRUE(window->GetToolTip().Exists());
  ASSERT_NE(window->GetToolTip().GetBalloon(), nullptr);
  EXPECT_EQ(window->GetToolTip().GetIcon(), FTS_Errors);
  const QPoint corner = window->GetSafeHwnd()->mapToGlobal(QPoint(0, window->GetSafeHwnd()->height()));
  // The position depends on the left and bottom of the visible rectangle, so one that is a single
  // pixel wide and ends at the window's lower left corner is enough.
  EXPECT_EQ(window->GetToolTip().GetBalloon()->pos(),
            CalcFieldTipPosition(Qel::CRect(corner.x(), 0, corner.x() + 1, corner.y()), {0, 0}).Q());
  Wex::CCmdUI ui(ID_FIELD_SHOW_TIP);
  ui.DoUpdate(window, true);
  EXPECT_FALSE(ui.IsEnabled()) << "nothing to bring back";

  window->SendMessage(Wex::WM_KEYDOWN, Wex::VK_ESCAPE, 0);
  EXPECT_FALSE(window->GetToolTip().Exists());
  // The error is still there, so without a remembered dismissal this idle update would show the
  // balloon again.
  Wex::RunIdleUpdate();
  EXPECT_FALSE(window->GetToolTip().Exists()) << "stays away";
  ui.DoUpdate(window, true);
  EXPECT_TRUE(ui.IsEnabled());
  // The command takes back the dismissal, and the idle update that follows shows the balloon.
  window->SendMessage(Wex::WM_COMMAND, ID_FIELD_SHOW_TIP, 0);
  Wex::RunIdleUpdate();
  EXPECT_TRUE(window->GetToolTip().Exists());

  // Another show mode takes the balloon away at the next idle update.
  CDocumentEditorSettings& settings = CDocumentEditorSettings::Get();
  settings.SetFormatErrorShowMode(FESM_ErrorViewTop);
  Wex::RunIdleUpdate();
  EXPECT_FALSE(window->GetToolTip().Exists());
  // The mode belongs to the global settings and is set back so that later tests find balloons
  // switched on.
  settings.SetFormatErrorShowMode(FESM_Balloon);
}

TEST_F(FormControlTree, ACaptionClickActivatesItsFieldAndADeletedActiveFieldIsForgotten) {
  Node("Pages")->GetInstances()->InsertNew(-1);
  CFieldControl* note = Control("Pages/0/Note");
  CStaticTextControl* caption = nullptr;
  // The caption is a sibling of the field control and shares its node. Type and node together tell
  // it from the other captions in the same instance.
  for (int i = 0; i < note->GetParent()->GetChildCount(); ++i)
    if (auto* c = dynamic_cast<CStaticTextControl*>(note->GetParent()->GetChild(i));
        c && c->GetNode() == note->GetNode())
      caption = c;
  ASSERT_NE(caption, nullptr);
  EXPECT_EQ(caption->GetText().Q(), "Note");
  caption->OnMouseMessage({1, 1}, Wex::WM_MOUSEMOVE);
  EXPECT_EQ(view->GetActiveControl(), nullptr) << "moving over a caption does nothing";
  // The right button activates the field as well, and the message goes straight to the caption
  // with a point in place of a real click.
  caption->OnMouseMessage({1, 1}, Wex::WM_RBUTTONDOWN);
  EXPECT_EQ(view->GetActiveControl(), note);
  ASSERT_NE(note->GetWindow(), nullptr) << "the active field has its window";
  // The instance goes while its field is active: nothing points at the deleted control.
  Node("Pages")->GetInstances()->DeleteAt(0);
  // The note and caption pointers are stale after the deletion. The checks from here on ask the
  // view and look the path up again.
  EXPECT_EQ(view->GetActiveControl(), nullptr);
  EXPECT_EQ(Control("Pages/0/Note"), nullptr);
}

TEST_F(FormControlTree, AnOverflowingContainerGetsAScrollingWindowAndGivesTheWindowsInsideBack) {
  CFieldControl* head = Control("Head");
  CFieldControl* name = Control("Head/Name");
  view->SetActiveControl(name);
  // The active field has a real window, and its widget is kept here to show that the same widget
  // is moved between parents and not created anew.
  QWidget* nameWindow = name->GetWindow()->GetSafeHwnd();
  ASSERT_EQ(nameWindow->parentWidget(), view->GetSafeHwnd());
  const QPoint onScreen = nameWindow->mapToGlobal(QPoint(0, 0));
  const Qel::CRect full = head->GetRect();
  const Qel::CSize content = head->CalcContentSize();

  // The width fits the content exactly and the height is halved, so a content of 400 by 200 would
  // get 400 by 100 and overflow downwards. The top left corner stays, which is why the field
  // inside must not move on the screen.
  head->SetRect({full.left, full.top, full.left + content.cx, full.top + content.cy / 2});
  ASSERT_TRUE(head->HasOwnWindow());
  ASSERT_NE(head->GetWindow(), nullptr);
  EXPECT_EQ(nameWindow->parentWidget(), head->GetWindow()->GetSafeHwnd()) << "moved into the container's window";
  EXPECT_EQ(nameWindow->mapToGlobal(QPoint(0, 0)), onScreen) << "where it was on the screen";
  // The scroll size is the whole content and not the visible half, so the hidden part can be
  // reached.
  EXPECT_EQ(dynamic_cast<Wex::CScrollFrameWindow*>(head->GetWindow())->GetScrollSize(), content);

  // At full size nothing overflows and the container gives up its window. The field's window must
  // be moved out first, or it would be destroyed along with its parent.
  head->SetRect(full);
  EXPECT_FALSE(head->HasOwnWindow());
  EXPECT_EQ(head->GetWindow(), nullptr);
  EXPECT_EQ(nameWindow->parentWidget(), view->GetSafeHwnd()) << "handed back to the view";
  EXPECT_EQ(nameWindow->mapToGlobal(QPoint(0, 0)), onScreen);
  // Changing the parent twice must not cost the field its activation.
  EXPECT_EQ(view->GetActiveControl(), name);
}

}  // namespace QV_FILE_NS
