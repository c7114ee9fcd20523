// Verification of a delivery note whose values were smudged before Tesseract read them: the engine's verification
// data of the real page, walked by the program's session, shown by the verification window and its group view,
// and driven by keys, clicks and commands as a person drives them.

#include "AppTestSupport.h"
#include "BatchProcessing.h"
#include "Dialogs/Common/LogDialog.h"
#include "EngineFieldSettings.h"
#include "EngineObjects.h"
#include "EngineResults.h"
#include "EngineVerification.h"
#include "Explorer/Frames/BatchExplorerVerify.h"
#include "Explorer/Items/DocumentItems.h"
#include "Services/ShellSettings.h"
#include "QelError.h"
#include "QelMessage.h"
#include "QelSetup.h"
#include "RecognitionTestForms.h"
#include "RecognitionTestProject.h"
#include "TestSupport.h"
#include "Unsup/UnicodeTextFile.h"
#include "Verification/ContextImageBitmap.h"
#include "Verification/ContextPopupFrame.h"
#include "Verification/FieldVerificationView.h"
#include "Verification/GroupVerificationView.h"
#include "Verification/VerificationDialog.h"
#include "Verification/VerificationFrame.h"
#include "Views/VerificationObjectControl.h"
#include "Verification/VerificationSession.h"
#include "Services/VerificationSettingsAccess.h"
#include "WexHtmlHelp.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <map>
#include <set>
#include "WexStatusBar.h"

#include <QLayout>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace FormsController;

namespace {

using CGvObjects = Qel::CArray<Qel::CPtr<Qel::IObject>>;

// Grey blots and specks over the values, as a wet thumb and a dusty glass leave them: Tesseract reads the
// characters, but not surely.
QImage GvSmudgedNote(int filling) {
  const QvTest::CForm& form = QvTest::DeliveryNote();
  QImage page = QvTest::DrawPage(form, &QvTest::DeliveryNoteFillings()[size_t(filling)], {300, QPointF(1.0, 1.0), 0.0});
  QPainter painter(&page);
  QRandomGenerator random(46);
  const double scale = 300 / 25.4;
  painter.setPen(Qt::NoPen);
  for (const QvTest::CFormField& field : form.fields) {
    const QRectF box(field.box.topLeft() * scale, field.box.size() * scale);
    auto somewhere = [&] {
      return QPointF(box.left() + random.bounded(box.width()), box.top() + random.bounded(box.height()));
    };
    painter.setBrush(QColor(128, 128, 128, 110));
    for (int i = 0; i < 10; ++i) painter.drawEllipse(somewhere(), 11.0, 7.0);
    painter.setBrush(QColor(60, 60, 60));
    for (int i = 0; i < int(box.width() * box.height() / 120); ++i) painter.drawEllipse(somewhere(), 1.2, 1.2);
  }
  painter.end();
  return page.convertToFormat(QImage::Format_Grayscale8);
}

// The engine's own connection to the project file made read-only under it, as a file whose rights were taken.
void GvSetFileReadOnly(const QString& path, bool readOnly) {
  int found = 0;
  for (const QString& name : QSqlDatabase::connectionNames()) {
    QSqlDatabase db = QSqlDatabase::database(name, false);
    if (!db.isOpen() || !db.databaseName().contains(QFileInfo(path).fileName())) continue;
    if (db.connectOptions().contains("QSQLITE_OPEN_READONLY")) continue;
    QSqlQuery q(db);
    ASSERT_TRUE(q.exec(readOnly ? "PRAGMA query_only = 1" : "PRAGMA query_only = 0"));
    ++found;
  }
  ASSERT_EQ(found, 1);
}

class GroupVerification : public testing::Test {
protected:
  void SetUp() override {
    RegisterEngineClasses();
    settings = std::make_unique<CShellSettings>();
    workspace = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    workspace->CreateProject(folder, "Post", 0);
    // Every character Tesseract was not wholly sure of is handed out.
    workspace->GetProjectProperties()->SetConfidenceThreshold(100);
    batch = workspace->GetBatches()->AddNew("Monday");
    definition = workspace->GetDocumentDefinitions()->AddNew("Delivery note");
    QvTest::AddFormPage(QvTest::FirstSection(definition.Get()), folder, "Note", QvTest::DeliveryNote(), &fields);
    // The note's letters and signs go to group verification as well as its digits.
    for (int64_t field : fields)
      if (Qel::CPtr<ITemplateNodeSettings> s = Settings(field)) s->SetGroupVerificationCharset(PrintableAscii());
    batch->AddImageFiles({QvTest::SaveDrawn(folder, "smudged.png", "smudged note 0", [] { return GvSmudgedNote(0); })},
                         nullptr, nullptr, nullptr, 0);
    const std::vector<Qel::CPtr<IBatchItem>> items{Qel::CPtr<IBatchItem>(Doc().Get())};
    ASSERT_EQ(Recognition::AnalyzeItems(items, pool, fingerprints, nullptr), 1);
    ASSERT_EQ(Recognition::RecognizeItems(items, pool, fingerprints, nullptr), 1);
    ASSERT_GT(Doc()->GetUncertainCharCount(), 60) << "the smudges leave Tesseract unsure";
  }
  void TearDown() override {
    host.reset();
    data = nullptr;
    QCoreApplication::processEvents();
    if (workspace->IsOpen()) workspace->CloseProject();
  }

  Qel::CPtr<IDocument> Doc() const { return batch->GetDocuments()->GetAt(0); }
  Qel::CPtr<ITemplateNodeSettings> Settings(int64_t field) const {
    return GetTemplateNodeSettings(definition->GetTemplateNodes()->FindById(field).Get());
  }
  static QString PrintableAscii() {
    QString all;
    for (char16_t c = 0x21; c < 0x7F; ++c) all.append(QChar(c));
    return all;
  }
  Qel::CPtr<IEngineVerificationSession> NewData() { return batch->CreateVerificationData({Doc()}); }

  // The verification window over fresh data, of the given client size, with its first group shown.
  CVerificationDialog& Open(QSize size = QSize(700, 500)) {
    data = NewData();
    host = std::make_unique<CVerificationDialog>(data.Get());
    EXPECT_TRUE(host->GetSession()->GoToNeighbourGroup(true));
    EXPECT_TRUE(host->Create(nullptr));
    host->GetSafeHwnd()->resize(size);
    host->GetSafeHwnd()->show();
    host->OnCurrentGroupChanged(true);
    host->RecalcLayout();
    QCoreApplication::processEvents();
    return *host;
  }
  CGroupVerificationView& View() {
    CGroupVerificationView* view = host->GetFrame()->GetGroupView();
    if (!view) Qel::GenerateInternalError();
    return *view;
  }
  CVerificationSession& Session() { return *host->GetSession(); }
  // Resizes the view until the page holds the given grid of its own cells.
  void FitCells(int columns, int rows) {
    CGroupVerificationView& view = View();
    for (int tries = 0; tries < 8; ++tries) {
      const Qel::CSize cell = view.GetCellSize();
      const QSize wanted(columns * (cell.cx + 1) + 6, rows * (cell.cy + 1));
      if (view.GetSafeHwnd()->size() == wanted &&
          view.GetCellCount() == std::min(columns * rows, Session().GetCurrentGroup()->GetObjectCount()))
        return;
      view.GetSafeHwnd()->setFixedSize(wanted);
      QCoreApplication::processEvents();
      view.RebuildPage();
    }
  }
  // Moves on until the current group has at least the given number of objects.
  bool GoToGroupOfAtLeast(int count) {
    while (Session().GetCurrentGroup() && Session().GetCurrentGroup()->GetObjectCount() < count)
      if (!Session().GoToNeighbourGroup(true)) return false;
    return Session().GetCurrentGroup() != nullptr;
  }
  // The characters that fresh verification data hand out.
  int CharactersHandedOut() {
    Qel::CPtr<IEngineVerificationSession> fresh = NewData();
    fresh->GetOptions()->SetFlags(VF_Characters | VF_Fields);
    Qel::CPtr<IVerificationPackage> package = fresh->GetNextPackage();
    Qel::CPtr<IVerificationGroupSet> set = package ? package->GetNextGroupSet() : nullptr;
    int count = 0;
    while (Qel::CPtr<IVerificationGroup> group = set ? set->GetNextGroup() : nullptr)
      if (dynamic_cast<IGroupVerificationGroup*>(group.Get())) count += group->GetObjectCount();
    return count;
  }
  bool Command(Wex::UINT id) {
    Wex::CCmdUI ui(id);
    ui.DoUpdate(host.get(), true);
    if (!ui.IsEnabled()) return false;
    return host->OnCmdMsg(id, Wex::CN_COMMAND, nullptr);
  }
  bool Enabled(Wex::UINT id) {
    Wex::CCmdUI ui(id);
    ui.DoUpdate(host.get(), true);
    return ui.IsEnabled();
  }
  std::vector<int> States() {
    std::vector<int> states;
    for (int i = 0; i < View().GetCellCount(); ++i) states.push_back(View().GetCell(i).GetObject()->GetVerifyState());
    return states;
  }
  std::vector<int> Selected() {
    std::vector<int> cells;
    for (int i = 0; i < View().GetCellCount(); ++i)
      if (View().GetCell(i).IsSelected()) cells.push_back(i);
    return cells;
  }
  void Key(int key, bool shift = false, bool ctrl = false) {
    Wex::TKeyStateProvider previous = Wex::SetKeyStateProvider(
        [&](int k) { return (k == Wex::VK_SHIFT && shift) || (k == Wex::VK_CONTROL && ctrl); });
    View().SendMessage(Wex::WM_KEYDOWN, Wex::WPARAM(key));
    Wex::SetKeyStateProvider(previous);
  }

  QString folder = QvTest::NewTempDir();
  std::unique_ptr<CShellSettings> settings;
  Qel::CPtr<IProject> workspace;
  Qel::CPtr<IBatch> batch;
  Qel::CPtr<IDocumentTemplate> definition;
  std::vector<int64_t> fields;
  Recognition::CRecognitionPool pool{2};
  Recognition::CTemplateFingerprints fingerprints;
  Qel::CPtr<IEngineVerificationSession> data;
  std::unique_ptr<CVerificationDialog> host;
  QvTest::CScriptedMessages messages;
};

// ---- the session

class CGvRecordingHost : public IVerificationSessionCallback {
public:
  void OnCurrentGroupChanged(bool kindChanged) override { calls.push_back(kindChanged); }
  std::vector<bool> calls;
};

TEST_F(GroupVerification, TheSessionAsksForCharactersAndFieldsAndReadsTheExtraSymbolsSettingAfresh) {
  struct CCase {
    bool extra;
    int flags;
  };
  for (const CCase& c : {CCase{false, 5}, CCase{true, 7}, CCase{false, 5}}) {
    Qel::CSetup<bool>("Shell\\Frames\\Verification", "VerifyExtraSymbols", false).Set(c.extra);
    Qel::CPtr<IEngineVerificationSession> engine = NewData();
    CGvRecordingHost callback;
    CVerificationSession session(engine.Get(), &callback);
    EXPECT_EQ(engine->GetOptions()->GetFlags(), c.flags) << c.extra;
    session.Close();
  }
  Qel::CSetup<bool>("Shell\\Frames\\Verification", "VerifyExtraSymbols", false).Set(false);
  // The excluded symbols of the settings go to the engine.
  VerificationSettings().ExcludedSymbols = "0123456789";
  Qel::CPtr<IEngineVerificationSession> engine = NewData();
  CGvRecordingHost callback;
  CVerificationSession session(engine.Get(), &callback);
  EXPECT_EQ(engine->GetOptions()->GetExcludedSymbols().Q(), "0123456789");
  ASSERT_TRUE(session.GoToNeighbourGroup(true));
  do {
    auto* group = dynamic_cast<IGroupVerificationGroup*>(session.GetCurrentGroup());
    if (group) {
      EXPECT_FALSE(QChar(group->GetCharacter()).isDigit());
    }
  } while (session.GoToNeighbourGroup(true) && GetVerificationGroupKind(session.GetCurrentGroup()) == VGK_Group);
  session.Close();
}

TEST_F(GroupVerification, TheSessionWalksGroupsOnceKeepsAnUndoStackPerPackageAndSavesWhenItMovesPast) {
  Qel::CPtr<IEngineVerificationSession> engine = NewData();
  CGvRecordingHost callback;
  CVerificationSession session(engine.Get(), &callback);
  EXPECT_EQ(session.GetUndoStack(), nullptr) << "no package before the first move";
  ASSERT_TRUE(session.GoToNeighbourGroup(true));
  IUndoStack* stack = session.GetUndoStack();
  ASSERT_NE(stack, nullptr);
  IVerificationGroup* first = session.GetCurrentGroup();
  EXPECT_EQ(GetVerificationGroupKind(first), VGK_Group);
  EXPECT_EQ(callback.calls, std::vector<bool>{true});
  // Back at the first group: nothing changes and nobody is told.
  EXPECT_TRUE(session.GoToNeighbourGroup(false));
  EXPECT_EQ(session.GetCurrentGroup(), first);
  EXPECT_EQ(callback.calls.size(), 1u);
  ASSERT_TRUE(session.GoToNeighbourGroup(true));
  IVerificationGroup* second = session.GetCurrentGroup();
  EXPECT_EQ(callback.calls.back(), false) << "two character groups are of one kind";
  // Stepping back and on again takes the listed groups, not new ones from the engine.
  ASSERT_TRUE(session.GoToNeighbourGroup(false));
  EXPECT_EQ(session.GetCurrentGroup(), first);
  ASSERT_TRUE(session.GoToNeighbourGroup(true));
  EXPECT_EQ(session.GetCurrentGroup(), second);
  EXPECT_EQ(session.IndexOfGroup(second), 1);
  // A correction goes on the package's stack, and an object is found in its group.
  auto* object = dynamic_cast<IGroupVerificationObject*>(second->GetObject(0));
  const int64_t corrected = object->GetFieldId();
  object->SetCharacter(u'Z');
  EXPECT_TRUE(stack->CanUndo());
  EXPECT_EQ(session.FindGroupByObject(object), second);
  session.SetCurrentGroup(first);
  EXPECT_EQ(session.GetCurrentGroup(), first);
  EXPECT_THROW(session.SetCurrentGroup(nullptr), Qel::CException);
  // Every object decided, to the end: the package is saved and the last call says the kind changed.
  while (IVerificationGroup* group = session.GetCurrentGroup()) {
    for (int i = 0; i < group->GetObjectCount(); ++i)
      if (group->GetObject(i)->GetVerifyState() == FormsController::VS_Initial)
        group->GetObject(i)->SetVerifyState(FormsController::VS_Confirmed);
    if (!session.GoToNeighbourGroup(true)) break;
  }
  EXPECT_EQ(session.GetCurrentGroup(), nullptr);
  EXPECT_EQ(session.GetUndoStack(), nullptr);
  EXPECT_TRUE(callback.calls.back());
  EXPECT_FALSE(session.HasFailed());
  EXPECT_TRUE(Doc()->IsVerified());
  EXPECT_TRUE(Doc()->GetFieldValue(corrected)->GetText().Q().contains(u'Z'));
  session.Close();
}

TEST_F(GroupVerification, AFailedSaveKeepsThePackageSaysSoAndTheRunIsNeverReportedComplete) {
  // The whole run in the window, into a file that can no longer be written: characters confirmed page by page with
  // the page command, the fields that are left confirmed and passed as the field view passes them.
  GvSetFileReadOnly(workspace->GetPath().Q(), true);
  data = NewData();
  auto dialog = std::make_unique<CVerificationDialog>(data.Get());
  int steps = 0;
  std::function<void()> step = [&] {
    if (!dialog->IsWindow() || ++steps > 2000) return;
    CVerificationSession& session = *dialog->GetSession();
    if (IVerificationGroup* group = session.GetCurrentGroup()) {
      if (GetVerificationGroupKind(group) == VGK_Group) {
        dialog->OnCmdMsg(CGroupVerificationView::ID_CONFIRM_PAGE, Wex::CN_COMMAND, nullptr);
      } else {
        for (int i = 0; i < group->GetObjectCount(); ++i)
          group->GetObject(i)->SetVerifyState(FormsController::VS_Confirmed);
        session.GoToNeighbourGroup(true);
      }
    }
    QTimer::singleShot(0, step);
  };
  QTimer::singleShot(0, step);
  EXPECT_EQ(dialog->Run(nullptr), CVerificationDialog::RR_Failed);
  EXPECT_TRUE(dialog->GetSession()->HasFailed());
  EXPECT_FALSE(Doc()->IsVerified());
  ASSERT_FALSE(messages.Records().empty()) << "the failure is told";
  for (const auto& record : messages.Records())
    EXPECT_NE(record.text, Qel::GetMessageText("MSG_SH_VERIFICATION_COMPLETE"));
  // Writable again: the decisions kept with the package are saved when the opener saves the data.
  GvSetFileReadOnly(workspace->GetPath().Q(), false);
  dialog.reset();
  data->SaveResults();
  data = nullptr;
  EXPECT_TRUE(Doc()->IsVerified());
}

// The field's tree node, whose value the document editor would confirm.
Qel::CPtr<IDocumentNode> GvNodeOfField(IDocumentNode* node, int64_t field) {
  if (Qel::CPtr<ITemplateNode> made = node->GetTemplateNode(); made && made->GetId() == field)
    return Qel::CPtr<IDocumentNode>(node);
  Qel::CPtr<IDocumentNodes> children = node->GetChildren();
  for (int i = 0; children && i < children->GetCount(); ++i)
    if (Qel::CPtr<IDocumentNode> found = GvNodeOfField(children->GetAt(i).Get(), field)) return found;
  return nullptr;
}

TEST_F(GroupVerification, EachFieldsVerificationModesAndCharacterSetDecideWhatTheWindowHandsOut) {
  // Fields 0 to 6 of the note: Customer, Street, Town, Order number, Delivery date, Amount due, Remarks.
  const int64_t customer = fields[0], street = fields[1], town = fields[2], order = fields[3], date = fields[4],
                amount = fields[5];
  Settings(customer)->SetGroupVerificationMode(0);        // its characters wait for the field
  Settings(street)->SetGroupVerificationCharset("9870");  // only its digits go to groups (stored "0789")
  Settings(town)->SetGroupVerificationCharset("0123456789");
  Settings(town)->SetFieldVerificationMode(0);    // never a field; its letters are nobody's
  Settings(order)->SetGroupVerificationMode(2);   // every character, sure or not
  Settings(amount)->SetFieldVerificationMode(2);  // the value always, once its characters are decided
  EXPECT_EQ(Settings(street)->GetGroupVerificationCharset().Q(), "0789");
  // The order number, the date and the amount read surely now (as a document editor's Confirm leaves them): in
  // mode 1 the date goes nowhere, in group mode 2 the order number's characters still go to groups, in field mode 2
  // the amount is still shown.
  for (int64_t field : {order, date, amount}) {
    Qel::CPtr<IDocumentNode> node = GvNodeOfField(Doc()->GetRootNode().Get(), field);
    ASSERT_TRUE(node && node->GetValue());
    node->GetValue()->Confirm();
  }
  const QString orderText = Doc()->GetFieldValue(order)->GetText().Q();
  ASSERT_FALSE(Doc()->GetFieldValue(order)->IsUncertain());

  // The whole run in the window: every page of characters confirmed with the page command, every field with the
  // confirm command, as the keys send them.
  data = NewData();
  auto dialog = std::make_unique<CVerificationDialog>(data.Get());
  std::map<int64_t, QString> grouped;
  std::set<int64_t> fieldsShown;
  std::set<IVerificationGroup*> seen;
  int steps = 0;
  std::function<void()> step = [&] {
    if (!dialog->IsWindow() || ++steps > 3000) return;
    CVerificationSession& session = *dialog->GetSession();
    if (IVerificationGroup* group = session.GetCurrentGroup()) {
      if (seen.insert(group).second)
        for (int i = 0; i < group->GetObjectCount(); ++i) {
          IVerificationObject* object = group->GetObject(i);
          if (auto* character = dynamic_cast<IGroupVerificationObject*>(object))
            grouped[object->GetFieldId()].append(QChar(character->GetCharacter()));
          else
            fieldsShown.insert(object->GetFieldId());
        }
      dialog->OnCmdMsg(GetVerificationGroupKind(group) == VGK_Group ? Wex::UINT(CGroupVerificationView::ID_CONFIRM_PAGE)
                                                                    : Wex::UINT(CFieldVerificationView::ID_CONFIRM),
                       Wex::CN_COMMAND, nullptr);
    }
    QTimer::singleShot(0, step);
  };
  QTimer::singleShot(0, step);
  EXPECT_EQ(dialog->Run(nullptr), CVerificationDialog::RR_Completed);
  EXPECT_LT(steps, 3000) << "the run came to its end";

  EXPECT_FALSE(grouped.count(customer)) << "group verification off";
  EXPECT_TRUE(fieldsShown.count(customer)) << "its uncertain characters go to the field";
  ASSERT_TRUE(grouped.count(street));
  for (QChar c : grouped[street]) EXPECT_TRUE(QString("0789").contains(c)) << QString(c).toStdString();
  EXPECT_TRUE(fieldsShown.count(street)) << "its letters were left to the field";
  EXPECT_FALSE(fieldsShown.count(town)) << "field verification off";
  for (QChar c : grouped[town]) EXPECT_TRUE(c.isDigit()) << QString(c).toStdString();
  QString orderChars = orderText;
  orderChars.remove(QRegularExpression("\\s"));
  std::sort(orderChars.begin(), orderChars.end());
  std::sort(grouped[order].begin(), grouped[order].end());
  EXPECT_EQ(grouped[order], orderChars) << "mode 2 hands out the sure characters too";
  EXPECT_FALSE(grouped.count(date)) << "mode 1: nothing of it is unsure";
  EXPECT_FALSE(fieldsShown.count(date));
  EXPECT_FALSE(grouped.count(amount));
  EXPECT_TRUE(fieldsShown.count(amount)) << "mode 2: the value is shown though nothing in it is unsure";
  // What the modes left to nobody does not hold the document back.
  dialog.reset();
  data = nullptr;
  EXPECT_TRUE(Doc()->IsVerified());
  EXPECT_TRUE(Doc()->GetFieldValue(town)->IsUncertain()) << "the town's letters stay as read";
}

// ---- the window and its frame

TEST_F(GroupVerification, TheFrameArrangesItsPanesByTheDefaultLayoutAndShowsThoseOfTheMode) {
  EXPECT_STREQ(CVerificationFrame::DefaultLayout, "4;5;0;0;1;4;0;1;5;0;2;3;0;0;1;2;1;1;1;0;4;5;1;1;2;1;6;1;3;1;4;");
  CVerificationDialog& dialog = Open();
  CVerificationFrame* frame = dialog.GetFrame();
  EXPECT_EQ(frame->SaveLayout().Q(), CVerificationFrame::DefaultLayout) << "nothing stored yet";
  struct CPane {
    int id;
    bool wanted;
  };
  // Group verification with the default settings: the group view only; the context stays hidden.
  for (const CPane& pane :
       {CPane{1, true}, CPane{2, false}, CPane{3, false}, CPane{4, false}, CPane{5, false}, CPane{6, false}})
    EXPECT_EQ(frame->WantsView(pane.id), pane.wanted) << pane.id;
  EXPECT_NE(frame->GetGroupView(), nullptr);
  EXPECT_EQ(dialog.GetMode(), 1);
  EXPECT_TRUE(dialog.GetMenuBar(1).IsWindowVisible());
  EXPECT_FALSE(dialog.GetMenuBar(0).IsWindowVisible());
  EXPECT_TRUE(dialog.GetToolBar(1).IsWindowVisible());
  EXPECT_FALSE(dialog.GetToolBar(0).IsWindowVisible());
  EXPECT_EQ(dialog.GetHelpTopic().Q(), "Operator_work/Group_verification");
  // Its menu shows the key of each command that has one (Next Page PgDn, Magnifier F3) and no other.
  EXPECT_EQ(AppTest::MenuKeyMismatches(dialog.GetMenuBar(1).GetQMenuBar(), dialog).join('\n').toStdString(), "");
  const QString caption = Session().GetCurrentGroup()->GetCaption().Q();
  // The title names the group by what its characters were read as, never by the bare character.
  EXPECT_EQ(dialog.GetWindowText().Q(), Qel::CMessage("MSG_SH_GROUP_VERIFICATION_TITLE", caption).Q());
  EXPECT_FALSE(dialog.GetWindowText().Q().startsWith(caption + " - "));
  // The status bar's three panes lie side by side inside the bar, a long text cut at its pane's edge.
  {
    Wex::CStatusBar& bar = dialog.GetStatusBarWindow();
    bar.GetSafeHwnd()->layout()->activate();
    ASSERT_EQ(bar.GetPaneCount(), 3);
    bar.SetPaneText(1, QString(300, QLatin1Char('x')));
    bar.GetSafeHwnd()->layout()->activate();
    for (int i = 0; i < 3; ++i) {
      const QRect pane = bar.GetPaneRect(i).Q();
      EXPECT_LE(pane.right(), bar.GetSafeHwnd()->width()) << i;
      if (i < 2) {
        EXPECT_LT(pane.right(), bar.GetPaneRect(i + 1).Q().left()) << i;
      }
    }
  }
  EXPECT_EQ(dialog.GetHeading().GetDisplayText().Q(),
            " " + Qel::GetMessageText("MSG_SH_RECOGNIZED_AS").Q() + " " + caption);
  // The context is switched on for group verification only, and off again through its command.
  EXPECT_TRUE(Command(CVerificationFrame::ID_SHOW_CONTEXT));
  EXPECT_TRUE(VerificationSettings().ShowContextViewGroup);
  EXPECT_TRUE(VerificationSettings().ShowContextViewField);
  EXPECT_TRUE(frame->WantsView(3));
  EXPECT_TRUE(Command(CVerificationFrame::ID_SHOW_CONTEXT));
  EXPECT_FALSE(VerificationSettings().ShowContextViewGroup);
  // The action tool bar goes with its setting.
  EXPECT_TRUE(Command(CVerificationDialog::ID_TOGGLE_ACTION_BAR));
  EXPECT_FALSE(dialog.GetToolBar(1).IsWindowVisible());
  EXPECT_TRUE(Command(CVerificationDialog::ID_TOGGLE_ACTION_BAR));
  EXPECT_TRUE(dialog.GetToolBar(1).IsWindowVisible());
  // The zoom rows: a ratio not in the table counts as 1.
  EXPECT_EQ(CVerificationFrame::ZoomRowOf(Qel::rational(1, 2)), 0);
  EXPECT_EQ(CVerificationFrame::ZoomRowOf(Qel::rational(4)), 5);
  EXPECT_EQ(CVerificationFrame::ZoomRowOf(Qel::rational(5, 7)), 2);
}

TEST_F(GroupVerification, TheStatusPanesNameTheFocusedObject) {
  CVerificationDialog& dialog = Open();
  IVerificationObject* object = View().GetCell(0).GetObject();
  ASSERT_EQ(dialog.GetFrame()->GetContextObject(), object);
  Wex::CCmdUI document(CVerificationFrame::ID_PANE_DOCUMENT), field(CVerificationFrame::ID_PANE_FIELD);
  document.DoUpdate(dialog.GetFrame(), false);
  field.DoUpdate(dialog.GetFrame(), false);
  EXPECT_EQ(document.GetText(), Qel::CMessage("MSG_SH_VERIFICATION_DOC_NAME", object->GetDocumentText1(),
                                              object->GetDocumentText2(), object->GetDocumentText3()));
  EXPECT_EQ(field.GetText(), Qel::CMessage("MSG_SH_VERIFICATION_FIELD_NAME", object->GetFieldName()));
}

TEST_F(GroupVerification, RunWithNothingToVerifyShowsOneBoxOrOffersItsMessagesInTheLogWindow) {
  // Verified already: nothing is handed out, and nothing was found wrong.
  {
    Qel::CPtr<IEngineVerificationSession> engine = NewData();
    engine->GetOptions()->SetFlags(VF_Characters | VF_Fields);
    while (Qel::CPtr<IVerificationPackage> package = engine->GetNextPackage()) {
      while (Qel::CPtr<IVerificationGroupSet> set = package->GetNextGroupSet()) {
        while (Qel::CPtr<IVerificationGroup> group = set->GetNextGroup())
          for (int i = 0; i < group->GetObjectCount(); ++i)
            group->GetObject(i)->SetVerifyState(FormsController::VS_Confirmed);
        set->Complete();
      }
      package->Save();
    }
  }
  {
    CVerificationDialog dialog(NewData().Get());
    EXPECT_EQ(dialog.Run(nullptr), CVerificationDialog::RR_NothingToVerify);
    EXPECT_FALSE(dialog.IsWindow()) << "no window is made";
    ASSERT_EQ(messages.Records().size(), 1u);
    EXPECT_EQ(messages.Records()[0].text, Qel::GetMessageText("MSG_SH_NOTHING_TO_VERIFY"));
  }
  // A document that was never read cannot be verified: the run says why, and Yes shows the messages in the
  // program's own log window, on a desktop without any viewer for a text file as well.
  messages.Handler().Clear();
  Qel::CPtr<IDocument> unread = batch->GetDocuments()->AddNew("Unread");
  int launched = 0;
  const Wex::CHtmlHelp::TLauncher previous = Wex::CHtmlHelp::SetLauncher([&](const QUrl&) {
    ++launched;
    return false;
  });
  for (int answer : {Qel::IDNO, Qel::IDYES}) {
    SCOPED_TRACE(answer);
    messages.Handler().Clear();
    messages.Handler().PushAnswer(answer);
    QStringList rows;
    QString caption;
    bool logShown = false;
    // The log window is modal: it is read and closed as soon as its loop runs.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
      QWidget* modal = Wex::CModalState::GetCurrentModalWindow();
      auto* log = modal ? dynamic_cast<CLogDialog*>(Wex::CWindow::FromHandlePermanent(modal)) : nullptr;
      if (!log || !log->IsModal()) return;
      logShown = log->GetSafeHwnd()->isVisible();
      caption = log->GetSafeHwnd()->windowTitle();
      for (int row = 0; row < log->GetList().GetItemCount(); ++row) rows << log->GetEntryText(row).Q();
      log->CloseDialog(Qel::IDOK);
    });
    watch.start(5);
    CVerificationDialog dialog(batch->CreateVerificationData({unread}).Get());
    EXPECT_EQ(dialog.Run(nullptr), CVerificationDialog::RR_NothingToVerify);
    ASSERT_EQ(messages.Records().size(), 1u);
    EXPECT_EQ(messages.Records()[0].text, Qel::GetMessageText("MSG_SH_SHOW_VERIFY_LOG_PROMPT"));
    EXPECT_EQ(logShown, answer == Qel::IDYES);
    if (answer == Qel::IDNO) continue;
    std::vector<Qel::CUnicodeString> problems, notes;
    dialog.GetSession()->GetEngineSession()->GetMessages(problems, notes);
    ASSERT_FALSE(problems.empty());
    EXPECT_EQ(caption, Qel::GetMessageText("MSG_SH_VERIFICATION_LOG_CAPTION").Q());
    ASSERT_EQ(rows.size(), int(problems.size() + notes.size()));
    for (const Qel::CUnicodeString& message : problems)
      EXPECT_TRUE(rows.join("\n").contains(message.Q())) << message.Q().toStdString();
  }
  Wex::CHtmlHelp::SetLauncher(previous);
  EXPECT_EQ(launched, 0) << "nothing is handed to the desktop";
}

// What the batch grid says a document waits for once verification is done with it: a note recognised as the
// program recognises added images and verified to the end of the run, an assembled document beside it that had
// nothing uncertain, and one verified alone with nothing to verify, all wait for export.
TEST_F(GroupVerification, DocumentsVerifiedOrWithNothingToVerifyWaitForExport) {
  batch->AddImageFiles({QvTest::SavePng(folder, "second.png", GvSmudgedNote(1))}, nullptr, nullptr, nullptr, 0);
  const Qel::CPtr<IDocument> note = batch->GetDocuments()->GetAt(1);
  ASSERT_EQ(Recognition::RecognizeItems({Qel::CPtr<IBatchItem>(note.Get())}, pool, fingerprints, nullptr, {}, true), 1);
  ASSERT_TRUE(note->IsRecognized());
  ASSERT_GT(note->GetCharsForVerificationCount(), 0);
  EXPECT_EQ(GetAwaitedStep(note.Get()), AS_Verification);
  // A clean note read with no threshold: nothing of it is uncertain.
  const auto certain = [&](const QString& name) {
    const std::vector<QvTest::CFilling> fillings = QvTest::DeliveryNoteFillings();
    workspace->GetProjectProperties()->SetConfidenceThreshold(0);
    batch->AddImageFiles(
        {QvTest::SavePng(folder, name + ".png",
                         QvTest::DrawPage(QvTest::DeliveryNote(), &fillings[1], {300, QPointF(1, 1), 0}))},
        nullptr, nullptr, nullptr, 0);
    Qel::CPtr<IDocument> document = batch->GetDocuments()->GetAt(batch->GetDocuments()->GetCount() - 1);
    EXPECT_EQ(
        Recognition::RecognizeItems({Qel::CPtr<IBatchItem>(document.Get())}, pool, fingerprints, nullptr, {}, true), 1);
    workspace->GetProjectProperties()->SetConfidenceThreshold(100);
    EXPECT_TRUE(document->IsRecognized());
    EXPECT_EQ(document->GetCharsForVerificationCount(), 0);
    EXPECT_EQ(GetAwaitedStep(document.Get()), AS_Verification);
    return document;
  };
  const Qel::CPtr<IDocument> beside = certain("Beside");
  data = batch->CreateVerificationData({note, beside});
  {
    CVerificationDialog dialog(data.Get());
    QTimer::singleShot(0, [&] {
      for (int moves = 0; dialog.GetSession()->GetCurrentGroup() && moves < 1000; ++moves) {
        IVerificationGroup* group = dialog.GetSession()->GetCurrentGroup();
        for (int i = 0; i < group->GetObjectCount(); ++i)
          group->GetObject(i)->SetVerifyState(FormsController::VS_Confirmed);
        dialog.GetSession()->GoToNeighbourGroup(true);
      }
    });
    EXPECT_EQ(dialog.Run(nullptr), CVerificationDialog::RR_Completed);
  }
  data->SaveResults();
  data = nullptr;
  for (const Qel::CPtr<IDocument>& document : {note, beside}) {
    SCOPED_TRACE(document->GetName().Q().toStdString());
    EXPECT_TRUE(document->IsVerified());
    EXPECT_EQ(GetAwaitedStep(document.Get()), AS_Export);
  }

  const Qel::CPtr<IDocument> alone = certain("Alone");
  messages.Handler().Clear();
  {
    Qel::CPtr<IEngineVerificationSession> nothing = batch->CreateVerificationData({alone});
    CVerificationDialog dialog(nothing.Get());
    EXPECT_EQ(dialog.Run(nullptr), CVerificationDialog::RR_NothingToVerify);
    nothing->SaveResults();
  }
  ASSERT_EQ(messages.Records().size(), 1u);
  EXPECT_EQ(messages.Records()[0].text, Qel::GetMessageText("MSG_SH_NOTHING_TO_VERIFY"));
  EXPECT_TRUE(alone->IsVerified());
  EXPECT_EQ(GetAwaitedStep(alone.Get()), AS_Export);
}

TEST_F(GroupVerification, ClosingTheWindowEarlyEndsTheRunWithoutSayingItIsComplete) {
  data = NewData();
  CVerificationDialog dialog(data.Get());
  bool shown = false;
  QTimer::singleShot(0, [&] {
    shown = dialog.IsWindow() && dialog.GetSafeHwnd()->isVisible();
    dialog.OnCmdMsg(CVerificationDialog::ID_CLOSE, Wex::CN_COMMAND, nullptr);
  });
  EXPECT_EQ(dialog.Run(nullptr), CVerificationDialog::RR_Closed);
  EXPECT_TRUE(shown);
  EXPECT_FALSE(dialog.IsWindow());
  EXPECT_TRUE(messages.Records().empty()) << "nothing decided, nothing asked, nothing said";
}

TEST_F(GroupVerification, ClosingAsksOnlyAfterChangesAndYesSavesNoGivesUpCancelStays) {
  struct CCase {
    bool change;
    int answer;
    bool closes, asked;
  };
  const CCase cases[] = {{false, 0, true, false},
                         {true, Qel::IDCANCEL, false, true},
                         {true, Qel::IDNO, true, true},
                         {true, Qel::IDYES, true, true}};
  for (const CCase& c : cases) {
    SCOPED_TRACE(c.answer);
    messages.Handler().Clear();
    const int uncertainBefore = CharactersHandedOut();
    CVerificationDialog& dialog = Open();
    int decided = 0;
    if (c.change) {
      EXPECT_TRUE(Command(CGroupVerificationView::ID_EDIT_SELECT_ALL));
      EXPECT_TRUE(Command(CGroupVerificationView::ID_SET_CONFIRMED));
      decided = View().GetCellCount();
    }
    if (c.answer) messages.Handler().PushAnswer(c.answer);
    dialog.SendMessage(Wex::WM_CLOSE);
    QCoreApplication::processEvents();
    EXPECT_EQ(!dialog.IsWindow(), c.closes);
    EXPECT_EQ(!messages.Records().empty(), c.asked);
    if (!messages.Records().empty()) {
      EXPECT_EQ(messages.Records()[0].text, Qel::GetMessageText("MSG_SH_SAVE_VERIFICATION_RESULT"));
    }
    if (c.answer == Qel::IDCANCEL) {
      // Still open, with its decisions: taken back here so that the next case starts as this one did.
      while (Session().GetUndoStack()->CanUndo()) Session().GetUndoStack()->Undo();
    }
    host.reset();
    data = nullptr;
    // A No took the decisions back before the data went, so nothing of them was written; a Yes saved them.
    EXPECT_EQ(CharactersHandedOut(), uncertainBefore - (c.answer == Qel::IDYES ? decided : 0));
  }
}

// ---- cells

TEST_F(GroupVerification, CellsAreAtLeastTwentyFourPointsAndScaleTheImageByItsResolution) {
  Open();
  auto* object = View().GetCell(0).GetObject();
  const QImage image = object->GetSymbolImage();
  const Qel::rational resolution = VerificationImageResolution(image);
  EXPECT_EQ(resolution, Qel::rational(300)) << "the scanned page's 300 dpi";
  Wex::CWindow& owner = View();
  struct CCase {
    Qel::rational scale;
  };
  for (const Qel::rational& scale : {Qel::rational(1), Qel::rational(4, 3), Qel::rational(3), Qel::rational(8)}) {
    CVerificationObjectControl cell;
    cell.Layout(object, &owner, scale);
    const int minimum = int(scale.Scale(24));
    const int width = std::max(ScaleImageLength(image.width(), scale, resolution), minimum) + 4;
    const int height = std::max(ScaleImageLength(image.height(), scale, resolution), minimum) + 4;
    EXPECT_EQ(cell.GetRect().Width(), width) << scale.ToText().Q().toStdString();
    EXPECT_EQ(cell.GetRect().Height(), height) << scale.ToText().Q().toStdString();
    EXPECT_GE(cell.GetRect().Width(), minimum + 4);
  }
  // At 72 dpi one image pixel is one point; without an image there is no resolution to tell, and 72 counts.
  EXPECT_EQ(VerificationImageResolution(QImage()), Qel::rational(72));
  // Each direction by its own resolution: a fax page's characters keep their shape.
  const std::tuple<int, int, int, int> resolutions[] = {{300, 300, 300, 300}, {204, 196, 204, 196}, {204, 98, 204, 98}};
  for (const auto& [xDpi, yDpi, x, y] : resolutions) {
    QImage page(16, 16, QImage::Format_Mono);
    page.setDotsPerMeterX(Qel::RoundDiv(xDpi * 10000, 254));
    page.setDotsPerMeterY(Qel::RoundDiv(yDpi * 10000, 254));
    EXPECT_EQ(VerificationImageResolution(page, Qt::Horizontal), Qel::rational(x)) << xDpi << "x" << yDpi;
    EXPECT_EQ(VerificationImageResolution(page, Qt::Vertical), Qel::rational(y)) << xDpi << "x" << yDpi;
  }
  EXPECT_EQ(ScaleImageLength(98, Qel::rational(1), Qel::rational(98)), 72) << "an inch down a normal fax page";
  EXPECT_EQ(ScaleImageLength(100, Qel::rational(2), Qel::rational(72)), 200);
  EXPECT_EQ(ScaleImageLength(100, Qel::rational(1), Qel::rational(300)), 24);
  EXPECT_EQ(ScaleImageLength(-1, Qel::rational(1), Qel::rational(300)), -1) << "rounded down";
  EXPECT_THROW(CVerificationObjectControl().Layout(nullptr, &owner, Qel::rational(1)), Qel::CException);
  const std::pair<char16_t, const char*> texts[] = {{0, "[ ]"}, {0xFFFF, "[x]"}, {u'7', "7"}, {u'?', "?"}};
  for (const auto& [character, text] : texts) EXPECT_EQ(CharacterDisplayText(character).Q(), text);
}

TEST_F(GroupVerification, ACellIsTintedWithItsStateAndMarkedWhenRejectedCorrectedOrDeleted) {
  Open();
  const CVerificationObjectControl& cell = View().GetCell(0);
  IGroupVerificationObject* object = cell.GetObject();
  auto render = [&](bool selected) {
    CVerificationObjectControl copy;
    copy.Layout(object, &View(), cell.GetScale());
    copy.SetSelected(selected);
    copy.SetRect(Qel::CRect(0, 0, copy.GetRect().Width(), copy.GetRect().Height()));
    QImage image(copy.GetRect().Width(), copy.GetRect().Height(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    copy.Draw(painter, false);
    return image;
  };
  // The paper of an initial cell takes the initial colour (0xEDEDED); the border is four fifths of it.
  QImage initial = render(false);
  EXPECT_EQ(QColor(initial.pixel(2, 2)), QColor(0xED * 4 / 5, 0xED * 4 / 5, 0xED * 4 / 5));
  const QColor paper(initial.pixel(3, 3));
  EXPECT_LE(paper.red(), 0xED);
  // Marks by state: a rejected cell shows "?" in red; a deleted one its red cross.
  const auto redPixels = [](const QImage& image) {
    int red = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        const QColor c(image.pixel(x, y));
        red += c.red() > 200 && c.green() < 60 && c.blue() < 60;
      }
    return red;
  };
  EXPECT_EQ(redPixels(initial), 0);
  object->SetVerifyState(FormsController::VS_Rejected);
  EXPECT_GT(redPixels(render(false)), 10);
  object->SetVerifyState(FormsController::VS_Deleted);
  EXPECT_GT(redPixels(render(false)), 10);
  object->SetVerifyState(FormsController::VS_Confirmed);
  EXPECT_EQ(redPixels(render(false)), 0);
  // The colour table behind it.
  const CVerificationColorScheme& colors = VerificationColors();
  EXPECT_EQ(colors.GetObjectBorderColor(FormsController::VS_Confirmed), 0xCCCCCCu) << "four fifths of white";
  EXPECT_EQ(colors.GetObjectColor(FormsController::VS_Corrected, false),
            colors.GetObjectColor(FormsController::VS_Confirmed, false));
  EXPECT_EQ(colors.GetObjectColor(FormsController::VS_Initial, true),
            LightenColor(CVerificationColorScheme::GetSelectionColor(), 0.4));
  EXPECT_EQ(colors.GetObjectColor(FormsController::VS_Confirmed, true),
            LightenColor(CVerificationColorScheme::GetSelectionColor(), 0.6));
}

// ---- the group view

TEST_F(GroupVerification, APageHoldsWhatFitsAndIsLaidOutInColumnsOfTheCommonCellSize) {
  Open();
  ASSERT_TRUE(GoToGroupOfAtLeast(3));
  CGroupVerificationView& view = View();
  const Qel::CSize cell = view.GetCellSize();
  const Qel::CRect client = view.GetClientRect();
  const int capacity = std::max(1, (client.Height() / (cell.cy + 1)) * (client.Width() / (cell.cx + 1)));
  const int count = Session().GetCurrentGroup()->GetObjectCount();
  EXPECT_EQ(view.GetCellCount(), std::min(count, capacity));
  const int columns = std::max(1, (client.Width() - 6) / cell.cx);
  EXPECT_EQ(view.GetColumnCount(), columns);
  for (int i = 0; i < view.GetCellCount(); ++i) {
    const Qel::CRect r = view.GetCell(i).GetRect();
    EXPECT_EQ(r.TopLeft(), Qel::CPoint((i % columns) * cell.cx + 3, (i / columns) * cell.cy + 3)) << i;
    EXPECT_EQ(r.Size(), cell);
  }
  EXPECT_EQ(view.GetFocusedCell(), 0);
  EXPECT_EQ(Selected(), std::vector<int>{0});
}

TEST_F(GroupVerification, PagesTurnWithinTheGroupAndIntoItsNeighboursAndBackwardPagingEndsOnAFullPage) {
  Open();
  ASSERT_TRUE(GoToGroupOfAtLeast(7)) << "a group of more than three small pages";
  IVerificationGroup* group = Session().GetCurrentGroup();
  const int count = group->GetObjectCount();
  FitCells(2, 1);
  const int page = View().GetCellCount();
  ASSERT_GE(page, 2);
  ASSERT_LT(3 * page, count);
  // Forward, page by page.
  ASSERT_TRUE(Command(CGroupVerificationView::ID_NEXT_PAGE));
  EXPECT_EQ(View().GetPageStart(), page);
  EXPECT_TRUE(View().IsPagingForward());
  const int second = View().GetCellCount();
  ASSERT_TRUE(Command(CGroupVerificationView::ID_NEXT_PAGE));
  EXPECT_EQ(View().GetPageStart(), page + second);
  // Back: a page ends where the one shown began; at the group's start the page is filled up to a full one.
  ASSERT_TRUE(Command(CGroupVerificationView::ID_PREVIOUS_PAGE));
  EXPECT_EQ(View().GetPageStart() + View().GetCellCount(), page + second);
  EXPECT_FALSE(View().IsPagingForward());
  View().SelectObjects({Qel::CPtr<Qel::IObject>(group->GetObject(1))});
  EXPECT_EQ(View().GetPageStart(), 0);
  ASSERT_GE(View().GetCellCount(), 2) << "full, not just the objects before the page";
  EXPECT_EQ(Selected(), std::vector<int>{1});
  // The last object reached by turning pages, and selected there.
  View().SelectObjects({Qel::CPtr<Qel::IObject>(group->GetObject(count - 1))});
  EXPECT_EQ(View().GetPageStart() + View().GetCellCount(), count);
  EXPECT_EQ(Selected(), std::vector<int>{View().GetCellCount() - 1});
  // On the last page next page is offered only once the group is decided; it then moves the session on, and
  // previous page from the next group's first page shows this group's last page, full.
  EXPECT_FALSE(Enabled(CGroupVerificationView::ID_NEXT_PAGE));
  for (int i = 0; i < count; ++i) group->GetObject(i)->SetVerifyState(FormsController::VS_Confirmed);
  ASSERT_TRUE(Command(CGroupVerificationView::ID_NEXT_PAGE));
  ASSERT_NE(Session().GetCurrentGroup(), group);
  EXPECT_EQ(View().GetPageStart(), 0);
  ASSERT_TRUE(Command(CGroupVerificationView::ID_PREVIOUS_PAGE));
  EXPECT_EQ(Session().GetCurrentGroup(), group);
  EXPECT_EQ(View().GetPageStart() + View().GetCellCount(), count);
  EXPECT_GE(View().GetCellCount(), 2);
}

TEST_F(GroupVerification, ConfirmingAPageGoesToTheFirstUndecidedObjectOrTheNextGroup) {
  Open();
  ASSERT_TRUE(GoToGroupOfAtLeast(7));
  IVerificationGroup* group = Session().GetCurrentGroup();
  FitCells(2, 1);
  const int page = View().GetCellCount();
  ASSERT_GE(page, 2);
  ASSERT_LT(page + 2, group->GetObjectCount());
  // The object after the first page is already rejected: confirming the first page lands on the one after it.
  group->GetObject(page)->SetVerifyState(FormsController::VS_Rejected);
  ASSERT_TRUE(Command(CGroupVerificationView::ID_CONFIRM_PAGE));
  for (int i = 0; i < page; ++i) EXPECT_EQ(group->GetObject(i)->GetVerifyState(), FormsController::VS_Confirmed) << i;
  EXPECT_EQ(View().GetPageStart(), page + 1);
  // The page of the rejected one, confirmed: the rejected one stays rejected.
  View().SelectObjects({Qel::CPtr<Qel::IObject>(group->GetObject(page))});
  ASSERT_TRUE(Command(CGroupVerificationView::ID_CONFIRM_PAGE));
  EXPECT_EQ(group->GetObject(page)->GetVerifyState(), FormsController::VS_Rejected);
  // One undo takes a page's confirmation back whole.
  const int start = View().GetPageStart();
  ASSERT_TRUE(Command(CGroupVerificationView::ID_CONFIRM_PAGE));
  ASSERT_TRUE(Command(CGroupVerificationView::ID_EDIT_UNDO));
  EXPECT_EQ(group->GetObject(start)->GetVerifyState(), FormsController::VS_Initial);
  EXPECT_EQ(group->GetObject(start + 1)->GetVerifyState(), FormsController::VS_Initial);
  // Everything decided: the page command on a decided page moves to the next group.
  for (int i = 0; i < group->GetObjectCount(); ++i)
    if (group->GetObject(i)->GetVerifyState() == FormsController::VS_Initial)
      group->GetObject(i)->SetVerifyState(FormsController::VS_Confirmed);
  View().SelectObjects({Qel::CPtr<Qel::IObject>(group->GetObject(0))});
  ASSERT_TRUE(Command(CGroupVerificationView::ID_CONFIRM_PAGE));
  EXPECT_NE(Session().GetCurrentGroup(), group);
}

TEST_F(GroupVerification, HoldingCtrlEnterConfirmsOnePageAndPressingItAgainTheNext) {
  Open();
  ASSERT_TRUE(GoToGroupOfAtLeast(7));
  IVerificationGroup* group = Session().GetCurrentGroup();
  FitCells(2, 1);
  const int page = View().GetCellCount();
  ASSERT_GE(page, 2);
  ASSERT_LT(2 * page, group->GetObjectCount());
  View().SetFocus();
  // The keyboard as the program reads it: Ctrl and Enter are down from the press to the release.
  bool enterDown = false;
  Wex::TKeyStateProvider previous = Wex::SetKeyStateProvider(
      [&](int key) { return (key == Wex::VK_RETURN && enterDown) || (key == Wex::VK_CONTROL && enterDown); });
  QWidget* target = View().GetSafeHwnd();
  auto press = [&] {
    enterDown = true;
    QTest::keyPress(target, Qt::Key_Return, Qt::ControlModifier);
    QCoreApplication::processEvents();
  };
  auto release = [&] {
    enterDown = false;
    QTest::keyRelease(target, Qt::Key_Return, Qt::ControlModifier);
    QCoreApplication::processEvents();
  };
  press();
  EXPECT_EQ(group->GetObject(0)->GetVerifyState(), FormsController::VS_Confirmed);
  ASSERT_EQ(View().GetPageStart(), page);
  // Still down: the repeats confirm no further page.
  press();
  press();
  EXPECT_EQ(group->GetObject(page)->GetVerifyState(), FormsController::VS_Initial);
  EXPECT_EQ(View().GetPageStart(), page);
  release();
  press();
  EXPECT_EQ(group->GetObject(page)->GetVerifyState(), FormsController::VS_Confirmed);
  release();
  Wex::SetKeyStateProvider(previous);
}

TEST_F(GroupVerification, TheToggleFollowsTheCommonStateOfTheSelection) {
  Open();
  ASSERT_TRUE(GoToGroupOfAtLeast(2));
  IVerificationGroup* group = Session().GetCurrentGroup();
  struct CCase {
    int first, second;  // states before; -1 nothing set
    int after;
  };
  // A real character: mixed, initial, corrected, confirmed and deleted are rejected; rejected is confirmed.
  const CCase cases[] = {{FormsController::VS_Initial, FormsController::VS_Rejected, FormsController::VS_Rejected},
                         {FormsController::VS_Initial, FormsController::VS_Initial, FormsController::VS_Rejected},
                         {FormsController::VS_Rejected, FormsController::VS_Rejected, FormsController::VS_Confirmed},
                         {FormsController::VS_Corrected, FormsController::VS_Corrected, FormsController::VS_Rejected},
                         {FormsController::VS_Confirmed, FormsController::VS_Confirmed, FormsController::VS_Rejected},
                         {FormsController::VS_Deleted, FormsController::VS_Deleted, FormsController::VS_Rejected}};
  for (const CCase& c : cases) {
    SCOPED_TRACE(c.first * 10 + c.second);
    auto* a = dynamic_cast<IGroupVerificationObject*>(group->GetObject(0));
    auto* b = dynamic_cast<IGroupVerificationObject*>(group->GetObject(1));
    for (auto [object, state] : {std::pair{a, c.first}, std::pair{b, c.second}}) {
      object->SetVerifyState(FormsController::VS_Initial);
      if (state == FormsController::VS_Corrected)
        object->SetCharacter(u'#');
      else
        object->SetVerifyState(state);
    }
    View().SelectObjects({Qel::CPtr<Qel::IObject>(a), Qel::CPtr<Qel::IObject>(b)});
    ASSERT_EQ(Selected(), (std::vector<int>{0, 1}));
    ASSERT_TRUE(Command(CGroupVerificationView::ID_TOGGLE));
    EXPECT_EQ(a->GetVerifyState(), c.after);
    EXPECT_EQ(b->GetVerifyState(), c.after);
  }
  // Setting a state the selection already shares is not offered; a click toggles the cell it selects.
  View().SelectObjects({Qel::CPtr<Qel::IObject>(group->GetObject(0))});
  group->GetObject(0)->SetVerifyState(FormsController::VS_Confirmed);
  EXPECT_FALSE(Enabled(CGroupVerificationView::ID_SET_CONFIRMED));
  EXPECT_TRUE(Enabled(CGroupVerificationView::ID_SET_DELETED));
  const Qel::CRect second = View().GetCell(1).GetRect();
  View().SendMessage(Wex::WM_LBUTTONDOWN, 0, Wex::MAKELPARAM(second.left + 5, second.top + 5));
  EXPECT_EQ(Selected(), std::vector<int>{1});
  EXPECT_EQ(View().GetCell(1).GetObject()->GetVerifyState(), FormsController::VS_Confirmed) << "it was rejected";
}

TEST_F(GroupVerification, TypingCorrectsEverySelectedCellAsOneStepThatUndoesWithItsSelection) {
  Open();
  ASSERT_TRUE(GoToGroupOfAtLeast(3));
  IVerificationGroup* group = Session().GetCurrentGroup();
  const char16_t read = dynamic_cast<IGroupVerificationGroup*>(group)->GetCharacter();
  const char16_t typed = read == u'#' ? u'%' : u'#';
  // Shift and the arrow keys take the second and third cell along.
  Key(Wex::VK_RIGHT, true);
  Key(Wex::VK_RIGHT, true);
  ASSERT_EQ(Selected(), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(View().GetFocusedCell(), 2);
  // Control characters are keys, never corrections.
  for (unsigned control : {8u, 9u, 27u, 127u, 150u}) View().SendMessage(Wex::WM_CHAR, control);
  EXPECT_EQ(States(), (std::vector<int>(size_t(View().GetCellCount()), int(FormsController::VS_Initial))));
  View().SendMessage(Wex::WM_CHAR, typed);
  for (int i = 0; i < 3; ++i) {
    auto* object = dynamic_cast<IGroupVerificationObject*>(group->GetObject(i));
    EXPECT_EQ(object->GetVerifyState(), FormsController::VS_Corrected) << i;
    EXPECT_EQ(object->GetCharacter(), typed) << i;
  }
  // A click elsewhere, then one undo: the three characters and the three selected cells come back.
  Key(Wex::VK_HOME);
  EXPECT_EQ(Selected(), std::vector<int>{0});
  ASSERT_TRUE(Command(CGroupVerificationView::ID_EDIT_UNDO));
  for (int i = 0; i < 3; ++i) {
    auto* object = dynamic_cast<IGroupVerificationObject*>(group->GetObject(i));
    EXPECT_EQ(object->GetVerifyState(), FormsController::VS_Initial) << i;
    EXPECT_EQ(object->GetCharacter(), read) << i;
  }
  EXPECT_EQ(Selected(), (std::vector<int>{0, 1, 2}));
  ASSERT_TRUE(Command(CGroupVerificationView::ID_EDIT_REDO));
  EXPECT_EQ(dynamic_cast<IGroupVerificationObject*>(group->GetObject(1))->GetCharacter(), typed);
  // A held Enter acts once: its repeats are swallowed until it comes up.
  Wex::MSG down{View().GetSafeHwnd(), Wex::WM_KEYDOWN, Wex::VK_RETURN, 0};
  Wex::MSG up{View().GetSafeHwnd(), Wex::WM_KEYUP, Wex::VK_RETURN, 0};
  EXPECT_FALSE(View().PreTranslateMessage(&down));
  EXPECT_TRUE(View().PreTranslateMessage(&down));
  EXPECT_TRUE(View().PreTranslateMessage(&down));
  View().PreTranslateMessage(&up);
  EXPECT_FALSE(View().PreTranslateMessage(&down));
}

TEST_F(GroupVerification, DeleteMarksTheSelectedCharactersAndCtrlZShowsWhatItUndoesOnItsPageAndGroup) {
  Open();
  // A group of characters (a check box cannot be deleted) of more than one small page, not the last group.
  auto isCharacterGroup = [&] {
    auto* group = dynamic_cast<IGroupVerificationGroup*>(Session().GetCurrentGroup());
    return group && group->GetCharacter() != 0 && group->GetCharacter() != 0xFFFF && group->GetObjectCount() >= 4;
  };
  while (!isCharacterGroup()) ASSERT_TRUE(Session().GoToNeighbourGroup(true));
  IVerificationGroup* group = Session().GetCurrentGroup();
  FitCells(2, 1);
  const int page = View().GetCellCount();
  ASSERT_GE(page, 2);
  ASSERT_LT(page, group->GetObjectCount());
  ASSERT_EQ(Selected(), std::vector<int>{0});
  View().SetFocus();
  // The keys as the person presses them on the view, through the window's own shortcuts.
  QWidget* target = View().GetSafeHwnd();
  bool ctrl = false;
  Wex::TKeyStateProvider previous = Wex::SetKeyStateProvider([&](int key) { return key == Wex::VK_CONTROL && ctrl; });
  auto press = [&](Qt::Key key, bool withCtrl) {
    ctrl = withCtrl;
    QTest::keyClick(target, key, withCtrl ? Qt::ControlModifier : Qt::NoModifier);
    ctrl = false;
    QCoreApplication::processEvents();
  };
  // Delete: the two selected characters are deleted in one step, and one Ctrl+Z brings both back.
  Key(Wex::VK_RIGHT, true);
  ASSERT_EQ(Selected(), (std::vector<int>{0, 1}));
  press(Qt::Key_Delete, false);
  EXPECT_EQ(group->GetObject(0)->GetVerifyState(), FormsController::VS_Deleted);
  EXPECT_EQ(group->GetObject(1)->GetVerifyState(), FormsController::VS_Deleted);
  press(Qt::Key_Z, true);
  EXPECT_EQ(group->GetObject(0)->GetVerifyState(), FormsController::VS_Initial);
  EXPECT_EQ(group->GetObject(1)->GetVerifyState(), FormsController::VS_Initial);
  // Ctrl+Enter confirms the page and turns to the next; Ctrl+Z takes it back and shows that page again, with the
  // cell that was selected there.
  Key(Wex::VK_HOME, false, true);
  press(Qt::Key_Return, true);
  ASSERT_EQ(group->GetObject(0)->GetVerifyState(), FormsController::VS_Confirmed);
  ASSERT_EQ(View().GetPageStart(), page);
  press(Qt::Key_Z, true);
  EXPECT_EQ(group->GetObject(0)->GetVerifyState(), FormsController::VS_Initial);
  EXPECT_EQ(View().GetPageStart(), 0);
  EXPECT_EQ(Selected(), std::vector<int>{0});
  // The group decided page by page: its last confirmation moves on to the next group, and Ctrl+Z comes back to
  // this group's last page.
  for (int i = 0; i < group->GetObjectCount(); ++i) group->GetObject(i)->SetVerifyState(FormsController::VS_Confirmed);
  const int last = group->GetObjectCount() - 1;
  group->GetObject(last)->SetVerifyState(FormsController::VS_Initial);
  View().SelectObjects({Qel::CPtr<Qel::IObject>(group->GetObject(last))});
  press(Qt::Key_Return, true);
  ASSERT_NE(Session().GetCurrentGroup(), group);
  press(Qt::Key_Z, true);
  EXPECT_EQ(Session().GetCurrentGroup(), group);
  EXPECT_EQ(group->GetObject(last)->GetVerifyState(), FormsController::VS_Initial);
  EXPECT_EQ(View().GetPageStart() + View().GetCellCount(), group->GetObjectCount());
  EXPECT_EQ(Selected(), std::vector<int>{View().GetCellCount() - 1});
  Wex::SetKeyStateProvider(previous);
}

TEST_F(GroupVerification, KeysMoveTheFocusWithinThePageAndExtendTheSelectionWithShift) {
  Open();
  ASSERT_TRUE(GoToGroupOfAtLeast(6));
  FitCells(3, 2);
  ASSERT_EQ(View().GetCellCount(), 6);
  ASSERT_EQ(View().GetColumnCount(), 3);
  struct CCase {
    int key;
    bool shift, ctrl;
    int focus;
    std::vector<int> selected;
  };
  const CCase cases[] = {{Wex::VK_DOWN, false, false, 3, {3}},
                         {Wex::VK_DOWN, false, false, 3, {3}},
                         {Wex::VK_END, false, false, 5, {5}},
                         {Wex::VK_UP, false, false, 2, {2}},
                         {Wex::VK_UP, false, false, 2, {2}},
                         {Wex::VK_HOME, true, false, 0, {0, 1, 2}},
                         {Wex::VK_END, true, true, 5, {0, 1, 2, 3, 4, 5}},
                         {Wex::VK_LEFT, false, false, 4, {4}},
                         {Wex::VK_RIGHT, false, false, 5, {5}},
                         {Wex::VK_RIGHT, false, false, 5, {5}},
                         {Wex::VK_HOME, false, true, 0, {0}}};
  int step = 0;
  for (const CCase& c : cases) {
    SCOPED_TRACE(step++);
    Key(c.key, c.shift, c.ctrl);
    EXPECT_EQ(View().GetFocusedCell(), c.focus);
    EXPECT_EQ(Selected(), c.selected);
  }
}

TEST_F(GroupVerification, TheMagnifierStaysForSmallMovesClosesForLargerOnesAndPassesKeysOn) {
  Open();
  CGroupVerificationView& view = View();
  auto* object = view.GetCell(0).GetObject();
  const QImage bitmap = object->GetImageBitmap();
  const Qel::CRect mark = object->GetCharRect();
  {
    CContextPopupFrame popup(object, Qel::CRect(0, 0, bitmap.width(), bitmap.height()), mark, 4, 3);
    ASSERT_TRUE(popup.Create(&view, 200, 200));
    // The character lies in the popup where it lay on the screen, within the rounding of a pixel.
    EXPECT_NEAR(popup.GetWindowRect().left + 1 + popup.GetMarkRect().left, 200, 1);
    EXPECT_NEAR(popup.GetWindowRect().top + 1 + popup.GetMarkRect().top, 200, 1);
    EXPECT_FALSE(popup.GetSourceRect().IsRectEmpty());
    bool closed = false;
    QTimer::singleShot(0, [&] {
      auto move = [&](int x, int y) {
        Wex::MSG msg{popup.GetSafeHwnd(), Wex::WM_MOUSEMOVE, 0, Wex::MAKELPARAM(unsigned(x), unsigned(y))};
        popup.FilterMessage(&msg);
      };
      move(5, 5);
      move(15, 15);
      EXPECT_TRUE(popup.GetSafeHwnd()->isVisible()) << "ten pixels keep it open";
      move(16, 5);
      closed = !popup.GetSafeHwnd()->isVisible();
    });
    popup.RunModal(true);
    EXPECT_TRUE(closed) << "eleven pixels close it";
  }
  // A typed key closes it and reaches the view that opened it; Esc only closes it.
  for (bool escape : {false, true}) {
    IVerificationGroup* group = Session().GetCurrentGroup();
    auto* first = dynamic_cast<IGroupVerificationObject*>(group->GetObject(0));
    first->SetVerifyState(FormsController::VS_Initial);
    View().SelectObjects({Qel::CPtr<Qel::IObject>(first)});
    QTimer::singleShot(0, [&] {
      CContextPopupFrame* open = View().GetOpenMagnifier();
      ASSERT_NE(open, nullptr);
      open->SendMessage(Wex::WM_KEYDOWN, escape ? int(Wex::VK_ESCAPE) : 'K');
      if (!escape) open->SendMessage(Wex::WM_CHAR, 'K');
    });
    ASSERT_TRUE(Command(CGroupVerificationView::ID_MAGNIFIER));
    EXPECT_EQ(View().GetOpenMagnifier(), nullptr);
    EXPECT_EQ(first->GetVerifyState(), escape ? FormsController::VS_Initial : FormsController::VS_Corrected);
  }
}

// ---- the context bitmap

TEST(GroupVerificationBitmap, RunLengthRowsDecodeToPackedBits) {
  struct CCase {
    const char* name;
    std::vector<int16_t> runs;
    int width;
    std::vector<uint8_t> bytes;
  };
  const CCase cases[] = {
      {"only the end", {RunLengthRowEnd, 0}, 16, {0x00, 0x00}},
      {"inside two bytes", {3, 10, RunLengthRowEnd, 0}, 16, {0x1F, 0xC0}},
      {"to the row's end", {12, 16, RunLengthRowEnd, 0}, 16, {0x00, 0x0F}},
      {"whole bytes", {0, 8, RunLengthRowEnd, 0}, 24, {0xFF, 0x00, 0x00, 0x00}},
      {"two runs", {1, 2, 6, 9, RunLengthRowEnd, 0}, 10, {0x43, 0x80}},
  };
  for (const CCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> row(c.bytes.size() + 2, 0xAA);
    const int16_t* end = DecodeRunLengthRows(c.runs.data(), row.data(), c.width, true, 2, 1);
    EXPECT_EQ(end, c.runs.data() + c.runs.size());
    EXPECT_EQ(std::vector<uint8_t>(row.begin(), row.begin() + long(c.bytes.size())), c.bytes);
    EXPECT_EQ(row[c.bytes.size()], 0xAA) << "nothing written past the row";
  }
  // Two rows in one call: the second starts after the word that follows the first row's end.
  const std::vector<int16_t> two{0, 4, RunLengthRowEnd, 7, 4, 8, RunLengthRowEnd, 7};
  std::vector<uint8_t> rows(4, 0xAA);
  EXPECT_EQ(DecodeRunLengthRows(two.data(), rows.data(), 16, true, 2, 2), two.data() + two.size());
  EXPECT_EQ(rows, (std::vector<uint8_t>{0xF0, 0x00, 0x0F, 0x00}));
}

TEST(GroupVerificationBitmap, ImagesBecomeBitmapsOfTheirKindAndPendingInputLeavesNone) {
  QImage mono(20, 3, QImage::Format_Mono);
  mono.fill(0);
  mono.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
  for (int x = 3; x < 10; ++x) mono.setPixel(x, 1, 1);
  const QImage bits = CreateBitmapFromImage(mono);
  ASSERT_FALSE(bits.isNull());
  EXPECT_EQ(bits.format(), QImage::Format_Mono);
  EXPECT_EQ(bits.constScanLine(1)[0], 0x1F);
  EXPECT_EQ(bits.constScanLine(1)[1], 0xC0);
  EXPECT_EQ(bits.pixel(5, 1), qRgb(0, 0, 0));
  EXPECT_EQ(bits.pixel(5, 0), qRgb(255, 255, 255));
  QImage gray(4, 2, QImage::Format_Grayscale8);
  gray.fill(200);
  const QImage darkness = CreateBitmapFromImage(gray);
  EXPECT_EQ(darkness.constScanLine(0)[0], 55) << "a gray byte is a degree of darkness";
  EXPECT_EQ(darkness.pixel(0, 0), qRgb(200, 200, 200));
  QImage colour(1, 2, QImage::Format_RGB32);
  colour.fill(qRgb(10, 20, 30));
  const QImage rgb = CreateBitmapFromImage(colour);
  EXPECT_EQ(rgb.bytesPerLine(), 4) << "3 data bytes and 1 of padding";
  EXPECT_EQ(rgb.pixel(0, 1), qRgb(10, 20, 30));
  // A key waiting between two rows: no bitmap.
  int asked = 0;
  const TInputPendingProvider previous = SetInputPendingProvider([&] { return ++asked > 1; });
  EXPECT_TRUE(CreateBitmapFromImage(colour).isNull());
  EXPECT_EQ(asked, 2);
  SetInputPendingProvider(previous);
  EXPECT_FALSE(IsInputPending());
}

// ---- verifying from the batch explorer

TEST(GroupVerificationDocuments, PagesDecideAndGiveEachDocumentOnceInTheOrderMet) {
  RegisterEngineClasses();
  Qel::CPtr<IProject> workspace = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  workspace->CreateProject(QvTest::NewTempDir(), "Pick", 0);
  Qel::CPtr<IBatch> batch = workspace->GetBatches()->AddNew("Monday");
  Qel::CArray<Qel::CUnicodeString> files;
  const QString folder = QvTest::NewTempDir();
  for (int i = 0; i < 3; ++i) {
    QImage image(50, 50, QImage::Format_RGB32);
    image.fill(Qt::white);
    files.Add(QvTest::SavePng(folder, QStringLiteral("p%1.png").arg(i), image));
  }
  batch->AddImageFiles(files, nullptr, nullptr, nullptr, 0);
  Qel::CPtr<IDocument> a = batch->GetDocuments()->GetAt(0), b = batch->GetDocuments()->GetAt(1);
  // Three pages of A.
  batch->AddImageFiles({files[1], files[2]}, nullptr, nullptr, a.Get(), 0);
  ASSERT_EQ(a->GetPages()->GetCount(), 3);
  auto page = [](IDocument* d, int i) { return Qel::CPtr<Qel::IObject>(d->GetPages()->GetAt(i).Get()); };
  auto groups = [](std::initializer_list<std::vector<Qel::CPtr<Qel::IObject>>> lists) {
    CObjectGroups result;
    for (const auto& list : lists) {
      auto g = std::make_unique<CGvObjects>();
      for (const auto& o : list) g->Add(o);
      result.push_back(std::move(g));
    }
    return result;
  };
  auto names = [](const Qel::CArray<Qel::CPtr<IDocument>>& documents) {
    QStringList list;
    for (const auto& d : documents) list << d->GetName().Q();
    return list;
  };
  const CObjectGroups threeOfA = groups({{page(a.Get(), 0), page(a.Get(), 1), page(a.Get(), 2)}});
  EXPECT_EQ(names(BatchExplorer::DocumentsToVerify(threeOfA)), QStringList{a->GetName().Q()});
  const CObjectGroups bab = groups({{page(b.Get(), 0), page(a.Get(), 1), page(b.Get(), 0)}});
  EXPECT_EQ(names(BatchExplorer::DocumentsToVerify(bab)), (QStringList{b->GetName().Q(), a->GetName().Q()}));
  const CObjectGroups documentsOnly = groups({{Qel::CPtr<Qel::IObject>(a.Get()), Qel::CPtr<Qel::IObject>(b.Get())}});
  EXPECT_EQ(names(BatchExplorer::DocumentsToVerify(documentsOnly)), (QStringList{a->GetName().Q(), b->GetName().Q()}));
  const CObjectGroups both = groups({{page(b.Get(), 0)}, {Qel::CPtr<Qel::IObject>(a.Get())}});
  EXPECT_EQ(names(BatchExplorer::DocumentsToVerify(both)), QStringList{b->GetName().Q()}) << "the pages decide";
  workspace->CloseProject();
}

}  // namespace

}  // namespace QV_FILE_NS
