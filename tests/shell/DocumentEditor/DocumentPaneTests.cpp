// The document pane of the batch explorer over a real project file: a document opened from the grid or the
// thumbnails shows its form and page, its rule errors link to its fields, the pane's layout string and commands,
// moving from document to document in the grid's order, the field history, and the batch text search.

#include "Services/DocumentEditorSettings.h"
#include "DocumentEditor/ErrorFrame.h"
#include "DocumentEditor/ErrorView.h"
#include "DocumentEditor/FieldControl.h"
#include "DocumentEditor/FormFrame.h"
#include "DocumentEditor/FormView.h"
#include "DocumentEditor/FormatErrorView.h"
#include "DocumentEditor/MainFormControl.h"
#include "DocumentEditor/StaticControls.h"
#include "EngineObjects.h"
#include "EngineResults.h"
#include "EngineRules.h"
#include "Explorer/Frames/BatchExplorerFrame.h"
#include "Explorer/Items/BatchSuperGridView.h"
#include "Explorer/Frames/DocumentFrame.h"
#include "Explorer/Frames/DocumentFrameCaption.h"
#include "Explorer/Base/DocumentIterators.h"
#include "Explorer/Items/DocumentItems.h"
#include "FrameBase/ImageListHolder.h"
#include "Views/ObjectItem.h"
#include "Explorer/Items/ThumbnailView.h"
#include "Services/ShellSettings.h"
#include "ImageServices.h"
#include "QelError.h"
#include "QelMessage.h"
#include "QelSetup.h"
#include "TestSupport.h"
#include "WexFrame.h"
#include "WexMenu.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QMenu>
#include <QPainter>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace FormsController;

// Fixture for the document pane: each test gets a fresh temporary project with an empty batch
// "Monday". A test normally calls AddLetters, then RequireSender if it needs errors, then
// OpenFrame, and then acts through Command, mouse and key messages or the frame's methods. Idle
// lets the panes catch up before they are checked. RequireSender needs the definition made by
// AddLetters, and Idle, Command and Pane need the frame made by OpenFrame.
class DocumentPane : public testing::Test {
protected:
  void SetUp() override {
    // Registration comes first because the workspace below is created by its class name.
    RegisterEngineClasses();
    Image::RegisterImageClasses();
    settings = std::make_unique<CShellSettings>();
    settings->m_batchColumns->Load();
    settings->m_projectExplorerFrame.ShowListView = true;
    // The emptied layout strings and the fixed mode give every test the same starting point: list
    // view, data mode and the default arrangement of form and page. The layout test depends on
    // this when it expects the page in the second pane.
    settings->m_batchExplorerLayout.Empty();
    settings->m_documentEditorSettings->FormMode = true;
    settings->m_documentEditorSettings->DocumentFrameLayoutInDataModeStr = "";
    settings->m_documentEditorSettings->DocumentFrameLayoutInImageModeStr = "";
    workspace = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    workspace->CreateProject(folder, "Pane", 0);
    batch = workspace->GetBatches()->AddNew("Monday");
  }
  void TearDown() override {
    // The frame goes before the host window that contains it. It was opened with
    // SetDeleteOnDestroy(true), so DestroyWindow also ends the object and the pointer is only
    // cleared, never deleted here.
    if (frame) frame->DestroyWindow();
    frame = nullptr;
    if (host) host->DestroyWindow();
    host.reset();
    QCoreApplication::processEvents();
    // The batch reference is dropped before the project that owns the batch is closed.
    batch = nullptr;
    if (workspace->IsOpen()) workspace->CloseProject();
  }

  // A letter with a sender and a city, each document one white page; the first three are made by the letter.
  void AddLetters(int count, int defined) {
    // Only the first `defined` documents get the definition; with AddLetters(3, 2), Doc(2) stays
    // without a template and so has no form. The definition, sender and city members are set here
    // for the rest of the test.
    definition = workspace->GetDocumentDefinitions()->AddNew("Letter");
    const Qel::CPtr<ITemplateNodes> sections = definition->GetTemplateNodes();
    // Reuses a section if the new definition already has one, so that the fields end up in the
    // first section, which is where Field looks for them.
    const Qel::CPtr<ITemplateNode> section =
        sections->GetCount() ? sections->GetAt(0) : sections->CreateNode(TNT_Section);
    // The order of creation matters: Sender becomes field 0 and City field 1 in every
    // Field(document, index) call. The ids are kept for SetFieldValue, which addresses a field by
    // id and not by position.
    sender = section->GetChildNodes()->CreateNode(TNT_Text, "Sender")->GetId();
    city = section->GetChildNodes()->CreateNode(TNT_Text, "City")->GetId();
    Qel::CArray<Qel::CUnicodeString> files;
    for (int i = 0; i < count; ++i) {
      QImage image(300, 200, QImage::Format_RGB32);
      image.fill(Qt::white);
      // The file name shows up in the document's title, so the tests can expect captions that
      // begin with "letter0".
      const QString path = folder + QStringLiteral("/letter%1.png").arg(i);
      image.save(path);
      files.Add(path);
    }
    batch->AddImageFiles(files, nullptr, nullptr, nullptr, 0);
    for (int i = 0; i < defined; ++i) Doc(i)->SetTemplate(definition.Get(), 0, 0);
  }
  // Adds a rule that an empty Sender breaks. No error exists until CheckRules runs on a document,
  // so tests can choose the moment at which it appears.
  void RequireSender() {
    CRuleSettings required;
    required.fields = {"Sender"};
    SetRuleSettings(definition->GetRuleDefs()->Add("Sender needed", RuleTypeRequired).Get(), required);
  }
  // Shows the explorer of the batch in a visible host of 1000 by 700, with no document open. A
  // test may call it again after destroying the frame, as the maximising test does; the old host
  // is then replaced.
  void OpenFrame() {
    host = std::make_unique<Wex::CFrameWindow>();
    host->Create(nullptr, Qel::CRect(0, 0, 1000, 700), {}, Wex::WS_VISIBLE);
    frame = new CBatchExplorerFrame(batch.Get(), false);
    frame->SetDeleteOnDestroy(true);
    ASSERT_TRUE(frame->CreateWorkAreaWindow(host.get()));
    frame->MoveWindow(0, 0, 1000, 700);
    host->GetSafeHwnd()->show();
    QCoreApplication::processEvents();
  }
  // The first pass delivers what the last step has queued, the idle update then brings the frame
  // up to date, and the second pass delivers what that update has queued in turn. Checks on panes
  // that come and go, such as the error pane, are made after this.
  void Idle() {
    QCoreApplication::processEvents();
    frame->OnIdleUpdate();
    QCoreApplication::processEvents();
  }
  // Counts in the batch's own order, which is the order of the files, whatever way the grid is
  // sorted.
  Qel::CPtr<IDocument> Doc(int i) const { return batch->GetDocuments()->GetAt(i); }
  // Walks from the root to its first child, the section, and on to that section's child at the
  // index: Field(0, 1) is the City of the first letter. The document must already have its
  // template. The pointer returned is not an owning one and is mostly used to compare identity.
  IDocumentNode* Field(int document, int index) const {
    return Doc(document)->GetRootNode()->GetChildren()->GetAt(0)->GetChildren()->GetAt(index).Get();
  }
  CDocumentFrame* Pane() const { return frame->GetDocumentFrame(); }
  // Asks for the state of a command the way a menu or tool bar would, through an update request.
  // Sent to the frame, it also answers for the pane's commands, so tests can ask about
  // CDocumentFrame ids without naming the pane.
  bool Enabled(Wex::UINT id, Wex::CCmdTarget* target = nullptr) {
    Wex::CCmdUI ui(id);
    ui.DoUpdate(target ? target : frame);
    return ui.IsEnabled();
  }
  // Returns the check state as a number, where 1 is checked; it is used for the layout and mode
  // commands.
  int Checked(Wex::UINT id) {
    Wex::CCmdUI ui(id);
    ui.DoUpdate(frame);
    return ui.GetCheck();
  }
  // SendMessage returns only after the command has been handled, so its effects can be checked on
  // the next line.
  void Command(Wex::UINT id) { frame->SendMessage(Wex::WM_COMMAND, id, 0); }

  QString folder = QvTest::NewTempDir();
  std::unique_ptr<CShellSettings> settings;
  Qel::CPtr<IProject> workspace;
  Qel::CPtr<IBatch> batch;
  Qel::CPtr<IDocumentTemplate> definition;
  int64_t sender = 0, city = 0;
  std::unique_ptr<Wex::CFrameWindow> host;
  CBatchExplorerFrame* frame = nullptr;
  // Records the messages the program would show and answers its questions from the answers pushed
  // beforehand. Records pile up over a test unless cleared, which is why some checks look at the
  // last one only.
  QvTest::CScriptedMessages messages;
};

// Three letters of which two have the definition, so the same test covers a document with a form
// and one that has only its page.
TEST_F(DocumentPane, ADocumentOpenedFromTheGridOrTheThumbnailsShowsItsFormAndItsPage) {
  AddLetters(3, 2);
  OpenFrame();
  ASSERT_NE(Pane(), nullptr) << "the pane is there before any document";
  EXPECT_EQ(Pane()->GetDocument(), nullptr);

  // A double click on the grid's row opens the document's item.
  CBatchSuperGridView* grid = frame->GetGridView();
  // The item is looked up from the grid's root by the document object, so the test does not depend
  // on the row in which the document stands.
  auto* item = dynamic_cast<CDocumentItem*>(
      CObjectItem::FindItemByObject(CObjectItem::FromTreeItem(grid->GetRootItem()), Doc(0).Get(), true));
  ASSERT_NE(item, nullptr);
  item->Open();
  Idle();
  ASSERT_EQ(Pane()->GetDocument(), Doc(0).Get());
  ASSERT_NE(Pane()->GetFormView(), nullptr);
  EXPECT_EQ(Pane()->GetFormView()->GetDocument(), Doc(0).Get());
  EXPECT_TRUE(Pane()->GetFormView()->GetSafeHwnd()->isVisible());
  ASSERT_NE(Pane()->GetDocumentBoxView(), nullptr);
  // Compares the page collection itself, not its contents: all the letters are equal white pages,
  // so only identity shows that the right document's page is on view.
  EXPECT_EQ(Pane()->GetDocumentBoxView()->GetPageCollection(), Doc(0)->GetPages());
  EXPECT_EQ(Pane()->GetErrorView(), nullptr) << "no errors, no error pane";
  EXPECT_EQ(frame->GetDocumentFormView(), Pane()->GetFormView());
  EXPECT_TRUE(Pane()->GetSafeHwnd()->windowTitle().startsWith("letter0"));
  EXPECT_TRUE(Pane()->GetSafeHwnd()->windowTitle().contains("(Letter)"));

  // From the thumbnails: the page of the second document.
  frame->SwitchPagesView(false);
  Idle();
  CThumbnailView* thumbnails = frame->GetThumbnailView();
  ASSERT_NE(thumbnails, nullptr);
  // Whatever is selected is cleared first, so that OpenSelected has exactly one document to open.
  thumbnails->ClearSelection();
  thumbnails->SelectObjects({Doc(1)}, {});
  thumbnails->OpenSelected();
  Idle();
  EXPECT_EQ(Pane()->GetDocument(), Doc(1).Get());
  EXPECT_EQ(Pane()->GetFormView()->GetDocument(), Doc(1).Get());
  EXPECT_EQ(Pane()->GetDocumentBoxView()->GetPageCollection(), Doc(1)->GetPages());

  // A document without definition shows only its page.
  frame->OpenDocument(Doc(2).Get(), nullptr);
  Idle();
  EXPECT_EQ(Pane()->GetDocument(), Doc(2).Get());
  EXPECT_EQ(Pane()->GetFormView(), nullptr);
  EXPECT_NE(Pane()->GetDocumentBoxView(), nullptr);
  // With the page alone there is no second pane to place it above or beside, so the arranging
  // command is disabled.
  EXPECT_FALSE(Enabled(CDocumentFrame::ID_PAGE_FIRST_ABOVE));
  // Opening documents must raise no message at all; each one that was recorded becomes a failure
  // that shows its text.
  for (const auto& record : messages.Records()) ADD_FAILURE() << record.text.Q().toStdString();
}

// Follows one rule error through its whole life: it appears after the check, links to its field,
// can be filtered out and stepped to, and goes away once the field has a value.
TEST_F(DocumentPane, RuleErrorsAreListedWithLinksToTheirFieldsAndLeadTheFormThere) {
  AddLetters(2, 2);
  RequireSender();
  OpenFrame();
  frame->OpenDocument(Doc(0).Get(), nullptr);
  Idle();
  // The sender is already empty here, but the rules have not been checked yet, so there is nothing
  // to list.
  EXPECT_EQ(Pane()->GetErrorView(), nullptr);
  Doc(0)->CheckRules();
  Idle();
  CErrorFrame* errors = Pane()->GetErrorFrame();
  ASSERT_NE(errors, nullptr) << "the error pane comes with the first error";
  CErrorView* list = Pane()->GetErrorView();
  ASSERT_TRUE(list->HasItems());
  ASSERT_EQ(list->GetItemCount(), 1);
  // A reference into the list, good only while the list keeps its entries. It is read for the last
  // time where the click position is worked out, before the filter button empties the list.
  const CErrorItem& item = list->GetItem(0);
  EXPECT_EQ(item.kind, CErrorItem::RuleError);
  const auto linked = item.LinkedNodes();
  ASSERT_EQ(linked.GetSize(), 1);
  EXPECT_EQ(linked[0].Get(), Field(0, 0));
  EXPECT_TRUE(item.Text().contains("Sender"));
  EXPECT_EQ(errors->GetCount(CErrorFrame::ID_LIST_RULE_ERRORS), 1);
  EXPECT_EQ(errors->GetCount(CErrorFrame::ID_LIST_RULE_WARNINGS), 0);
  EXPECT_EQ(errors->GetFilterButton(CErrorFrame::ID_LIST_RULE_ERRORS)->text(), " 1");

  // The form starts elsewhere; a click on the entry's link moves it to the field.
  CFormView* form = Pane()->GetFormView();
  // The focus is put on City first; if it were already on Sender, the click on the link would
  // prove nothing.
  form->SetFocusToNodeControl(Field(0, 1), true);
  ASSERT_NE(dynamic_cast<CFieldControl*>(form->GetActiveControl())->GetNode(), Field(0, 0));
  QRect linkRect;
  // The entry's text is laid out in runs, each belonging to a segment, and a segment with a link
  // leads to a node. The rectangle of a linked run is what the mouse has to hit.
  for (const CErrorItem::CRun& run : item.runs)
    if (item.segments[size_t(run.segment)].link) linkRect = run.rect;
  ASSERT_FALSE(linkRect.isEmpty());
  // Run rectangles count from the start of the entry's text. Adding the entry's corner and the
  // text's offset, past the image and its gap and 2 down, gives a position in the list's contents,
  // and subtracting the scroll position turns that into window coordinates for the mouse messages.
  const QPoint at = item.rect.topLeft() + QPoint(CErrorView::kImageWidth + CErrorView::kImageGap, 2) +
                    linkRect.center() - QPoint(list->GetScrollPosition().x, list->GetScrollPosition().y);
  // Moving over the link marks it as hot before the button goes down, as it would be with a real
  // mouse.
  list->SendMessage(Wex::WM_MOUSEMOVE, 0, Wex::MAKELPARAM(at.x(), at.y()));
  EXPECT_EQ(list->GetHotLink(), Field(0, 0));
  list->SendMessage(Wex::WM_LBUTTONDOWN, Wex::MK_LBUTTON, Wex::MAKELPARAM(at.x(), at.y()));
  EXPECT_EQ(list->GetCurrentItem(), 0);
  ASSERT_NE(form->GetActiveControl(), nullptr);
  EXPECT_EQ(dynamic_cast<CFieldControl*>(form->GetActiveControl())->GetNode(), Field(0, 0));

  // Switching rule errors off empties the list but keeps the count; the entry comes back when it goes on again.
  errors->GetFilterButton(CErrorFrame::ID_LIST_RULE_ERRORS)->click();
  // The switch behind the rule error button is the setting called ListFormatErrors, so this is the
  // flag that must change.
  EXPECT_FALSE(settings->m_documentEditorSettings->GetListFormatErrors());
  EXPECT_FALSE(list->HasItems());
  // The count is taken from the document's errors and not from the entries shown, so the button
  // can still say how many are hidden.
  EXPECT_EQ(errors->GetCount(CErrorFrame::ID_LIST_RULE_ERRORS), 1);
  errors->GetFilterButton(CErrorFrame::ID_LIST_RULE_ERRORS)->click();
  EXPECT_TRUE(list->HasItems());

  // Navigation stops at the ends without wrapping round.
  list->SelectItem(-1, false);
  // From no selection (-1), the first step goes to entry 0. It is the only entry, so the second
  // step returns false and leaves the selection on 0.
  EXPECT_TRUE(list->GoToError(true, false));
  EXPECT_FALSE(list->GoToError(true, false));
  EXPECT_EQ(list->GetCurrentItem(), 0);

  // A value for the sender takes the error, and the pane, away; the next document with an error brings it back.
  Doc(0)->SetFieldValue(sender, "Ann", FVT_Text, true, {});
  // Setting the value does not clear the error by itself in this sequence; the rules are checked
  // again first, and Idle then lets the pane follow.
  Doc(0)->CheckRules();
  Idle();
  EXPECT_EQ(Pane()->GetErrorView(), nullptr);
  Doc(1)->CheckRules();
  ASSERT_TRUE(Doc(1)->HasRuleErrors());
  frame->OpenDocument(Doc(1).Get(), nullptr);
  Idle();
  ASSERT_NE(Pane()->GetErrorView(), nullptr);
  EXPECT_TRUE(Pane()->GetErrorFrame()->GetSafeHwnd()->isVisible());
  EXPECT_EQ(Pane()->GetErrorView()->GetDocument(), Doc(1).Get());
  // A pane that is visible but has no width would pass the check above, so its width is checked as
  // well.
  EXPECT_GT(Pane()->GetErrorFrame()->GetSafeHwnd()->width(), 0);
}

// Tests how the error list turns its message templates into text and links, using a section that
// can repeat. The letters' own definition is not wanted here, so AddLetters assigns it to none.
TEST_F(DocumentPane, ReferencesToARepeatingSectionAreNumberedAndJoinedIntoARange) {
  AddLetters(1, 0);
  definition = workspace->GetDocumentDefinitions()->AddNew("Claims");
  const Qel::CPtr<ITemplateNode> section = definition->GetTemplateNodes()->CreateNode(TNT_Section, "Claim");
  // The section must be allowed more than one instance, or there would be nothing to number; 5
  // leaves room for the three that are used.
  dynamic_cast<ISectionTemplate*>(section.Get())->SetMaxCount(5);
  section->GetChildNodes()->CreateNode(TNT_Text, "Amount");
  Doc(0)->SetTemplate(definition.Get(), 0, 0);
  OpenFrame();
  frame->OpenDocument(Doc(0).Get(), nullptr);
  Idle();
  // The first child of the root stands for the repeating section as a whole; its instances hang
  // below it, and each has an Amount of its own.
  const Qel::CPtr<IDocumentNode> holder = Doc(0)->GetRootNode()->GetChildren()->GetAt(0);
  const Qel::CPtr<IDocumentNodes> instances = holder->GetInstances();
  ASSERT_TRUE(instances);
  while (instances->GetCount() < 3) instances->InsertNew(-1);
  // Looks the node up anew at each call, so it follows the deletions made between the cases.
  auto amount = [&](int i) { return instances->GetAt(i)->GetChildren()->GetAt(0); };
  // This view is never given a window: BuildItem is called directly and only its text and links
  // are read.
  CErrorView view;
  struct CCase {
    std::vector<int> referenced;
    int instanceCount;
    const char* text;
  };
  // Three neighbours become a range, a gap keeps the references apart, and two neighbours are
  // listed singly. The last case passes them as 1, 0 and still expects [1] before [2], so the
  // order of the instances counts, not that of the references. Indexes start at 0 in the code and
  // at 1 in the text.
  const std::vector<CCase> cases{{{0, 1, 2}, 3, "Amount[1] - Amount[3]"},
                                 {{0, 2}, 3, "Amount[1], Amount[3]"},
                                 {{1, 0}, 2, "Amount[1], Amount[2]"}};
  // The loop only removes instances and never adds any, so the cases must be listed with instance
  // counts that do not rise: 3, 3, 2.
  for (const CCase& c : cases) {
    SCOPED_TRACE(c.text);
    while (instances->GetCount() > c.instanceCount) instances->DeleteAt(instances->GetCount() - 1);
    Qel::CArray<Qel::CPtr<IDocumentNode>> references;
    for (int i : c.referenced) references.Add(amount(i));
    const auto item = view.BuildItem("%2", {}, references);
    EXPECT_EQ(item->Text(), c.text);
    // A range links only its two ends, so the three references of the first case leave 2 links. In
    // the other cases every reference keeps its own.
    EXPECT_EQ(int(item->LinkedNodes().GetSize()),
              c.instanceCount > 2 && c.referenced.size() == 3 ? 2 : int(c.referenced.size()));
  }
  // %0 takes the message, %1 links the document; any other placeholder is a fault of the template.
  const auto item = view.BuildItem("a%0 %1", "msg", {});
  EXPECT_EQ(item->Text(), "amsg " + Qel::GetMessageText("MSG_SH_DOCUMENT_ITEM_REF").Q());
  EXPECT_THROW(view.BuildItem("%3", {}, {}), Qel::CInternalError);
  // A percent sign at the end, with no digit after it, is refused in the same way as an unknown
  // number.
  EXPECT_THROW(view.BuildItem("50%", {}, {}), Qel::CInternalError);
}

// First checks which layout strings are accepted, then follows the split between form and page
// through the arranging commands and the two modes.
TEST_F(DocumentPane, TheLayoutStringCarriesItsVersionAndThePaneCommandsSwapAndTurnThePanes) {
  AddLetters(1, 1);
  OpenFrame();
  frame->OpenDocument(Doc(0).Get(), nullptr);
  Idle();
  CDocumentFrame* pane = Pane();
  const Qel::CUnicodeString saved = pane->SaveLayout();
  ASSERT_TRUE(saved.Q().startsWith("1;"));
  // Cuts off the two characters "1;" so that the same body can be tried behind other versions.
  const QString base = saved.Q().mid(2);
  struct CCase {
    QString text;
    bool loads;
  };
  // The same body is accepted with version 1 and refused with 2 or with a letter in its place. The
  // fourth string is just the first piece of the body, with no version, and the last one is empty.
  for (const CCase& c : std::vector<CCase>{{"1;" + base, true},
                                           {"2;" + base, false},
                                           {"x;" + base, false},
                                           {base.left(base.indexOf(';')), false},
                                           {"", false}}) {
    SCOPED_TRACE(c.text.toStdString());
    EXPECT_EQ(pane->LoadLayoutFromString(c.text), c.loads);
  }
  EXPECT_EQ(pane->SaveLayout(), saved) << "a refused string leaves the layout as it was";

  // Data mode puts the form's node above the page: the page is in the second pane, one above the other.
  CViewLayoutNode* root = pane->GetLayoutRoot();
  EXPECT_EQ(Checked(CDocumentFrame::ID_PAGE_SECOND_ABOVE), 1);
  // Copied before any command runs, because the swap changes the ratio in the node itself. The
  // root pointer is read again after each command, so the test relies on the pane rearranging this
  // node and not replacing it.
  const CLayoutRatio ratio = root->ratio;
  Command(CDocumentFrame::ID_PAGE_FIRST_ABOVE);
  EXPECT_EQ(root->first.viewId, CDocumentFrame::VIEW_PAGE);
  // The ratio belongs to the first pane. When the panes change places it must become the rest, so
  // that each view keeps its share: 2/5 would become 3/5.
  EXPECT_TRUE(root->ratio.IsEqual({ratio.denominator - ratio.numerator, ratio.denominator})) << "r becomes 1 - r";
  EXPECT_EQ(Checked(CDocumentFrame::ID_PAGE_FIRST_ABOVE), 1);
  // The page is already first, so this press must not swap again, which would send it back to
  // second place.
  Command(CDocumentFrame::ID_PAGE_FIRST_ABOVE);
  EXPECT_EQ(root->first.viewId, CDocumentFrame::VIEW_PAGE) << "a second press only applies the orientation";
  // One command does two things here: it moves the page back to second place and turns the split
  // from one above the other to side by side.
  Command(CDocumentFrame::ID_PAGE_SECOND_BESIDE);
  EXPECT_TRUE(root->second.HoldsNode() == false && root->second.viewId == CDocumentFrame::VIEW_PAGE);
  EXPECT_EQ(root->orientation, 1);
  // The second swap undoes the first, since 1 - (1 - r) is r. Comparing exact fractions shows that
  // nothing is lost to rounding.
  EXPECT_TRUE(root->ratio.IsEqual(ratio)) << "swapped back, the ratio is restored";
  const QRect form = pane->GetFormView()->GetSafeHwnd()->geometry();
  EXPECT_GT(form.height(), 0);

  // Image mode keeps its own arrangement, and data mode comes back the way it was left.
  const Qel::CUnicodeString dataLayout = pane->SaveLayout();
  // From here on the two modes must not write into each other's layout: data mode was left with
  // the page second, while image mode starts with the page first.
  Command(CDocumentFrame::ID_IMAGE_MODE);
  EXPECT_FALSE(settings->m_documentEditorSettings->IsFormMode());
  EXPECT_EQ(Checked(CDocumentFrame::ID_IMAGE_MODE), 1);
  EXPECT_EQ(root->first.viewId, CDocumentFrame::VIEW_PAGE);
  EXPECT_NE(pane->SaveLayout(), dataLayout);
  Command(CDocumentFrame::ID_DATA_MODE);
  EXPECT_EQ(pane->SaveLayout(), dataLayout);
}

// The documents have no definition, since only their order matters. The rows are turned round so
// that following the grid (2, 1, 0) can be told from following the batch (0, 1, 2).
TEST_F(DocumentPane, NextAndPreviousDocumentFollowTheGridsSortAndAskBeforeGoingRound) {
  AddLetters(3, 0);
  OpenFrame();
  // Without an open document, next opens the first one without asking.
  Command(CBatchExplorerFrame::ID_NEXT_DOCUMENT);
  EXPECT_EQ(frame->GetOpenDocument(), frame->DocumentsInViewOrder()[0].Get());
  EXPECT_TRUE(messages.Records().empty());

  CBatchSuperGridView* grid = frame->GetGridView();
  // The direction of the first click depends on how the column is sorted already, so the header is
  // clicked until the last letter is on top, twice at most. The assertions below catch the case
  // where that did not help.
  for (int click = 0; click < 2 && frame->DocumentsInViewOrder()[0] != Doc(2); ++click) grid->SortByHeaderColumn(0);
  const auto order = frame->DocumentsInViewOrder();
  ASSERT_EQ(order.GetSize(), 3);
  ASSERT_EQ(order[0], Doc(2)) << "sorted the other way round";
  frame->OpenDocument(order[0].Get(), nullptr);
  Command(CBatchExplorerFrame::ID_NEXT_DOCUMENT);
  EXPECT_EQ(frame->GetOpenDocument(), Doc(1).Get());
  Command(CBatchExplorerFrame::ID_NEXT_DOCUMENT);
  EXPECT_EQ(frame->GetOpenDocument(), Doc(0).Get());

  // At the end the user is asked; No stays, Yes goes round to the first row.
  messages.Handler().PushAnswer(Qel::IDNO);
  // Document 0 is in the last row now, so this step would go round. The answer has to be pushed
  // before the command, because the question is asked while the command runs.
  Command(CBatchExplorerFrame::ID_NEXT_DOCUMENT);
  ASSERT_EQ(messages.Records().size(), 1u);
  EXPECT_EQ(messages.Records()[0].text, Qel::GetMessageText("MSG_SH_JUMP_TO_FIRST_DOC_CONFIRM"));
  EXPECT_EQ(frame->GetOpenDocument(), Doc(0).Get());
  messages.Handler().PushAnswer(Qel::IDYES);
  Command(CBatchExplorerFrame::ID_NEXT_DOCUMENT);
  // Going round leads to the first row of the grid, which is Doc(2) in this sort and not the first
  // document of the batch.
  EXPECT_EQ(frame->GetOpenDocument(), Doc(2).Get());
  Command(CBatchExplorerFrame::ID_PREVIOUS_DOCUMENT);
  // The open document is in the first row, so stepping back asks the question for the other end.
  // The last record is the one to check, as the earlier questions are still recorded.
  EXPECT_EQ(messages.Records().back().text, Qel::GetMessageText("MSG_SH_JUMP_TO_LAST_DOC_CONFIRM"));

  // The thumbnails follow the batch's own order.
  frame->SwitchPagesView(false);
  Idle();
  const auto batchOrder = frame->DocumentsInViewOrder();
  // Document 0 comes first again although the grid was left sorted the other way round.
  EXPECT_EQ(batchOrder[0], Doc(0));
  EXPECT_TRUE(Enabled(CBatchExplorerFrame::ID_NEXT_DOCUMENT));
}

// Letters 0 and 2 lack a sender while letter 1 has one, so a step that merely took the next
// document would stop at the wrong place.
TEST_F(DocumentPane, NextRuleErrorWalksTheListThenTheNextDocumentWithErrors) {
  AddLetters(3, 3);
  RequireSender();
  Doc(1)->SetFieldValue(sender, "Ann", FVT_Text, true, {});
  // The rules are checked before the explorer opens, so the errors are already there when the
  // first command looks for a document that has them.
  for (int i = 0; i < 3; ++i) Doc(i)->CheckRules();
  ASSERT_TRUE(Doc(0)->HasRuleErrors());
  ASSERT_FALSE(Doc(1)->HasRuleErrors());
  OpenFrame();
  // No document is open yet, so the command has to find the first one with errors, open it, select
  // its first entry and move the form to the field, all before it returns.
  Command(CBatchExplorerFrame::ID_NEXT_RULE_ERROR);
  ASSERT_EQ(frame->GetOpenDocument(), Doc(0).Get());
  ASSERT_NE(Pane()->GetErrorView(), nullptr);
  EXPECT_EQ(Pane()->GetErrorView()->GetCurrentItem(), 0);
  CFormView* form = Pane()->GetFormView();
  ASSERT_NE(form->GetActiveControl(), nullptr);
  EXPECT_EQ(dynamic_cast<CFieldControl*>(form->GetActiveControl())->GetNode(), Field(0, 0));
  // The list of letter 0 has a single entry, which is current, so the next error can only be in
  // another document.
  Command(CBatchExplorerFrame::ID_NEXT_RULE_ERROR);
  EXPECT_EQ(frame->GetOpenDocument(), Doc(2).Get()) << "the document without errors is passed";
  EXPECT_EQ(Pane()->GetErrorView()->GetCurrentItem(), 0);
}

// Tests the history through the pane's own methods, without keys: a confirmation that leads
// nowhere leaves no entry, and entries can be visited or be lost.
TEST_F(DocumentPane, TheFieldHistoryGoesBackAndForwardOverConfirmedFields) {
  AddLetters(1, 1);
  settings->m_documentEditorSettings->GotoUnverifiedFieldOnConfirm = false;
  OpenFrame();
  frame->OpenDocument(Doc(0).Get(), nullptr);
  Idle();
  CDocumentFrame* pane = Pane();
  CFormView* form = pane->GetFormView();
  EXPECT_FALSE(Enabled(CDocumentFrame::ID_BACK));
  form->SetFocusToNodeControl(Field(0, 0), true);
  // Nowhere to move (no field needs attention, the owner finds no unverified document): nothing is recorded.
  pane->GoToNextField();
  EXPECT_TRUE(pane->GetBackHistory().empty());
  // A history entry is the document's id and a path of child indexes from the root: {0, 1} is the
  // first section and its second field, City.
  EXPECT_TRUE(pane->GoToHistoryEntry({Doc(0)->GetId(), {0, 1}}));
  EXPECT_EQ(dynamic_cast<CFieldControl*>(form->GetActiveControl())->GetNode(), Field(0, 1));
  // The section has only two fields, so index 7 finds nothing. The call returns false and the user
  // is told that the field is lost.
  EXPECT_FALSE(pane->GoToHistoryEntry({Doc(0)->GetId(), {0, 7}}));
  EXPECT_EQ(messages.Records().back().text, Qel::GetMessageText("MSG_SH_DOC_FIELD_IS_LOST"));
}

// The same history, this time filled by the keyboard: one confirmation makes one step back
// possible, and going back turns it into one step forward.
TEST_F(DocumentPane, AFieldConfirmedByKeyIsRecordedSoThatBackAndForwardRetraceTheStep) {
  AddLetters(1, 1);
  // Both fields read unsure: confirming the first goes on to the second, the next one to verify.
  for (int64_t id : {sender, city}) {
    // One confidence for each character of the two-letter value; both are set low, so that the
    // fields count as unsure.
    Qel::CArray<int> confidence;
    confidence.Add(20);
    confidence.Add(20);
    Doc(0)->SetFieldValue(id, "Xy", FVT_Text, true, confidence);
  }
  // Done after the values are set and before the document is opened, so that the form comes up
  // with both fields waiting to be verified.
  MarkDocumentsRecognized({Doc(0)});
  settings->m_documentEditorSettings->GotoUnverifiedFieldOnConfirm = true;
  OpenFrame();
  frame->OpenDocument(Doc(0).Get(), nullptr);
  Idle();
  Pane()->GetFormView()->SetFocusToNodeControl(Field(0, 0), true);
  // The host is made the active window so that the form can hold the keyboard focus; without a
  // focus widget the key below would have nowhere to go.
  QApplication::setActiveWindow(host->GetSafeHwnd());
  Idle();
  // Asks for the form and its active control afresh each time, as both may change with a step. It
  // gives null if no field control is active.
  const auto current = [&]() -> IDocumentNode* {
    auto* field = dynamic_cast<CFieldControl*>(Pane()->GetFormView()->GetActiveControl());
    return field ? field->GetNode() : nullptr;
  };
  ASSERT_EQ(current(), Field(0, 0));
  EXPECT_FALSE(Enabled(CDocumentFrame::ID_BACK));
  QWidget* focus = QApplication::focusWidget();
  ASSERT_TRUE(focus && Pane()->GetFormView()->GetSafeHwnd()->isAncestorOf(focus)) << "the keyboard is in the form";
  // Control and Return together confirm the current field; the step goes on to City because that
  // field is unsure too.
  QTest::keyClick(focus, Qt::Key_Return, Qt::ControlModifier);
  Idle();
  ASSERT_EQ(current(), Field(0, 1));
  EXPECT_EQ(Pane()->GetBackHistory().size(), 1u);
  ASSERT_TRUE(Enabled(CDocumentFrame::ID_BACK));
  EXPECT_FALSE(Enabled(CDocumentFrame::ID_FORWARD));

  // Back returns to the confirmed field and forward to where the step went.
  Command(CDocumentFrame::ID_BACK);
  EXPECT_EQ(current(), Field(0, 0));
  // The only entry has been used up, so Back is disabled and Forward takes its place; going
  // forward reverses this again.
  EXPECT_FALSE(Enabled(CDocumentFrame::ID_BACK));
  ASSERT_TRUE(Enabled(CDocumentFrame::ID_FORWARD));
  Command(CDocumentFrame::ID_FORWARD);
  EXPECT_EQ(current(), Field(0, 1));
  EXPECT_TRUE(Enabled(CDocumentFrame::ID_BACK));
  EXPECT_FALSE(Enabled(CDocumentFrame::ID_FORWARD));
}

// The value starts as "Abc", so the result tells the two modes apart: typing Z at the start gives
// "Zbc" when overwriting and would give "ZAbc" when inserting.
TEST_F(DocumentPane, TheInsertKeyTurnsOverwriteOnSoThatTypingReplacesTheNextCharacter) {
  AddLetters(1, 1);
  Qel::CArray<int> confidence;
  for (int i = 0; i < 3; ++i) confidence.Add(99);
  Doc(0)->SetFieldValue(sender, "Abc", FVT_Text, true, confidence);
  OpenFrame();
  frame->OpenDocument(Doc(0).Get(), nullptr);
  Idle();
  CFormView* form = Pane()->GetFormView();
  form->SetFocusToNodeControl(Field(0, 0), true);
  QApplication::setActiveWindow(host->GetSafeHwnd());
  auto* field = dynamic_cast<CFieldControl*>(form->GetActiveControl());
  ASSERT_TRUE(field && field->GetWindow());
  QWidget* editor = field->GetWindow()->GetSafeHwnd();
  editor->setFocus();
  Idle();
  // The mode at the start is not assumed: one press must change it, and a second is made only if
  // the first has turned overwriting off.
  const bool before = form->GetDisplayFlag();
  QTest::keyClick(editor, Qt::Key_Insert);
  ASSERT_NE(form->GetDisplayFlag(), before);
  if (before) QTest::keyClick(editor, Qt::Key_Insert);
  ASSERT_TRUE(form->GetDisplayFlag());
  // Home puts the caret in front of the A, so that is the character the Z replaces.
  QTest::keyClick(editor, Qt::Key_Home);
  QTest::keyClicks(editor, "Z");
  // What is typed stays in the editor until it is committed; only then does the field's value hold
  // the new text.
  EXPECT_TRUE(form->CommitActiveField(true));
  EXPECT_EQ(Field(0, 0)->GetValue()->GetText().Q(), "Zbc");
  // The key goes to whichever widget has the focus after the commit, and must turn the mode off
  // again.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Insert);
  EXPECT_FALSE(form->GetDisplayFlag());
}

// Four letters with the text in only one of them, so the search has to pass a document before it
// finds it, and the cancelled search has something to run through.
TEST_F(DocumentPane, TheBatchSearchFindsTheTextInTheThirdDocumentAndCanBeCancelled) {
  AddLetters(4, 4);
  Doc(2)->SetFieldValue(city, "Harrogate", FVT_Text, true, {});
  OpenFrame();
  frame->OpenDocument(Doc(0).Get(), nullptr);
  Idle();
  // The search text is in small letters and the value has a capital, so with these options the
  // match does not depend on case.
  ASSERT_TRUE(frame->FindText(nullptr, {true, false, "harrogate"}));
  EXPECT_EQ(frame->GetOpenDocument(), Doc(2).Get());
  CFormView* form = Pane()->GetFormView();
  ASSERT_NE(form->GetActiveControl(), nullptr);
  EXPECT_EQ(dynamic_cast<CFieldControl*>(form->GetActiveControl())->GetNode(), Field(2, 1))
      << "the form shows the occurrence";

  // Cancelled while it runs: nothing opens and nothing is reported.
  frame->OpenDocument(Doc(3).Get(), nullptr);
  Idle();
  // Clears the records so that the last check speaks only for the cancelled search.
  messages.Handler().Clear();
  bool clicked = false;
  QTimer cancel;
  // The search blocks the test until it returns, so the click on Cancel has to come from inside
  // it. The timer fires whenever the search lets events through, looks among the top-level windows
  // for the progress dialog, and presses its button once.
  QObject::connect(&cancel, &QTimer::timeout, [&] {
    for (QWidget* window : QApplication::topLevelWidgets())
      if (auto* dialog = dynamic_cast<CFindProgressDlgAndDocumentIterator*>(Wex::CWindow::FromHandlePermanent(window));
          dialog && window->isVisible() && !clicked) {
        clicked = true;
        qobject_cast<QAbstractButton*>(dialog->GetDlgItem(Qel::IDCANCEL))->click();
      }
  });
  cancel.start(0);
  EXPECT_FALSE(frame->FindText(nullptr, {true, false, "no such text"}));
  // Shows that the dialog really appeared; without this, a search that simply ended with no match
  // would look the same as a cancelled one.
  EXPECT_TRUE(clicked);
  EXPECT_EQ(frame->GetOpenDocument(), Doc(3).Get());
  EXPECT_TRUE(messages.Records().empty());
}

TEST_F(DocumentPane, TheFormatErrorStripFollowsTheCurrentFieldAndTheScaleTableGivesItsRatios) {
  // These need no project, so they come first. The ratios are exact fractions and can be compared
  // for equality.
  EXPECT_EQ(GetScaleForCommand(40048), Qel::rational(1));
  EXPECT_EQ(GetScaleForCommand(40050), Qel::rational(1, 4));
  EXPECT_EQ(GetScaleForCommand(40392), Qel::rational(4));
  EXPECT_EQ(GetScaleForCommand(40111), Qel::rational(0));

  AddLetters(1, 1);
  // Set before the explorer opens, so that the form is created with its strip at the bottom and
  // the missing strip below is due to the field alone.
  settings->m_documentEditorSettings->SetFormatErrorShowMode(FESM_FormViewBottom);
  OpenFrame();
  frame->OpenDocument(Doc(0).Get(), nullptr);
  Idle();
  CFormFrame* formFrame = Pane()->GetFormFrame();
  ASSERT_NE(formFrame, nullptr);
  Pane()->ShowFieldFormatErrors(Field(0, 0));
  EXPECT_FALSE(formFrame->IsFormatErrorPaneDocked()) << "a field without format errors shows no strip";
  CFormatErrorView* strip = formFrame->GetFormatErrorView();
  // The strip's view exists even while the strip is not docked. Given a field without format
  // errors, it returns false and shows a text saying so.
  EXPECT_FALSE(strip->SetField(Field(0, 0)));
  EXPECT_EQ(strip->GetDisplayedText(), Qel::GetMessageText("MSG_SH_FIELD_DOES_NOT_CONTAIN_FORMAT_ERRORS").Q());
}

// Types into City without confirming, then opens the other letter: leaving the document must store
// the input by itself.
TEST_F(DocumentPane, InputStillInAFieldIsStoredWhenAnotherDocumentIsOpenedWithoutAQuestion) {
  AddLetters(2, 2);
  OpenFrame();
  frame->OpenDocument(Doc(0).Get(), nullptr);
  Idle();
  CFormView* form = Pane()->GetFormView();
  form->SetFocusToNodeControl(Field(0, 1), true);
  auto* field = dynamic_cast<CFieldControl*>(form->GetActiveControl());
  ASSERT_NE(field, nullptr);
  ASSERT_NE(field->GetWindow(), nullptr);
  QWidget* editor = field->GetWindow()->GetSafeHwnd();
  editor->setFocus();
  QTest::keyClicks(editor, "Leeds");
  // The typing alone counts as a change, before anything is committed: the save command is enabled
  // and the caption gets its star.
  EXPECT_TRUE(Pane()->IsDocumentModified());
  EXPECT_TRUE(Enabled(CDocumentFrame::ID_SAVE));
  EXPECT_TRUE(Pane()->GetCaptionText().Q().endsWith(" *"));
  frame->OpenDocument(Doc(1).Get(), nullptr);
  EXPECT_EQ(frame->GetOpenDocument(), Doc(1).Get());
  // No Idle comes between opening and this check, so the input must have been stored as part of
  // opening the next document.
  EXPECT_EQ(Field(0, 1)->GetValue()->GetText().Q(), "Leeds");
  EXPECT_TRUE(messages.Records().empty()) << "stored input leaves nothing to ask about";
  // The pane now speaks for the second letter, which nobody has changed.
  EXPECT_FALSE(Pane()->IsDocumentModified());
  EXPECT_FALSE(Enabled(CDocumentFrame::ID_SAVE));
}

TEST_F(DocumentPane, TheBatchsRuleCheckChecksTheTypingStillInTheOpenFormsField) {
  AddLetters(1, 1);
  RequireSender();
  // The error must exist beforehand, so that its absence at the end shows that the rules were
  // checked again with the new value.
  Doc(0)->CheckRules();
  ASSERT_TRUE(Doc(0)->HasRuleErrors());
  OpenFrame();
  frame->OpenDocument(Doc(0).Get(), nullptr);
  Idle();
  CFormView* form = Pane()->GetFormView();
  form->SetFocusToNodeControl(Field(0, 0), true);
  auto* field = dynamic_cast<CFieldControl*>(form->GetActiveControl());
  ASSERT_TRUE(field && field->GetWindow());
  QWidget* editor = field->GetWindow()->GetSafeHwnd();
  editor->setFocus();
  QTest::keyClicks(editor, "Ann Smith");
  // The batch's own command, as the Batch menu gives it, while the caret is still in the field.
  frame->CheckRules();
  // The order inside the command is what counts: the input must reach the field before the rules
  // are checked, or the check would still see an empty sender.
  EXPECT_EQ(Field(0, 0)->GetValue()->GetText().Q(), "Ann Smith");
  EXPECT_FALSE(Doc(0)->HasRuleErrors());
}

TEST_F(DocumentPane, TheCaptionShowsTheDocumentAndItsLayoutMenuAndModeButtonsReachThePane) {
  AddLetters(2, 2);
  OpenFrame();
  host->SetWorkAreaWindow(frame);
  frame->OpenDocument(Doc(0).Get(), nullptr);
  Idle();
  CDocumentFrameCaption* caption = frame->GetDocumentCaption();
  ASSERT_NE(caption, nullptr);
  EXPECT_TRUE(caption->GetCaptionText().startsWith("letter0"));
  // Grabbing the widget paints it at once, so the two checks below read the result of a finished
  // drawing.
  caption->GetSafeHwnd()->grab();
  EXPECT_TRUE(caption->WasIconDrawn());
  EXPECT_FALSE(caption->GetLastTextRect().isEmpty());

  // Drawn into a narrow area the text is cut; without room for the icon nothing is drawn.
  QImage image(400, 30, QImage::Format_ARGB32);
  QPainter painter(&image);
  Wex::CDC dc(&painter);
  // In an area 60 wide the text starts 4 after the icon and ends at 59, the last pixel inside.
  // With an icon 16 wide it would start at 20.
  caption->DrawCaptionText(dc, Qel::CRect(0, 0, 60, 30));
  EXPECT_TRUE(caption->WasIconDrawn());
  EXPECT_EQ(caption->GetLastTextRect().left(), GetSmallBitmapSize().cx + 4);
  EXPECT_EQ(caption->GetLastTextRect().right(), 59);
  // One pixel less than the icon and its gap of 4 need, so this is the widest area in which
  // nothing is drawn.
  caption->DrawCaptionText(dc, Qel::CRect(0, 0, GetSmallBitmapSize().cx + 3, 30));
  EXPECT_FALSE(caption->WasIconDrawn());
  EXPECT_TRUE(caption->GetLastTextRect().isEmpty());

  // The layout button opens its menu only when the pointer was seen over it; the menu's commands reach the pane.
  CLayoutMenuControl* button = caption->GetLayoutButton();
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->GetSafeHwnd()->width(), CLayoutMenuControl::Measure().cx);
  int menus = 0;
  bool imageModeEnabled = false;
  // Stands in for the user in front of the open menu: it counts the menus, notes whether image
  // mode can be chosen, and returns that action as the choice. It refers to local variables, so
  // the previous driver is put back right after the click.
  const Wex::TPopupMenuDriver previous = Wex::SetPopupMenuDriver([&](QMenu* menu) -> QAction* {
    ++menus;
    for (QAction* action : menu->actions())
      if (Wex::GetActionCommand(action) == CDocumentFrame::ID_IMAGE_MODE) {
        imageModeEnabled = action->isEnabled();
        return action;
      }
    return nullptr;
  });
  // No mouse move came before this press, so the button is not hot and must not open its menu.
  button->SendMessage(Wex::WM_LBUTTONDOWN, Wex::MK_LBUTTON, Wex::MAKELPARAM(3, 3));
  EXPECT_EQ(menus, 0);
  button->SendMessage(Wex::WM_MOUSEMOVE, 0, Wex::MAKELPARAM(3, 3));
  EXPECT_TRUE(button->IsHot());
  button->SendMessage(Wex::WM_LBUTTONDOWN, Wex::MK_LBUTTON, Wex::MAKELPARAM(3, 3));
  Wex::SetPopupMenuDriver(previous);
  EXPECT_EQ(menus, 1);
  EXPECT_TRUE(imageModeEnabled);
  EXPECT_FALSE(settings->m_documentEditorSettings->IsFormMode()) << "the chosen mode reached the pane";
  button->SendMessage(Wex::WM_MOUSELEAVE);
  EXPECT_FALSE(button->IsHot());

  // The mode tool bar sends its commands to the pane.
  Wex::CToolBar* modes = caption->GetDocumentToolBar();
  ASSERT_NE(modes, nullptr);
  const int data = modes->CommandToIndex(CDocumentFrame::ID_DATA_MODE);
  ASSERT_GE(data, 0);
  // The tool bar's buttons get their state in the idle update, so the button can be tested and
  // pressed only after it.
  Idle();
  ASSERT_TRUE(modes->GetButtonAction(data)->isEnabled());
  modes->GetButtonAction(data)->trigger();
  EXPECT_TRUE(settings->m_documentEditorSettings->IsFormMode());

  // Closing through the caption lets the document go; the pane stays, empty, and its caption draws no icon.
  caption->GetButton(CMoveableViewHeader::ID_VIEW_CLOSE)->click();
  EXPECT_EQ(Pane()->GetDocument(), nullptr);
  caption = frame->GetDocumentCaption();
  ASSERT_NE(caption, nullptr);
  // An area 300 wide has plenty of room, so a missing icon here can only be due to the missing
  // document.
  caption->DrawCaptionText(dc, Qel::CRect(0, 0, 300, 30));
  EXPECT_FALSE(caption->WasIconDrawn());
  for (const auto& record : messages.Records()) ADD_FAILURE() << record.text.Q().toStdString();
}

// Uses two explorers one after the other over the same settings object, which is what carries the
// maximised state from one to the next.
TEST_F(DocumentPane, MaximisingThroughTheCaptionIsRememberedForTheNextOpening) {
  AddLetters(2, 2);
  settings->m_documentEditorSettings->IsMaximized = false;
  OpenFrame();
  frame->OpenDocument(Doc(0).Get(), nullptr);
  Idle();
  CDocumentFrameCaption* caption = frame->GetDocumentCaption();
  ASSERT_NE(caption, nullptr);
  caption->GetButton(CMoveableViewHeader::ID_VIEW_MAXIMIZE)->click();
  EXPECT_TRUE(settings->m_documentEditorSettings->IsMaximized);
  EXPECT_TRUE(frame->IsItemMaximized(Pane()->GetSafeHwnd()));

  // Another explorer of the batch opens its first document maximised.
  frame->DestroyWindow();
  // The frame has deleted itself on being destroyed, so the pointer is cleared before OpenFrame
  // sets a new one.
  frame = nullptr;
  QCoreApplication::processEvents();
  OpenFrame();
  // The remembered state is applied when a document is opened; an empty pane stays at its normal
  // size.
  EXPECT_FALSE(frame->IsItemMaximized(Pane()->GetSafeHwnd()));
  frame->OpenDocument(Doc(1).Get(), nullptr);
  Idle();
  EXPECT_TRUE(frame->IsItemMaximized(Pane()->GetSafeHwnd()));
  frame->GetDocumentCaption()->GetButton(CMoveableViewHeader::ID_VIEW_RESTORE)->click();
  EXPECT_FALSE(settings->m_documentEditorSettings->IsMaximized);
  EXPECT_FALSE(frame->IsItemMaximized(Pane()->GetSafeHwnd()));
}

// Uses a definition of its own with captions of different lengths, and compares their heights with
// one that can only take a single line.
TEST_F(DocumentPane, AFieldCaptionThatFitsItsLineIsNotBroken) {
  AddLetters(1, 0);
  definition = workspace->GetDocumentDefinitions()->AddNew("Short");
  const Qel::CPtr<ITemplateNodes> sections = definition->GetTemplateNodes();
  const Qel::CPtr<ITemplateNode> section =
      sections->GetCount() ? sections->GetAt(0) : sections->CreateNode(TNT_Section);
  for (const char* name : {"Sender", "I", "Invoice number", "Date of birth"})
    section->GetChildNodes()->CreateNode(TNT_Text, name);
  Doc(0)->SetTemplate(definition.Get(), 0, 0);
  OpenFrame();
  frame->OpenDocument(Doc(0).Get(), nullptr);
  Idle();
  CFormView* form = Pane()->GetFormView();
  ASSERT_NE(form, nullptr);
  // Makes the field active to get hold of its control, then searches the children of the control's
  // parent for the static text that belongs to the same node. It gives null if either is missing.
  auto captionOf = [&](int index) -> CStaticTextControl* {
    form->SetFocusToNodeControl(Field(0, index), true);
    auto* field = dynamic_cast<CFieldControl*>(form->GetActiveControl());
    if (!field) return nullptr;
    CControl* parent = field->GetParent();
    for (int i = 0; i < parent->GetChildCount(); ++i)
      if (auto* caption = dynamic_cast<CStaticTextControl*>(parent->GetChild(i));
          caption && caption->GetNode() == field->GetNode())
        return caption;
    return nullptr;
  };
  // A one-letter caption cannot break: every caption that fits its line is as high as it.
  CStaticTextControl* one = captionOf(1);
  ASSERT_NE(one, nullptr);
  for (int index : {0, 2, 3}) {
    CStaticTextControl* caption = captionOf(index);
    ASSERT_NE(caption, nullptr);
    SCOPED_TRACE(caption->GetText().Q().toStdString());
    // A caption broken over two lines would be higher than the one-letter one, so equal heights
    // mean one line each.
    EXPECT_EQ(caption->CalcContentSize().cy, one->CalcContentSize().cy);
  }
}

TEST_F(DocumentPane, ThePagePaneOpensAtTwiceThePhysicalSizeAndKeepsTheZoomTheUserChose) {
  AddLetters(2, 2);
  OpenFrame();
  frame->OpenDocument(Doc(0).Get(), nullptr);
  Idle();
  CDocumentBoxView* pages = Pane()->GetDocumentBoxView();
  ASSERT_NE(pages, nullptr);
  EXPECT_EQ(pages->GetScale().mode, SM_Normal);
  EXPECT_EQ(pages->GetScale().ratio, Qel::rational(2)) << "fresh settings: 200 %";
  // Chosen on the first letter and different from the starting scale, so that finding it on the
  // second letter shows it was carried over and not set anew.
  pages->ApplyScale({SM_Normal, Qel::rational(1, 2)});
  frame->OpenDocument(Doc(1).Get(), nullptr);
  Idle();
  ASSERT_NE(Pane()->GetDocumentBoxView(), nullptr);
  EXPECT_EQ(Pane()->GetDocumentBoxView()->GetScale().ratio, Qel::rational(1, 2)) << "the next document keeps it";
}

// Right-clicks the error list twice with a driver in place of the user, once to hide the rule
// errors and once to step to the next one.
TEST_F(DocumentPane, TheErrorListsContextMenuMovesBetweenErrorsAndChoosesTheClassesShown) {
  AddLetters(2, 2);
  RequireSender();
  for (int i = 0; i < 2; ++i) Doc(i)->CheckRules();
  OpenFrame();
  host->SetWorkAreaWindow(frame);
  frame->OpenDocument(Doc(0).Get(), nullptr);
  Idle();
  CErrorView* list = Pane()->GetErrorView();
  ASSERT_NE(list, nullptr);
  std::vector<std::pair<Wex::UINT, bool>> items;
  // The command the driver will pick. The driver sees the variable itself, so changing it later
  // changes the choice without installing another driver.
  Wex::UINT choose = CErrorFrame::ID_LIST_RULE_ERRORS;
  const Wex::TPopupMenuDriver previous = Wex::SetPopupMenuDriver([&](QMenu* menu) -> QAction* {
    // Only the latest menu is kept; separators are left out, so the list compared below holds just
    // the commands, in their order.
    items.clear();
    QAction* chosen = nullptr;
    for (QAction* action : menu->actions()) {
      if (action->isSeparator()) continue;
      items.emplace_back(Wex::GetActionCommand(action), action->isEnabled());
      if (Wex::GetActionCommand(action) == choose) chosen = action;
    }
    return chosen;
  });
  list->SendMessage(Wex::WM_RBUTTONDOWN, Wex::MK_RBUTTON, Wex::MAKELPARAM(5, 5));
  const std::vector<std::pair<Wex::UINT, bool>> expected{{CBatchExplorerFrame::ID_NEXT_RULE_ERROR, true},
                                                         {CBatchExplorerFrame::ID_PREVIOUS_RULE_ERROR, true},
                                                         {CErrorFrame::ID_LIST_ASSEMBLING_ERRORS, true},
                                                         {CErrorFrame::ID_LIST_RULE_ERRORS, true},
                                                         {CErrorFrame::ID_LIST_RULE_WARNINGS, true}};
  // The entries were noted before the choice took effect, so they show the state while the error
  // was still listed.
  EXPECT_EQ(items, expected);
  EXPECT_FALSE(settings->m_documentEditorSettings->GetListFormatErrors()) << "the rule errors are hidden";
  EXPECT_FALSE(list->HasItems());

  // Next rule error from the menu goes on to the next document with errors.
  settings->m_documentEditorSettings->SetListFormatErrors(true);
  // The setting is changed directly here and not through the filter button, so the list is told to
  // rebuild itself.
  Pane()->RebuildErrorListIfShown();
  Idle();
  ASSERT_TRUE(list->HasItems());
  // The only entry of letter 0 is made current, so the next error has to come from letter 1.
  list->SelectItem(0, true);
  ASSERT_EQ(list->GetCurrentItem(), 0);
  choose = CBatchExplorerFrame::ID_NEXT_RULE_ERROR;
  list->SendMessage(Wex::WM_RBUTTONDOWN, Wex::MK_RBUTTON, Wex::MAKELPARAM(5, 5));
  Wex::SetPopupMenuDriver(previous);
  EXPECT_EQ(frame->GetOpenDocument(), Doc(1).Get());
}

}  // namespace QV_FILE_NS
