// The definition box view's popup lists, new instances of repeating fields, continued regions, the checkmark
// group drawn with its members' majority type, the move rules of linked groups and checkmark groups, and the
// data-type pane: all on a real project's definition, edited through the view's tools and the mouse.

#include "ProcessDialogTestSupport.h"
#include "TemplateBoxViewTestSupport.h"

#include "Services/BoxViewSettings.h"
#include "BoxViews/Template/TemplateBlockBox.h"
#include "BoxViews/Template/TemplateBoxesDragOperation.h"
#include "BoxViews/Template/TemplateInstanceOperations.h"
#include "BoxViews/Template/TemplatePage.h"
#include "BoxViews/Template/TemplateBoxView.h"
#include "BoxViews/Template/TemplateBoxViewPopups.h"
#include "EngineDefinitionInstances.h"
#include "ImageServices.h"
#include "Shared/ObjectSelector.h"
#include "TestSupport.h"

#include <QApplication>
#include <QPainter>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

namespace QV_FILE_NS {

namespace {

using namespace FormsController;
using Qel::CPoint;
using Qel::CRect;

constexpr int kDpi = 300;
// Given as left, top, right, bottom in image pixels. Charlie lies wholly inside the group's
// rectangle and Alpha wholly outside it; the tests count on both, and on the free paper below y =
// 600.
const CRect kAlpha(100, 100, 700, 220);
const CRect kGroup(800, 80, 1200, 600);
const CRect kCharlie(850, 150, 1150, 260);

// A blank page, since nothing is detected in these tests. The names differ per page because the
// file is written into the project's folder, where an equal name would overwrite the earlier
// image.
QString SaveImage(const QString& folder, const QString& name) {
  QImage image(QSize(1240, 900), QImage::Format_Grayscale8);
  image.fill(Qt::white);
  image.setDotsPerMeterX(qRound(kDpi / 0.0254));
  image.setDotsPerMeterY(qRound(kDpi / 0.0254));
  const QString path = QDir(folder).filePath(name);
  EXPECT_TRUE(image.save(path, "png"));
  return path;
}

// The definition editor's frame as far as the view asks it: undo brings a selection back through it.
using CPaneHost = QvTest::CTemplatePaneHost;

class TemplatePopupsTest : public ::testing::Test {
protected:
  // Charlie is created among the group's child blocks, so its field belongs to the group, while
  // Alpha and the group are the page's first two blocks. The undo stack is cleared last, leaving
  // the tests' own steps alone on it.
  void SetUp() override {
    Image::RegisterImageClasses();
    colors = LoadBlockColorSettings("Shell\\TemplatePopupsTest\\Colors");
    definition = project.workspace->GetDocumentDefinitions()->AddNew("Forms");
    Qel::CPtr<ITemplateNodes> nodes = definition->GetTemplateNodes();
    section = Qel::CPtr<ISectionTemplate>(dynamic_cast<ISectionTemplate*>(
        (nodes->GetCount() ? nodes->GetAt(0) : nodes->CreateNode(TNT_Section, "Main")).Get()));
    first = section->GetPageTemplates()->AddNew(SaveImage(project.folder, "first.png"));
    Qel::CPtr<ITemplateBlocks> blocks = first->GetBlocks();
    alpha = blocks->CreateField(TNT_Text, {kAlpha}, "Alpha");
    group = blocks->CreateField(TNT_Group, {kGroup}, "Group");
    charlie = group->GetChildBlocks()->CreateField(TNT_Text, {kCharlie}, "Charlie");
    undo = Qel::CheckedCast<IUndoable>(definition)->GetUndoStack();
    view = QvTest::OpenTemplateView(host, settings, section.Get(), kDpi);
    undo->Clear();
  }
  void TearDown() override { QvTest::CloseTemplateView(host, view); }

  // Null when the view has no box for the block or the box is of another class. Boxes are looked
  // up again at each use instead of being kept, because edits and undo may change the view's
  // boxes.
  CTemplateBlockBox* BoxOf(const Qel::CPtr<ITemplateBlock>& block) const {
    return dynamic_cast<CTemplateBlockBox*>(view->FindBoxByObject(Qel::CPtr<Qel::IObject>(block.Get())));
  }
  CPoint At(int x, int y) const { return view->FindTemplatePage(first.Get())->ImageToView(CPoint(x, y)); }
  // A null block leaves nothing selected, which the tables of cases use for their row without a
  // block.
  void Select(const Qel::CPtr<ITemplateBlock>& block) {
    view->DeselectAll();
    if (block) BoxOf(block)->SetSelected(true);
  }
  // Sends real mouse events to the view's widget, so the current tool decides what the drag does.
  // The points are content coordinates as At returns them and are converted to the client area
  // first. The move through the middle gives the tool a step on the way before the end point.
  void MouseDrag(const CPoint& from, const CPoint& to) {
    QWidget* w = view->GetSafeHwnd();
    const QPoint a = view->ContentToClient(from).Q(), b = view->ContentToClient(to).Q();
    QTest::mousePress(w, Qt::LeftButton, {}, a);
    QTest::mouseMove(w, (a + b) / 2);
    QTest::mouseMove(w, b);
    QTest::mouseRelease(w, Qt::LeftButton, {}, b);
  }
  bool Available(int command) {
    Wex::CCmdUI ui(command);
    ui.DoUpdate(view.get());
    return ui.IsEnabled();
  }
  // Reads the pane's text by way of the same update call that Available uses for the enabled
  // state, so it is worked out from the current selection each time.
  QString PaneText(Wex::UINT id) {
    Wex::CCmdUI ui(id);
    ui.DoUpdate(view.get());
    return ui.GetText().Q();
  }
  // Creates the field alone, with no block on any page. That is what makes it a candidate for the
  // region lists.
  Qel::CPtr<ITemplateNode> NewField(ITemplateNode* parent, int type, const char* name) {
    return parent->GetChildNodes()->CreateNode(type, name);
  }
  // The idle update comes first so that the box has caught up with added or removed blocks before
  // its number is read.
  int Instance(const Qel::CPtr<ITemplateBlock>& block) {
    view->OnIdleUpdate();
    return BoxOf(block)->GetInstanceNumber();
  }
  // Second and third default to 0, so a call that names just the type also resets the two other
  // settings.
  void SetCheckmark(const Qel::CPtr<ITemplateBlock>& block, int type, int second = 0, int third = 0) {
    const Qel::CPtr<IRecognitionParams> params = GetRecognitionParams(block.Get());
    const Qel::CPtr<ICheckmarkSettings> s = params->GetCheckmarkSettings();
    s->SetCheckmarkType(type);
    s->SetSecondSetting(second);
    s->SetThirdSetting(third);
  }
  // Joins type, second and third setting, so that one comparison covers the three: type 2 with 40
  // and 7 reads "2/40/7".
  QString Checkmark(const Qel::CPtr<ITemplateBlock>& block) {
    const Qel::CPtr<ICheckmarkSettings> s = GetRecognitionParams(block.Get())->GetCheckmarkSettings();
    return QString("%1/%2/%3").arg(s->GetCheckmarkType()).arg(s->GetSecondSetting()).arg(s->GetThirdSetting());
  }
  // The empty entry is recognised by its class and gets a fixed marker, so the expected lists
  // don't depend on the text it shows.
  static QStringList Texts(const CTemplateBoxViewPopupList& list) {
    QStringList texts;
    for (const auto& item : list.GetItems())
      texts << (dynamic_cast<CEmptyListItem*>(item.get()) ? QString("<empty>") : item->GetText().Q());
    return texts;
  }

  ProcessTest::CProject project;
  std::unique_ptr<CBlockColorSettings> colors;
  Qel::CPtr<IDocumentTemplate> definition;
  Qel::CPtr<ISectionTemplate> section;
  Qel::CPtr<IPageTemplate> first;
  Qel::CPtr<ITemplateBlock> alpha, group, charlie;
  CBoxViewSettings settings{"Shell\\TemplatePopupsTest", Qel::rational(1)};
  Qel::CPtr<IUndoStack> undo;
  CPaneHost host;
  // Declared last and so destroyed first, before the host, the settings and the project that it
  // works on.
  std::unique_ptr<CTemplateBoxView> view;
};

}  // namespace

TEST_F(TemplatePopupsTest, ACheckmarkGroupDrawnAroundCheckmarksTakesTheTypeMostOfThemHave) {
  struct TCase {
    std::vector<int> types;
    int expected;
  };
  // Besides clear majorities there are ties: two of type 1 and two of type 2 give 2, while two of
  // type 0 and two of type 1 give 0. With no checkmark inside, the result is 0.
  const TCase cases[] = {
      {{1, 1, 1, 2, 2}, 1}, {{1, 1, 2, 2}, 2}, {{0, 0, 1, 1, 2}, 0}, {{}, 0}, {{2}, 2},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.types.size());
    std::vector<Qel::CPtr<ITemplateBlock>> marks;
    for (size_t i = 0; i < c.types.size(); ++i) {
      // Marks of 30 pixels at a distance of 60: the fifth spans 360 to 390, so even the longest
      // row lies within the drawn rectangle from (100, 400) to (700, 480).
      const int left = 120 + int(i) * 60;
      marks.push_back(first->GetBlocks()->CreateField(TNT_Checkmark, {CRect(left, 420, left + 30, 450)}, {}));
      SetCheckmark(marks.back(), c.types[i]);
    }
    view->SelectTool(0x9CCE);
    MouseDrag(At(100, 400), At(700, 480));
    // Alpha, the group and the drawn checkmark group lie on the page; the checkmarks are in the drawn one.
    ASSERT_EQ(first->GetBlocks()->GetCount(), 3);
    // Index 2 comes after Alpha and the group. The checkmarks no longer count here because they
    // have moved into the drawn block; had they stayed on the page, the count above would be
    // higher.
    const Qel::CPtr<ITemplateBlock> drawn = first->GetBlocks()->GetAt(2);
    ASSERT_EQ(drawn->GetBlockType(), TBT_CheckmarkGroup);
    EXPECT_EQ(drawn->GetChildBlocks()->GetCount(), int(c.types.size()));
    EXPECT_EQ(GetRecognitionParams(drawn.Get())->GetCheckmarkGroupSettings()->GetCheckmarkType(), c.expected);
    // One undo takes the group away and leaves the checkmarks on the page.
    undo->Undo();
    // The pointer keeps the block object reachable after the undo, so it can still be asked
    // whether it is deleted.
    EXPECT_TRUE(drawn->IsDeleted());
    // The undo put the checkmarks back on the page. Their fields are deleted so that the next case
    // again starts with just Alpha and the group, which the count of three and the index 2 rely
    // on.
    definition->GetTemplateNodes()->GetAt(0)->GetChildNodes()->DeleteNodes([&] {
      Qel::CArray<Qel::CPtr<ITemplateNode>> fields;
      for (const auto& mark : marks) fields.Add(mark->GetField());
      return fields;
    }());
  }
}

TEST_F(TemplatePopupsTest, TheRegionListOrdersByTypeAndNameAndKeepsTheDeepestOfOneName) {
  NewField(section.Get(), TNT_Text, "Zeta");
  NewField(section.Get(), TNT_Text, "Beta");
  const Qel::CPtr<ITemplateNode> innerBeta = NewField(group->GetField().Get(), TNT_Text, "Beta");
  NewField(group->GetField().Get(), TNT_Checkmark, "Yankee");
  // Inside the group's block the group's fields without block are offered too.
  Qel::CArray<Qel::CPtr<ITemplateNode>> candidates;
  const Qel::CArray<CRect> inGroup{CRect(900, 300, 1000, 340)};
  CollectFieldsWithoutRegion(first.Get(), inGroup, section->GetFields().Get(), candidates);
  // Two fields of the section and two of the group. Both fields named Beta are still among them:
  // the collecting doesn't sort out equal names, the list does.
  ASSERT_EQ(candidates.size(), 4u);

  // With -1 no type is preferred and the order is by name alone. Of the two Betas one entry
  // remains, the group's, so four candidates give three entries.
  CSetTemplateNodeRegionList plain;
  plain.SetCandidates(candidates, -1, inGroup);
  plain.Fill(view.get());
  EXPECT_EQ(Texts(plain), QStringList({"Beta", "Yankee", "Zeta"}));
  EXPECT_EQ(dynamic_cast<CSetTemplateNodeRegionListItem*>(plain.GetItems()[0].get())->GetField(), innerBeta);
  EXPECT_EQ(plain.GetInitialSelection(), -1);

  // The same candidates with a preferred type: Yankee, the one checkmark field, moves to the front
  // and the rest stays in order of name.
  CSetTemplateNodeRegionList checkmarksFirst;
  checkmarksFirst.SetCandidates(candidates, TBT_Checkmark, inGroup);
  checkmarksFirst.Fill(view.get());
  EXPECT_EQ(Texts(checkmarksFirst), QStringList({"Yankee", "Beta", "Zeta"}));

  // Outside the group only the section's own fields are candidates.
  candidates.clear();
  CollectFieldsWithoutRegion(first.Get(), {CRect(100, 600, 300, 700)}, section->GetFields().Get(), candidates);
  CSetTemplateNodeRegionList outside;
  outside.SetCandidates(candidates, -1, {CRect(100, 600, 300, 700)});
  outside.Fill(view.get());
  EXPECT_EQ(Texts(outside), QStringList({"Beta", "Zeta"}));
  EXPECT_EQ(dynamic_cast<CSetTemplateNodeRegionListItem*>(outside.GetItems()[0].get())->GetField()->GetParent(),
            Qel::CPtr<ITemplateNode>(section.Get()));

  // Choosing gives the field its block inside the group's block, selected, as one undo step.
  plain.GetItems()[0]->Execute();
  ASSERT_EQ(innerBeta->GetBlocks().size(), 1u);
  const Qel::CPtr<ITemplateBlock> block = innerBeta->GetBlocks()[0];
  // The field belongs to the group, so its new block must lie in the group's block and not
  // directly on the page.
  EXPECT_EQ(block->GetParentBlock(), group);
  EXPECT_EQ(block->GetRegion().front(), inGroup.front());
  ASSERT_EQ(view->GetSelectedCount(), 1);
  EXPECT_EQ(view->GetSelectedBox(0), BoxOf(block));
  // One undo takes the block away again but not the field, which was created before the choice.
  undo->Undo();
  EXPECT_TRUE(innerBeta->GetBlocks().IsEmpty());
}

TEST_F(TemplatePopupsTest, TheRegionToolOpensTheListAndTheChosenFieldTakesTheDrawnRegion) {
  const Qel::CPtr<ITemplateNode> zeta = NewField(section.Get(), TNT_Text, "Zeta");
  view->SelectTool(0x9F1D);
  ASSERT_EQ(view->GetCurrentTool()->GetCommandId(), 0x9F1D);
  // The list runs its own loop once the drag ends: the choice is made there, as the user makes it.
  bool shown = false;
  // A repeating timer, because the list doesn't exist yet when the drag begins. Its ticks are
  // served by the list's own loop while MouseDrag is still waiting.
  QTimer poke;
  poke.setInterval(10);
  QObject::connect(&poke, &QTimer::timeout, [&] {
    for (QWidget* top : QApplication::topLevelWidgets()) {
      auto* tree = top->isVisible() ? top->findChild<QTreeWidget*>() : nullptr;
      // Other windows may be up as well, so the tree is recognised by its content: a single entry
      // named Zeta. If it isn't there yet, a later tick looks again.
      if (!tree || tree->topLevelItemCount() != 1 || tree->topLevelItem(0)->text(0) != "Zeta") continue;
      shown = true;
      // Stopped before the keys are posted, so that a further tick can't choose a second time.
      poke.stop();
      tree->setCurrentItem(tree->topLevelItem(0));
      // Posted and not sent: the key is handled after this slot has returned, so the list doesn't
      // close underneath the code that is looking at it. Qt deletes posted events itself, hence
      // the plain new.
      QCoreApplication::postEvent(tree, new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier));
      QCoreApplication::postEvent(tree, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier));
      return;
    }
  });
  poke.start();
  MouseDrag(At(100, 600), At(300, 700));
  EXPECT_TRUE(shown);
  ASSERT_EQ(zeta->GetBlocks().size(), 1u);
  EXPECT_EQ(zeta->GetBlocks()[0]->GetRegion().front(), CRect(100, 600, 300, 700));
  // The drawn rectangle lies outside the group's block, so the new block has no parent block.
  EXPECT_EQ(zeta->GetBlocks()[0]->GetParentBlock(), nullptr);
}

// Acts on the region list once it is shown, from inside the list's own loop: the test goes on when the list's
// window reports that it is shown, not after a wait.
class CWhenListShown : public QObject {
public:
  // A filter on the application sees the events of all widgets. It is needed because the list's
  // window doesn't exist yet and can't be watched directly.
  explicit CWhenListShown(std::function<void(QTreeWidget*)> act) : m_act(std::move(act)) {
    qApp->installEventFilter(this);
  }
  ~CWhenListShown() override { qApp->removeEventFilter(this); }
  bool shown = false;

protected:
  // Returns false on every path, so no event is swallowed and the list is shown as usual.
  bool eventFilter(QObject* watched, QEvent* event) override {
    // The shown flag limits the action to the first list. The type check has to come before the
    // cast below, since objects that are no widgets pass through the filter too.
    if (event->type() != QEvent::Show || shown || !watched->isWidgetType()) return false;
    auto* tree = static_cast<QWidget*>(watched)->findChild<QTreeWidget*>();
    // Child widgets receive Show events as well; waiting for the window's own event means the list
    // as a whole is being shown.
    if (!tree || !static_cast<QWidget*>(watched)->isWindow()) return false;
    shown = true;
    // Becomes null if the tree is deleted before the queued call runs, and the action is then
    // skipped.
    QPointer<QTreeWidget> list(tree);
    // Queued, so that the action starts from the list's loop and not in the middle of the Show
    // event. The call uses this object, which must therefore live until the call has run.
    QMetaObject::invokeMethod(
        qApp,
        [this, list] {
          if (list) m_act(list);
        },
        Qt::QueuedConnection);
    return false;
  }

private:
  std::function<void(QTreeWidget*)> m_act;
};

// After the drag that draws the region, the list that opens is the user's: a click on an entry reaches the list
// (the view let the mouse go), and the keys reach it too. Either way the chosen field takes the drawn region.
TEST_F(TemplatePopupsTest, TheRegionListTakesTheMouseAndTheKeysOfTheUser) {
  // Takes the message boxes for the duration of the test; a real one would wait for an answer that
  // nobody gives. The loop below turns each recorded box into a failure with its text.
  Qel::CScriptedMessageHandler boxes;
  Qel::CMessageHandlerSwitcher use{&boxes};
  const Qel::CPtr<ITemplateNode> zeta = NewField(section.Get(), TNT_Text, "Zeta");
  const Qel::CPtr<ITemplateNode> eta = NewField(section.Get(), TNT_Text, "Eta");
  view->GetSafeHwnd()->window()->show();
  view->GetSafeHwnd()->window()->activateWindow();
  // Keys go to the active window, so there is no point in going on until the view's window is
  // active.
  ASSERT_TRUE(QTest::qWaitForWindowActive(view->GetSafeHwnd()->window()));
  // Whatever the user's input did not end, Escape sent to the list itself ends, so that the test goes on.
  const auto closeIfStillUp = [](QPointer<QTreeWidget> list) {
    // The actions call this before their own checks. An assertion that fails leaves the action
    // early, and the Escape is then already queued, so the list can't keep the test waiting.
    QMetaObject::invokeMethod(
        qApp,
        [list] {
          if (list && list->isVisible()) {
            QCoreApplication::postEvent(list, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
            QCoreApplication::postEvent(list, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier));
          }
        },
        Qt::QueuedConnection);
  };
  const struct {
    const char* how;
    Qel::CPtr<ITemplateNode> field;
    CRect drawn;
    std::function<void(QTreeWidget*)> choose;
  } cases[] = {
      {"a click on the second entry", zeta, CRect(100, 600, 300, 700),
       [&](QTreeWidget* list) {
         closeIfStillUp(list);
         ASSERT_EQ(list->topLevelItemCount(), 2);
         ASSERT_EQ(list->topLevelItem(1)->text(0), "Zeta");
         QWidget* window = list->window();
         // The entry's rectangle is in viewport coordinates and is mapped to the window, because
         // the click goes to the native window. Qt then finds the widget under the pointer itself,
         // so a mouse still held by the view would show up here.
         const QPoint at = list->viewport()->mapTo(window, list->visualItemRect(list->topLevelItem(1)).center());
         QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, at);
       }},
      {"Return on the entry the keys chose", eta, CRect(100, 720, 300, 800),
       [&](QTreeWidget* list) {
         closeIfStillUp(list);
         // Just Eta is left: Zeta got its block in the first case and is no longer a field without
         // region. The cases therefore depend on their order.
         ASSERT_EQ(list->topLevelItemCount(), 1);
         // The keys go where the keyboard focus is once the list's window is active.
         ASSERT_TRUE(QTest::qWaitForWindowActive(list->window()));
         // The key is sent to whatever widget has the focus and not to the list by name, so the
         // test also shows that the list has taken the focus.
         QWidget* focus = QApplication::focusWidget();
         ASSERT_TRUE(focus);
         QTest::keyClick(focus, Qt::Key_Return);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    view->SelectTool(0x9F1D);
    ASSERT_EQ(view->GetCurrentTool()->GetCommandId(), 0x9F1D);
    // Installed before the drag, because the list opens and closes inside MouseDrag. The object is
    // made anew for each case, as it acts just once.
    CWhenListShown when(c.choose);
    MouseDrag(At(c.drawn.left, c.drawn.top), At(c.drawn.right, c.drawn.bottom));
    EXPECT_TRUE(when.shown);
    // An unexpected message is reported with its text, and the records are emptied so that it
    // doesn't count against the next case.
    for (const auto& box : boxes.Records()) ADD_FAILURE() << box.text.Q().toStdString();
    boxes.Clear();
    ASSERT_EQ(c.field->GetBlocks().size(), 1u) << "the region is the chosen field's";
    EXPECT_EQ(c.field->GetBlocks()[0]->GetRegion().front(), c.drawn);
    // After the list has closed, the tool must be idle and the mouse free; otherwise the next drag
    // would still belong to this one.
    EXPECT_EQ(view->GetCurrentTool()->GetState(), CBaseTool::TS_Idle);
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr) << "nothing keeps the mouse";
  }
}

TEST_F(TemplatePopupsTest, ColumnListsOfferTheEmptyEntryOnlyAfterADragAndOnlyExistingFieldsWhenReadOnly) {
  const Qel::CPtr<ITemplateNode> table = NewField(section.Get(), TNT_Table, "Items");
  // Created in an order that is neither by name nor by type, so the sorted lists below can't come
  // out right by accident.
  const Qel::CArray<Qel::CPtr<ITemplateNode>> free{NewField(table.Get(), TNT_Text, "Price"),
                                                   NewField(table.Get(), TNT_Checkmark, "Paid"),
                                                   NewField(table.Get(), TNT_Text, "Article")};
  const QStringList newColumns{"<New text column>", "<New checkmark column>", "<New barcode column>",
                               "<New picture column>"};
  // The last argument says that the list opens after a drag, and it adds the empty entry in front.
  // The list from a click differs in that one entry.
  CSetTableColumnCommonList dragged(nullptr, CPoint(10, 10), &free, true);
  dragged.Fill(view.get());
  EXPECT_EQ(Texts(dragged), QStringList({"<empty>"}) + newColumns + QStringList({"Article", "Paid", "Price"}));
  CSetTableColumnCommonList clicked(nullptr, CPoint(10, 10), &free, false);
  clicked.Fill(view.get());
  EXPECT_EQ(Texts(clicked), newColumns + QStringList({"Article", "Paid", "Price"}));
  // A typed list has a single entry for a new field. The existing fields of the asked type come
  // next and the others follow, by name within each part: Paid, then Article and Price.
  CSetTableColumnTypedList typed(nullptr, CPoint(10, 10), TBT_Checkmark, &free);
  typed.Fill(view.get());
  EXPECT_EQ(Texts(typed), QStringList({"<New field>", "Paid", "Article", "Price"}));
  for (const auto* list : {&dragged, &clicked}) EXPECT_EQ(list->GetInitialSelection(), -1);

  SetSectionReadOnly(section.Get(), true);
  CSetTableColumnCommonList readOnly(nullptr, CPoint(10, 10), &free, true);
  readOnly.Fill(view.get());
  EXPECT_EQ(Texts(readOnly), QStringList({"Article", "Paid", "Price"}));
  // With Text preferred, Article and Price come before Paid. The entry for a new field is gone, as
  // it would change a read-only section.
  CSetTableColumnTypedList readOnlyTyped(nullptr, CPoint(10, 10), TBT_Text, &free);
  readOnlyTyped.Fill(view.get());
  EXPECT_EQ(Texts(readOnlyTyped), QStringList({"Article", "Price", "Paid"}));
}

TEST_F(TemplatePopupsTest, TheInstanceAndContinuationToolsAreAvailableForTheBlocksTheyRepeat) {
  const Qel::CPtr<ITemplateBlock> mark =
      first->GetBlocks()->CreateField(TNT_Checkmark, {CRect(100, 300, 130, 330)}, {});
  const Qel::CPtr<ITemplateBlock> radio =
      first->GetBlocks()->CreateField(TNT_CheckmarkGroup, {CRect(200, 300, 400, 400)}, {});
  const Qel::CPtr<ITemplateBlock> picture =
      first->GetBlocks()->CreateField(TNT_Picture, {CRect(100, 450, 300, 550)}, {});
  struct TCase {
    Qel::CPtr<ITemplateBlock> block;
    bool continuation, instance;
  };
  // The two tools differ in one row: a checkmark group can be continued but not repeated. Text
  // fields and ordinary groups allow both, on the page as well as inside a group; checkmarks,
  // pictures and an empty selection allow neither.
  const TCase cases[] = {{alpha, true, true},  {charlie, true, true},   {group, true, true},    {mark, false, false},
                         {radio, true, false}, {picture, false, false}, {nullptr, false, false}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.block ? c.block->GetName().Q().toStdString() : std::string("none"));
    Select(c.block);
    EXPECT_EQ(Available(CContinueBlockRegionTool::kCommandId), c.continuation);
    EXPECT_EQ(Available(CCreateNewInstanceTool::kCommandId), c.instance);
  }
  // Fields inside an instance of a group are not repeated on their own.
  const Qel::CPtr<ITemplateBlock> rows =
      first->GetBlocks()->CreateField(TNT_Group, {CRect(100, 600, 700, 880)}, "Rows");
  // The second block belongs to the same field as the first, which turns Rows into a repeated
  // group. The cell is then placed in its first instance.
  const Qel::CPtr<ITemplateBlock> second =
      BlockInstances(first->GetBlocks().Get())->CreateInstance(rows->GetField().Get(), {CRect(710, 620, 790, 880)});
  const Qel::CPtr<ITemplateBlock> cell = rows->GetChildBlocks()->CreateField(TNT_Text, {CRect(120, 620, 300, 660)}, {});
  Select(cell);
  EXPECT_FALSE(Available(CCreateNewInstanceTool::kCommandId));
  // The instance itself can be repeated further; the restriction applies to what lies inside it.
  Select(second);
  EXPECT_TRUE(Available(CCreateNewInstanceTool::kCommandId));
}

TEST_F(TemplatePopupsTest, ANewInstanceIsDrawnInsideTheParentsBlockAndShowsTheNextNumber) {
  Select(charlie);
  view->SelectTool(CCreateNewInstanceTool::kCommandId);
  ASSERT_EQ(view->GetCurrentTool()->GetCommandId(), CCreateNewInstanceTool::kCommandId);
  // A field with a single block has the number 0; numbering starts at 1 once a second instance
  // exists.
  EXPECT_EQ(Instance(charlie), 0);
  // Half outside the group's block: the pointer stays inside it and nothing is drawn past it.
  MouseDrag(At(850, 550), At(1300, 590));
  ASSERT_EQ(group->GetChildBlocks()->GetCount(), 2);
  const Qel::CPtr<ITemplateBlock> drawn = group->GetChildBlocks()->GetAt(1);
  // The pointer went to x = 1300 while the group ends at 1200, so a region that simply followed
  // the pointer would fail here.
  EXPECT_LE(drawn->GetRegion().front().right, kGroup.right);
  undo->Undo();
  ASSERT_EQ(group->GetChildBlocks()->GetCount(), 1);

  // The undo ended the first attempt, so the source block and the tool are chosen again; the tool
  // works from the selected block.
  Select(charlie);
  view->SelectTool(CCreateNewInstanceTool::kCommandId);
  MouseDrag(At(850, 300), At(1150, 400));
  ASSERT_EQ(group->GetChildBlocks()->GetCount(), 2);
  const Qel::CPtr<ITemplateBlock> next = group->GetChildBlocks()->GetAt(1);
  EXPECT_EQ(next->GetRegion().front(), CRect(850, 300, 1150, 400));
  // The new instance changes the number of the old one too: Charlie goes from 0 to 1 and the new
  // block gets 2.
  EXPECT_EQ(Instance(charlie), 1);
  EXPECT_EQ(Instance(next), 2);
  // The new block is now the selected one, so the third instance below is drawn from it without
  // selecting anything in between.
  ASSERT_EQ(view->GetSelectedCount(), 1);
  EXPECT_EQ(view->GetSelectedBox(0), BoxOf(next));
  // The number is drawn in the box's corner.
  view->GetSafeHwnd()->repaint();

  // A third from the second instance numbers on.
  view->SelectTool(CCreateNewInstanceTool::kCommandId);
  MouseDrag(At(850, 450), At(1150, 550));
  ASSERT_EQ(group->GetChildBlocks()->GetCount(), 3);
  EXPECT_EQ(Instance(group->GetChildBlocks()->GetAt(2)), 3);

  // Each one is one undo step, and undo selects the block the instance was drawn from.
  undo->Undo();
  EXPECT_EQ(group->GetChildBlocks()->GetCount(), 2);
  ASSERT_EQ(view->GetSelectedCount(), 1);
  // The third instance was drawn from the second, so its undo selects the second and not Charlie.
  EXPECT_EQ(view->GetSelectedBox(0), BoxOf(next));
  undo->Undo();
  EXPECT_EQ(group->GetChildBlocks()->GetCount(), 1);
  // With one block left the field is no longer repeated, and the number falls back to 0.
  EXPECT_EQ(Instance(charlie), 0);
  EXPECT_EQ(charlie->GetField()->GetName().Q(), "Charlie");
}

TEST_F(TemplatePopupsTest, AContinuedGroupTakesTheFieldsWhollyInTheNewArea) {
  const Qel::CPtr<ITemplateBlock> delta =
      first->GetBlocks()->CreateField(TNT_Text, {CRect(150, 450, 400, 500)}, "Delta");
  // Delta and this mark lie wholly inside the area from (100, 400) to (600, 600) that is drawn
  // later. Echo's first block does too, but its second one at y = 750 does not.
  const Qel::CPtr<ITemplateBlock> mark =
      first->GetBlocks()->CreateField(TNT_Checkmark, {CRect(450, 450, 480, 480)}, "Tick");
  // A field with a second block outside the area and outside the group stays out.
  const Qel::CPtr<ITemplateBlock> echo = first->GetBlocks()->CreateField(TNT_Text, {CRect(150, 520, 400, 560)}, "Echo");
  first->GetBlocks()->CreateForField(echo->GetField().Get(), {CRect(150, 750, 400, 790)});
  Select(group);
  view->SelectTool(CContinueBlockRegionTool::kCommandId);
  CTemplateBlockBox* selected = BoxOf(group);
  std::vector<CBox*> members;
  // Asks the selection rule directly, before the mouse is used, so a failure tells whether the
  // choice of members or the drag itself is wrong.
  CContinueBlockRegionDragOperation::CollectContinuationMembers(
      selected, {CRect(100, 400, 600, 600)}, view->FindTemplatePage(first.Get())->GetRootBox(), members);
  EXPECT_EQ(members, (std::vector<CBox*>{BoxOf(delta), BoxOf(mark)}));

  MouseDrag(At(100, 400), At(600, 600));
  const auto blocks = group->GetField()->GetBlocks();
  ASSERT_EQ(blocks.size(), 2u);
  const Qel::CPtr<ITemplateBlock> added = blocks[1];
  EXPECT_EQ(added->GetRegion().front(), CRect(100, 400, 600, 600));
  // The members change their block parent and, checked below, their field's parent as well. A
  // group's field must own the fields whose blocks lie in it.
  EXPECT_EQ(delta->GetParentBlock(), added);
  EXPECT_EQ(mark->GetParentBlock(), added);
  EXPECT_EQ(echo->GetParentBlock(), nullptr);
  EXPECT_EQ(delta->GetField()->GetParent(), group->GetField());
  EXPECT_EQ(view->GetSelectedBox(0), BoxOf(added));
  // One undo takes away the new block and brings Delta back to the page, so the move of the
  // members belongs to the same step.
  undo->Undo();
  EXPECT_EQ(group->GetField()->GetBlocks().size(), 1u);
  EXPECT_EQ(delta->GetParentBlock(), nullptr);

  // A text field's continuation takes nothing; a checkmark group's only checkmarks.
  Select(alpha);
  view->SelectTool(CContinueBlockRegionTool::kCommandId);
  MouseDrag(At(100, 400), At(600, 600));
  EXPECT_EQ(alpha->GetField()->GetBlocks().size(), 2u);
  EXPECT_EQ(delta->GetParentBlock(), nullptr);
  const Qel::CPtr<ITemplateBlock> radio =
      first->GetBlocks()->CreateField(TNT_CheckmarkGroup, {CRect(100, 620, 300, 700)}, "Pay");
  // Emptied so that the comparison sees the boxes of the second call alone.
  members.clear();
  CContinueBlockRegionDragOperation::CollectContinuationMembers(
      BoxOf(radio), {CRect(100, 400, 600, 600)}, view->FindTemplatePage(first.Get())->GetRootBox(), members);
  // Delta lies in the same area but is a text field, so the checkmark group leaves it out.
  EXPECT_EQ(members, (std::vector<CBox*>{BoxOf(mark)}));
}

TEST_F(TemplatePopupsTest, ACheckmarkLeavingItsGroupTakesTheGroupsSettingsAndLinkedGroupsKeepTheirMembers) {
  const Qel::CPtr<ITemplateBlock> pay =
      first->GetBlocks()->CreateField(TNT_CheckmarkGroup, {CRect(100, 300, 500, 400)}, "Pay");
  const Qel::CPtr<ITemplateBlock> cash =
      pay->GetChildBlocks()->CreateField(TNT_Checkmark, {CRect(120, 320, 150, 350)}, "Cash");
  const Qel::CPtr<ITemplateBlock> other =
      first->GetBlocks()->CreateField(TNT_CheckmarkGroup, {CRect(600, 300, 780, 400)}, "Other");
  // This local hides the fixture's block of the same name for the rest of the test: here group
  // means the settings of Pay.
  const Qel::CPtr<ICheckmarkGroupSettings> group = GetRecognitionParams(pay.Get())->GetCheckmarkGroupSettings();
  group->SetCheckmarkType(2);
  group->SetSecondSetting(40);
  group->SetThirdSetting(7);
  // Each of the three values differs from the group's, so the tests can tell whether a setting was
  // kept or taken over.
  SetCheckmark(cash, 1, 5, 6);
  // Into another checkmark group: its own settings stay.
  const CPoint at = BoxOf(cash)->GetPage()->ImageToView(CPoint(120, 320));
  const CPoint to = At(650, 320);
  // MoveBoxes takes a distance, so the offset is the difference of two view points. The mark goes
  // from x = 120 to 650 and lands inside Other, which spans 600 to 780.
  view->MoveBoxes({BoxOf(cash)}, to.x - at.x, to.y - at.y);
  ASSERT_EQ(cash->GetParentBlock(), other);
  EXPECT_EQ(Checkmark(cash), "1/5/6");
  undo->Undo();
  ASSERT_EQ(cash->GetParentBlock(), pay);
  // Onto the page: it takes the group's three settings, in the same undo step as the move.
  const CPoint out = At(120, 500);
  // At y = 500 the mark is below Pay, which ends at 400, and outside every other group, so it ends
  // up directly on the page.
  view->MoveBoxes({BoxOf(cash)}, out.x - at.x, out.y - at.y);
  EXPECT_EQ(cash->GetParentBlock(), nullptr);
  EXPECT_EQ(Checkmark(cash), "2/40/7");
  // A single undo restores the settings and the parent block together.
  undo->Undo();
  EXPECT_EQ(Checkmark(cash), "1/5/6");
  EXPECT_EQ(cash->GetParentBlock(), pay);

  // A block inside an instance of a repeated group moves within it but never out of it.
  const Qel::CPtr<ITemplateBlock> row = first->GetBlocks()->CreateField(TNT_Group, {CRect(100, 600, 600, 880)}, "Row");
  // The second instance is what makes Row a repeated group; the ban on leaving applies to blocks
  // inside such a group.
  BlockInstances(first->GetBlocks().Get())->CreateInstance(row->GetField().Get(), {CRect(620, 620, 790, 880)});
  const Qel::CPtr<ITemplateBlock> cell =
      row->GetChildBlocks()->CreateField(TNT_Text, {CRect(120, 620, 300, 660)}, "Cell");
  const CPoint from = BoxOf(cell)->GetPage()->ImageToView(CPoint(120, 620));
  // The first target keeps the cell at 200 to 380 by 700 to 740, within Row's 100 to 600 by 600 to
  // 880. The second one lies above Row's top edge.
  const CPoint inside = At(200, 700), outside = At(120, 480);
  EXPECT_TRUE(view->CanMoveBlocks({BoxOf(cell)}, inside.x - from.x, inside.y - from.y));
  view->MoveBoxes({BoxOf(cell)}, inside.x - from.x, inside.y - from.y);
  EXPECT_EQ(cell->GetParentBlock(), row);
  EXPECT_EQ(cell->GetRegion().front().TopLeft(), CPoint(200, 700));
  // The cell has been moved, so the offset to the outside point is measured from its new corner.
  const CPoint moved = BoxOf(cell)->GetPage()->ImageToView(CPoint(200, 700));
  EXPECT_FALSE(view->CanMoveBlocks({BoxOf(cell)}, outside.x - moved.x, outside.y - moved.y));
}

TEST_F(TemplatePopupsTest, ACheckmarkThatAShrunkGroupLetsGoTakesTheGroupsSettingsInTheSameStep) {
  const Qel::CPtr<ITemplateBlock> pay =
      first->GetBlocks()->CreateField(TNT_CheckmarkGroup, {CRect(100, 300, 500, 400)}, "Pay");
  const Qel::CPtr<ITemplateBlock> cash =
      pay->GetChildBlocks()->CreateField(TNT_Checkmark, {CRect(120, 320, 150, 350)}, "Cash");
  const Qel::CPtr<ITemplateBlock> card =
      pay->GetChildBlocks()->CreateField(TNT_Checkmark, {CRect(400, 320, 430, 350)}, "Card");
  const Qel::CPtr<ICheckmarkGroupSettings> group = GetRecognitionParams(pay.Get())->GetCheckmarkGroupSettings();
  group->SetCheckmarkType(2);
  group->SetSecondSetting(40);
  group->SetThirdSetting(7);
  SetCheckmark(cash, 1, 5, 6);
  SetCheckmark(card, 0, 3, 4);
  undo->Clear();
  // The right edge drawn in past Card: Card leaves for the page and reads its marks as the group did.
  view->SelectOnly(BoxOf(pay));
  // Grabbed at x = 500, the group's right edge, and drawn in to 300. Card at 400 to 430 then lies
  // outside, while Cash at 120 to 150 stays inside.
  CTemplateGroupBoxResizeOperation shrink(view.get(), At(500, 350), BoxOf(pay));
  ASSERT_TRUE(shrink.CanBegin());
  shrink.OnBeginDrag();
  shrink.MoveTo(At(300, 350));
  shrink.Commit();
  EXPECT_EQ(card->GetParentBlock(), nullptr);
  EXPECT_EQ(Checkmark(card), "2/40/7");
  EXPECT_EQ(cash->GetParentBlock(), pay);
  EXPECT_EQ(Checkmark(cash), "1/5/6") << "a member that stays keeps its own";
  undo->Undo();
  EXPECT_EQ(card->GetParentBlock(), pay);
  // The undo has to bring back Card's own values, not merely its place in the group; they were set
  // apart from the group's 2/40/7 for that reason.
  EXPECT_EQ(Checkmark(card), "0/3/4");
  EXPECT_FALSE(undo->CanUndo()) << "one step";
}

TEST_F(TemplatePopupsTest, TheDataTypePaneNamesTheSelectedFieldsDataType) {
  const Qel::CPtr<ITemplateBlock> mark =
      first->GetBlocks()->CreateField(TNT_Checkmark, {CRect(100, 300, 130, 330)}, {});
  const Qel::CPtr<ITemplateBlock> date = first->GetBlocks()->CreateField(TNT_Date, {CRect(100, 400, 300, 430)}, {});
  struct TCase {
    Qel::CPtr<ITemplateBlock> block;
    int dataType;
    QString text;
  };
  // A text field read as a date or a number is named by that type, not by a kind of text; a date field read as text
  // is named as text.
  const TCase cases[] = {{alpha, 0, "Text"},
                         {alpha, 1, "Date and time"},
                         {alpha, 2, "Number"},
                         {alpha, 7, ""},
                         {alpha, 42, ""},
                         {mark, 0, "Yes or no"},
                         {date, 0, "Date and time"},
                         {date, ChosenTextDataType, "Text"},
                         {group, 0, ""},
                         {nullptr, 0, ""}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    // The data type belongs to the field and stays set for the following rows, so each row with a
    // block sets its own. It is set before the block is selected and the pane asked.
    if (c.block) c.block->GetField()->SetDataType(c.dataType);
    Select(c.block);
    EXPECT_EQ(PaneText(CTemplateBoxView::ID_PANE_DATA_TYPE), c.text);
  }
}

}  // namespace QV_FILE_NS
