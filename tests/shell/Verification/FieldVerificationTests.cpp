// Field verification of claims in a project file: the engine hands out the uncertain values, the verification
// window shows them one field at a time, the field window edits a working copy over the characters' cut-outs,
// and confirming, rejecting, moving and undoing go through the session as a person drives them.

#include "AppTestSupport.h"
#include "DocumentEditor/FieldValueFormat.h"
#include "EngineDataTypes.h"
#include "EngineDefinitions.h"
#include "EngineObjects.h"
#include "EngineResults.h"
#include "EngineRules.h"
#include "EngineVerification.h"
#include "Services/ShellSettings.h"
#include "ImageServices.h"
#include "QelError.h"
#include "QelMessage.h"
#include "QelSetup.h"
#include "TestSupport.h"
#include "Verification/FieldSuggestsView.h"
#include "Verification/FieldVerificationNodes.h"
#include "Verification/FieldVerificationView.h"
#include "Verification/TextCuttingControl.h"
#include "Verification/VerificationContextView.h"
#include "Verification/VerificationDialog.h"
#include "Verification/VerificationFrame.h"
#include "Verification/VerificationFrame.h"
#include "Verification/VerificationSession.h"
#include "Services/VerificationSettingsAccess.h"
#include "WexCommonDialogs.h"
#include "WexMenu.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QImage>
#include <QMenu>
#include <QAbstractButton>
#include <QGuiApplication>
#include <QMessageBox>
#include <QProcess>
#include <QStandardPaths>
#include <QWindow>
#include <QTimer>
#include <QScrollBar>
#include <QTest>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace FormsController;

namespace {

// The project file's connections made read-only under the engine, as a file whose rights were taken.
void FvSetFileReadOnly(const QString& path, bool readOnly) {
  int found = 0;
  for (const QString& name : QSqlDatabase::connectionNames()) {
    QSqlDatabase db = QSqlDatabase::database(name, false);
    if (!db.isOpen() || !db.databaseName().contains(QFileInfo(path).fileName())) continue;
    if (db.connectOptions().contains("QSQLITE_OPEN_READONLY")) continue;
    QSqlQuery q(db);
    ASSERT_TRUE(q.exec(readOnly ? "PRAGMA query_only = 1" : "PRAGMA query_only = 0"));
    ++found;
  }
  ASSERT_GE(found, 1);
}

// A text whose characters were read at (10 i, 0) on the first page, 8 by 20 pixels, with the uncertain ones given.
Qel::CPtr<IText> FvReadText(const QString& chars, const QString& uncertain = {}) {
  Qel::CPtr<IText> text = Qel::CreateObject<IText>("Pellomar7Controller.Text");
  text->SetText(chars, 0, 0);
  Qel::CPtr<ICharParams> params = Qel::CreateObject<ICharParams>("Pellomar7Controller.CharParams");
  for (int i = 0; i < chars.size(); ++i) {
    text->GetDefaultCharParams(params.Get());
    params->SetRect(Qel::CRect(10 * i, 0, 10 * i + 8, 20));
    params->SetImageGroup(0);
    if (i < uncertain.size() && uncertain[i] == u'?') params->SetFlags(CF_Uncertain);
    text->SetCharParams(i, 1, params.Get(), KnownCharFlags | CPM_Geometry);
  }
  return text;
}

class FieldVerification : public testing::Test {
protected:
  void SetUp() override {
    RegisterEngineClasses();
    settings = std::make_unique<CShellSettings>();
    VerificationSettings() = CVerificationShellSettings();
    CTextCuttingControl::SetInsertMode(false);
    workspace = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    workspace->CreateProject(folder, "Claims", 0);
    definition = workspace->GetDocumentDefinitions()->AddNew("Claim");
    Qel::CPtr<ITemplateNodes> nodes = definition->GetTemplateNodes();
    Qel::CPtr<ITemplateNode> section = nodes->GetCount() ? nodes->GetAt(0) : nodes->CreateNode(TNT_Section);
    for (const char* name : {"Amount", "Name", "Date"})
      ids[name] = section->GetChildNodes()->CreateNode(TNT_Text, name)->GetId();
    // An amount is one the office knows.
    CRuleSettings known;
    known.fields = {"Amount"};
    known.items = {"120", "5"};
    known.message = "Unknown amount";
    SetRuleSettings(definition->GetRuleDefs()->Add("Known amount", RuleTypeList).Get(), known);
    batch = workspace->GetBatches()->AddNew("Monday");
    document = batch->GetDocuments()->AddNew("First");
    document->SetTemplate(definition.Get(), 0, 0);
    Read("Amount", "12O", {95, 90, 20});
    Read("Name", "Anna", {10, 99, 99, 99});
    Read("Date", "1 May", {99, 99, 99, 99, 30});
    MarkDocumentsRecognized({document});
    document->CheckRules();
  }
  void TearDown() override {
    host.reset();
    data = nullptr;
    QCoreApplication::processEvents();
    if (workspace->IsOpen()) workspace->CloseProject();
  }
  void Read(const char* field, const QString& text, std::vector<int> confidence) {
    Qel::CArray<int> values;
    for (int c : confidence) values.Add(c);
    document->SetFieldValue(ids.at(field), text, FVT_Text, true, values);
  }
  Qel::CPtr<IText> FieldText(const char* field) {
    Qel::CPtr<IDocumentNodes> fields = document->GetRootNode()->GetChildren()->GetAt(0)->GetChildren();
    for (int i = 0; i < fields->GetCount(); ++i)
      if (fields->GetAt(i)->GetName().Q() == field) return fields->GetAt(i)->GetValue()->GetTextObject();
    ADD_FAILURE() << field;
    return nullptr;
  }
  CVerificationDialog& Open(IBatch* from = nullptr, IDocument* claim = nullptr) {
    data = (from ? from : batch.Get())->CreateVerificationData({Qel::CPtr<IDocument>(claim ? claim : document.Get())});
    host = std::make_unique<CVerificationDialog>(data.Get());
    EXPECT_TRUE(host->GetSession()->GoToNeighbourGroup(true));
    EXPECT_TRUE(host->Create(nullptr));
    host->GetSafeHwnd()->resize(900, 600);
    host->GetSafeHwnd()->show();
    host->OnCurrentGroupChanged(true);
    host->RecalcLayout();
    QCoreApplication::processEvents();
    return *host;
  }
  CFieldVerificationView& View() {
    CFieldVerificationView* view = host->GetFrame()->GetFieldView();
    if (!view) Qel::GenerateInternalError();
    return *view;
  }
  CTextCuttingControl& Window() {
    if (!View().GetFieldWindow()) Qel::GenerateInternalError();
    return *View().GetFieldWindow();
  }
  QString Current() { return View().GetCurrentNode()->GetObject()->GetFieldName().Q(); }
  IContextVerificationObject* Object(int index) { return View().GetNode(index)->GetObject(); }
  bool Command(Wex::UINT id) {
    Wex::CCmdUI ui(id);
    ui.DoUpdate(host.get(), true);
    if (!ui.IsEnabled()) return false;
    return host->OnCmdMsg(id, Wex::CN_COMMAND, nullptr);
  }
  Wex::CCmdUI Update(Wex::UINT id) {
    Wex::CCmdUI ui(id);
    ui.DoUpdate(host.get(), true);
    return ui;
  }
  void Type(const QString& text) {
    for (QChar c : text) Window().SendMessage(Wex::WM_CHAR, Wex::WPARAM(c.unicode()));
  }
  void Key(int key) { Window().SendMessage(Wex::WM_KEYDOWN, Wex::WPARAM(key)); }

  QString folder = QvTest::NewTempDir();
  std::unique_ptr<CShellSettings> settings;
  Qel::CPtr<IProject> workspace;
  Qel::CPtr<IDocumentTemplate> definition;
  std::map<QString, int64_t> ids;
  Qel::CPtr<IBatch> batch;
  Qel::CPtr<IDocument> document;
  Qel::CPtr<IEngineVerificationSession> data;
  std::unique_ptr<CVerificationDialog> host;
  QvTest::CScriptedMessages messages;
};

TEST_F(FieldVerification, TheGroupOpensOnItsFirstFieldWithItsRuleErrorAndTheNeighboursAround) {
  Open();
  EXPECT_EQ(host->GetMode(), int(VGK_Field));
  ASSERT_EQ(View().GetNodeCount(), 3);
  EXPECT_EQ(Current(), "Amount");
  EXPECT_EQ(Window().GetText()->GetChars().Q(), "12O");
  EXPECT_EQ(Wex::CWindow::GetFocus(), Window().GetSafeHwnd()) << "the person types at once";
  // Its menu shows the key of each command that has one and no other; Del is the focused text's own key.
  EXPECT_EQ(AppTest::MenuKeyMismatches(host->GetMenuBar(0).GetQMenuBar(), *host, {{57632u, QStringLiteral("Del")}})
                .join('\n')
                .toStdString(),
            "");
  ASSERT_EQ(View().GetErrorsView()->GetItems().size(), 1u);
  EXPECT_EQ(View().GetErrorsView()->GetItems()[0].message, "Unknown amount");
  EXPECT_EQ(View().GetErrorsView()->GetItems()[0].kind, int(REK_RuleFailed));
  // The error line has room below the field window.
  EXPECT_LT(Window().GetSafeHwnd()->geometry().bottom(), View().GetErrorsView()->GetSafeHwnd()->geometry().top());
  EXPECT_EQ(View().GetCustomActionButtonRect().Width(), 0) << "no custom action, no button";
  auto* previous = dynamic_cast<CNeighbourFieldVerificationView*>(
      Wex::CWindow::FromHandlePermanent(host->GetFrame()->FindViewById(CVerificationFrame::VIEW_PREVIOUS_FIELDS)));
  auto* next = dynamic_cast<CNeighbourFieldVerificationView*>(
      Wex::CWindow::FromHandlePermanent(host->GetFrame()->FindViewById(CVerificationFrame::VIEW_NEXT_FIELDS)));
  ASSERT_TRUE(previous && next);
  // The following fields line up from the top below a gap; a click on the second line makes its field current.
  EXPECT_EQ(next->NodeAt(0), nullptr);
  int y = 0;
  while (y < 400 && next->NodeAt(y) != View().GetNode(2)) ++y;
  ASSERT_LT(y, 400);
  for (int between = y - 1; between >= 0 && next->NodeAt(between) != View().GetNode(1); --between)
    EXPECT_EQ(next->NodeAt(between), nullptr) << between;
  next->SendMessage(Wex::WM_LBUTTONDOWN, 0, Wex::MAKELPARAM(20, y));
  EXPECT_EQ(Current(), "Date");
  // The preceding fields line up from the bottom; the first field has none before it.
  ASSERT_TRUE(Command(CFieldVerificationView::ID_PREVIOUS_FIELD));
  ASSERT_TRUE(Command(CFieldVerificationView::ID_PREVIOUS_FIELD));
  EXPECT_EQ(Current(), "Amount");
  EXPECT_EQ(previous->NodeAt(0), nullptr);
}

// The heading names the field the operator is on, as its "Field:" says, and follows the operator from field to
// field; the window's title keeps naming the document.
TEST_F(FieldVerification, TheHeadingNamesTheFieldBeingVerifiedAndFollowsTheOperator) {
  Open();
  const auto heading = [&](const QString& field) {
    return " " + Qel::GetMessageText("MSG_SH_VERIFICATION_FIELD").Q() + "  \"" + field + "\"";
  };
  EXPECT_EQ(host->GetHeading().GetDisplayText().Q(), heading("Amount"));
  ASSERT_TRUE(Command(CFieldVerificationView::ID_NEXT_FIELD));
  EXPECT_EQ(Current(), "Name");
  EXPECT_EQ(host->GetHeading().GetDisplayText().Q(), heading("Name"));
  ASSERT_TRUE(Command(CFieldVerificationView::ID_NEXT_FIELD));
  EXPECT_EQ(host->GetHeading().GetDisplayText().Q(), heading("Date"));
  ASSERT_TRUE(Command(CFieldVerificationView::ID_PREVIOUS_FIELD));
  EXPECT_EQ(host->GetHeading().GetDisplayText().Q(), heading("Name"));
  EXPECT_TRUE(host->GetWindowText().Q().startsWith("Monday\\First - ")) << host->GetWindowText().Q().toStdString();
}

TEST_F(FieldVerification, TypingDeletingAndJoiningChangeTheWorkingCopyAsTheTableSays) {
  Open();
  struct CCase {
    const char* name;
    QString text;
    bool insertMode;
    bool selectAllSetting;
    int anchor, caret;
    std::function<void(CTextCuttingControl&)> act;
    QString expected;
    int caretAfter;
    int checkedChar;       // -1: none
    Qel::CRect rectAfter;  // of the checked character
  };
  const QString pair = QString::fromUcs4(U"\U0001D400");
  const auto type = [](QString typed) {
    return [typed](CTextCuttingControl& w) {
      for (QChar c : typed) w.SendMessage(Wex::WM_CHAR, Wex::WPARAM(c.unicode()));
    };
  };
  const auto key = [](int k) {
    return [k](CTextCuttingControl& w) { w.SendMessage(Wex::WM_KEYDOWN, Wex::WPARAM(k)); };
  };
  const std::vector<CCase> cases = {
      {"overwrite takes the place of the replaced character", "abc", false, false, 2, 2, type("a"), "aba", 3, 2,
       Qel::CRect(20, 0, 28, 20)},
      {"insert puts a fresh character before the current one", "abc", true, false, 1, 1, type("x"), "axbc", 2, 1,
       Qel::CRect()},
      {"typing over a preselected whole takes no place over", "abc", false, true, 0, 3, type("z"), "z", 1, 0,
       Qel::CRect()},
      {"a surrogate pair is typed as one character", "ab", false, false, 0, 0, type(pair), pair + "b", 2, 0,
       Qel::CRect(0, 0, 8, 20)},
      {"a line break is inserted even over a character", "ab", false, false, 0, 0, type(QString(QChar(0x2028))),
       QString(QChar(0x2028)) + "ab", 1, -1, Qel::CRect()},
      {"Backspace after a surrogate pair keeps no half of it", "a" + pair + "b", false, false, 3, 3, key(Wex::VK_BACK),
       "ab", 1, -1, Qel::CRect()},
      {"Backspace after an accent takes the accent only", QString("e\u0301x"), false, false, 2, 2, key(Wex::VK_BACK),
       "ex", 1, -1, Qel::CRect()},
      {"Delete takes the whole cluster", QString("e\u0301x"), false, false, 0, 0, key(Wex::VK_DELETE), "x", 0, -1,
       Qel::CRect()},
      {"joining r and n cut from one m gives one r over both", "rn", false, false, 0, 2,
       [](CTextCuttingControl& w) { w.JoinSelectedCharacters(); }, "r", -1, 0, Qel::CRect(0, 0, 18, 20)},
  };
  for (const CCase& c : cases) {
    SCOPED_TRACE(c.name);
    VerificationSettings().SelectAllChars = c.selectAllSetting;
    CTextCuttingControl::SetInsertMode(c.insertMode);
    // The field changes in the project: the window takes the new text.
    Qel::CPtr<IText> own = FieldText("Amount");
    own->ReplaceRange(0, own->GetLength(), FvReadText(c.text).Get());
    ASSERT_EQ(Window().GetText()->GetChars().Q(), c.text);
    Window().SetCaret(c.anchor, false);
    Window().SetCaret(c.caret, true);
    c.act(Window());
    EXPECT_EQ(Window().GetText()->GetChars().Q(), c.expected);
    if (c.caretAfter >= 0) {
      EXPECT_EQ(Window().GetCaret(), c.caretAfter);
    }
    if (c.checkedChar >= 0) {
      Qel::CPtr<ICharParams> params = Qel::CreateObject<ICharParams>("Pellomar7Controller.CharParams");
      Window().GetText()->GetCharParams(c.checkedChar, params.Get());
      EXPECT_EQ(params->GetRect(), c.rectAfter);
      if (c.name != std::string("joining r and n cut from one m gives one r over both")) {
        EXPECT_TRUE(params->GetFlags() & CF_Typed);
      }
    }
    EXPECT_TRUE(Window().HasChanges());
    EXPECT_EQ(FieldText("Amount")->GetChars().Q(), c.text) << "the field waits for the commit";
    // Taken back on the window's own history, the field's text is on screen again.
    while (Window().GetUndoStack()->CanUndo()) Window().GetUndoStack()->Undo();
    EXPECT_EQ(Window().GetText()->GetChars().Q(), c.text);
  }
  VerificationSettings().SelectAllChars = false;
  CTextCuttingControl::SetInsertMode(false);
}

// Touching or smudged characters are read in boxes that overlap: each cut-out shows its own side of the overlap
// instead of its neighbour's ink as well, and together they still show the whole value.
TEST_F(FieldVerification, CutOutsOfCharactersWhoseBoxesOverlapShowEachItsOwnPart) {
  Open();
  Qel::CPtr<IText> read = FvReadText("arg");
  Qel::CPtr<ICharParams> params = Qel::CreateObject<ICharParams>("Pellomar7Controller.CharParams");
  // The r's box reaches back over the a, the g's over the r; the a's lies apart from the field's end.
  const Qel::CRect boxes[] = {Qel::CRect(0, 0, 10, 20), Qel::CRect(6, 0, 16, 20), Qel::CRect(13, 2, 24, 26)};
  for (int i = 0; i < 3; ++i) {
    read->GetCharParams(i, params.Get());
    params->SetRect(boxes[i]);
    read->SetCharParams(i, 1, params.Get(), KnownCharFlags | CPM_Geometry);
  }
  Qel::CPtr<IText> own = FieldText("Amount");
  own->ReplaceRange(0, own->GetLength(), read.Get());
  ASSERT_EQ(Window().GetText()->GetChars().Q(), "arg");
  const std::vector<CTextCuttingControl::CCharCell>& cells = Window().GetCells();
  ASSERT_EQ(cells.size(), 4u);
  QRect whole;
  for (size_t i = 0; i < 3; ++i) {
    ASSERT_FALSE(cells[i].imageRect.isEmpty()) << i;
    whole = whole.united(cells[i].imageRect);
    if (i > 0) {
      EXPECT_FALSE(cells[i - 1].imageRect.intersects(cells[i].imageRect)) << i;
    }
  }
  EXPECT_EQ(whole.size(), QSize(24, 26)) << "nothing of the value is left out";
  EXPECT_EQ(cells[1].imageRect.height(), 20) << "each keeps its own height";
}

TEST_F(FieldVerification, UncertainCharactersAreFoundFromTheCaretTheSelectionOrTheEdges) {
  Open();
  Qel::CPtr<IText> own = FieldText("Amount");
  own->ReplaceRange(0, own->GetLength(), FvReadText("aXbYc", " ? ? ").Get());
  struct CCase {
    int anchor, caret;
    bool forward, fromCaret;
    bool found;
    int caretAfter;
  };
  const CCase cases[] = {
      {0, 0, true, true, true, 1},   {1, 1, true, true, true, 3},   {3, 3, true, true, false, 3},
      {4, 4, false, true, true, 3},  {0, 0, false, true, false, 0}, {1, 3, true, true, true, 3},
      {1, 4, false, true, false, 4}, {2, 2, true, false, true, 1},  {2, 2, false, false, true, 3},
  };
  for (const CCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.anchor << "-" << c.caret << (c.forward ? " forward" : " backward")
                                    << (c.fromCaret ? " from the caret" : " from the edge"));
    Window().SetCaret(c.anchor, false);
    Window().SetCaret(c.caret, true);
    EXPECT_EQ(Window().GoToUncertainChar(c.forward, c.fromCaret), c.found);
    EXPECT_EQ(Window().GetCaret(), c.caretAfter);
  }
  // Past the last uncertain character of the field the command goes on to the next field that has one.
  Window().SetCaret(3, false);
  ASSERT_TRUE(Command(CFieldVerificationView::ID_NEXT_UNCERTAIN));
  EXPECT_EQ(Current(), "Name");
  EXPECT_EQ(Window().GetCaret(), 0);
  ASSERT_TRUE(Command(CFieldVerificationView::ID_PREVIOUS_UNCERTAIN));
  EXPECT_EQ(Current(), "Amount");
  EXPECT_EQ(Window().GetCaret(), 3);
}

TEST_F(FieldVerification, ConfirmingWritesTheEditChecksTheRulesAndMovesOnOnlyWhenTheErrorsAllowIt) {
  Open();
  ASSERT_EQ(Current(), "Amount");
  // The rule forbids the value as read: the field cannot be confirmed, the button says so.
  EXPECT_FALSE(View().CanVerify());
  EXPECT_FALSE(Update(CFieldVerificationView::ID_CONFIRM_OR_SKIP).IsEnabled());
  EXPECT_EQ(Update(CFieldVerificationView::ID_CONFIRM_OR_SKIP).GetText(),
            Qel::GetMessageText("MSG_SH_VERIFICATION_FIELD_CONFIRM"));
  EXPECT_EQ(View().GetTipCommandId(CFieldVerificationView::ID_CONFIRM_OR_SKIP),
            Wex::UINT(CFieldVerificationView::ID_SKIP));
  // A wrong correction is written before the confirmation is tested; refused, the field counts as corrected.
  Window().SetCaret(2, false);
  Type("1");
  EXPECT_TRUE(View().CanVerify()) << "a pending edit will be written";
  ASSERT_TRUE(Command(CFieldVerificationView::ID_CONFIRM_OR_SKIP));
  EXPECT_EQ(FieldText("Amount")->GetChars().Q(), "121");
  EXPECT_EQ(Object(0)->GetVerifyState(), int(FormsController::VS_Corrected));
  EXPECT_EQ(Current(), "Name") << "the errors stayed as they were: the view moved on";
  // Back on the amount: the field was decided, cannot be confirmed, so the button skips.
  ASSERT_TRUE(Command(CFieldVerificationView::ID_PREVIOUS_FIELD));
  EXPECT_EQ(Update(CFieldVerificationView::ID_CONFIRM_OR_SKIP).GetText(),
            Qel::GetMessageText("MSG_SH_VERIFICATION_FIELD_SKIP"));
  // The right value: the rule clears, the field is confirmed with no uncertain character left.
  Window().SetCaret(2, false);
  Type("0");
  ASSERT_TRUE(Command(CFieldVerificationView::ID_CONFIRM_OR_SKIP));
  EXPECT_EQ(FieldText("Amount")->GetChars().Q(), "120");
  EXPECT_TRUE(View().GetErrorsView()->GetItems().empty() || Current() != "Amount");
  Qel::CArray<Qel::CPtr<IRuleError>> errors;
  Object(0)->GetRuleErrors(errors);
  EXPECT_EQ(errors.GetSize(), 0);
  EXPECT_EQ(Object(0)->GetVerifyState(), int(FormsController::VS_Confirmed));
  EXPECT_EQ(Current(), "Name");
  // Rejecting moves on like confirming; the search for the next undecided field wraps.
  ASSERT_TRUE(Command(CFieldVerificationView::ID_REJECT));
  EXPECT_EQ(Object(1)->GetVerifyState(), int(FormsController::VS_Rejected));
  EXPECT_EQ(Current(), "Date");
  EXPECT_FALSE(Update(CFieldVerificationView::ID_NEXT_FIELD).IsEnabled()) << "the last field, the group undecided";
  // The last undecided field confirmed: the group is done, and with it the run.
  ASSERT_TRUE(Command(CFieldVerificationView::ID_CONFIRM_OR_SKIP));
  EXPECT_EQ(Object(2)->GetVerifyState(), int(FormsController::VS_Confirmed));
  EXPECT_EQ(host->GetSession()->GetCurrentGroup(), nullptr);
  // What the package saved is what was decided.
  EXPECT_EQ(document->GetFieldValue(ids.at("Amount"))->GetText().Q(), "120");
  EXPECT_EQ(document->GetFieldValue(ids.at("Amount"))->GetCharConfidence(2), 100);
}

// A date its data type refuses, read with every character certain: Enter on it asks whether it is meant as it stands.
// No keeps the field open and undecided; Yes confirms it, and it leaves verification as the error it is.
TEST_F(FieldVerification, AValueItsDataTypeRefusesIsConfirmedOnlyWhenTheOperatorSaysItStandsAsAnError) {
  Qel::CPtr<ITemplateNode> date = definition->GetTemplateNodes()->FindById(ids.at("Date"));
  date->SetDataType(FVT_Date);
  TDateTimeFormat ymd;
  ymd.flags = DTF_Year | DTF_Month | DTF_Day | DTF_FourDigitYear;
  ymd.order = 2;
  ymd.dateSeparator = u'-';
  date->GetDataTypeParams()->GetDateTimeValueDef()->SetFormats({ymd});
  Read("Date", "2024-93-12", std::vector<int>(10, 99));
  Open();
  // The amount right, the name as read: the date is left.
  Window().SetCaret(2, false);
  Type("0");
  ASSERT_TRUE(Command(CFieldVerificationView::ID_CONFIRM_OR_SKIP));
  ASSERT_TRUE(Command(CFieldVerificationView::ID_CONFIRM_OR_SKIP));
  ASSERT_EQ(Current(), "Date") << "a value its type refuses is handed out with no character uncertain";
  const size_t asked = messages.Records().size();
  messages.Handler().PushAnswer(Qel::IDNO);
  Command(CFieldVerificationView::ID_CONFIRM_OR_SKIP);
  ASSERT_EQ(messages.Records().size(), asked + 1);
  EXPECT_TRUE(messages.Records().back().text.Q().contains("Date")) << messages.Records().back().text.Q().toStdString();
  EXPECT_EQ(Object(2)->GetVerifyState(), int(FormsController::VS_Initial));
  EXPECT_EQ(Current(), "Date");
  EXPECT_NE(host->GetSession()->GetCurrentGroup(), nullptr);
  messages.Handler().PushAnswer(Qel::IDYES);
  ASSERT_TRUE(Command(CFieldVerificationView::ID_CONFIRM_OR_SKIP));
  EXPECT_EQ(messages.Records().size(), asked + 2);
  EXPECT_EQ(host->GetSession()->GetCurrentGroup(), nullptr) << "the run is done";
  EXPECT_TRUE(document->IsVerified());
  EXPECT_FALSE(document->GetFieldValue(ids.at("Date"))->IsValid()) << "confirmed, the date is still no date";
  EXPECT_TRUE(document->HasFormatErrors());
}

// A date typed over a right reading and refused by its data type: No keeps the operator on the field, the field's value
// as it was before the typing and the typing on screen to be put right, the next field untouched; Yes writes it,
// confirms it as the error it is and goes on. Either way the question is asked once, before anything is written.
TEST_F(FieldVerification, TheAnswerToATypedValueItsDataTypeRefusesDecidesWhetherItIsWritten) {
  Qel::CPtr<ITemplateNode> date = definition->GetTemplateNodes()->FindById(ids.at("Date"));
  date->SetDataType(FVT_Date);
  TDateTimeFormat ymd;
  ymd.flags = DTF_Year | DTF_Month | DTF_Day | DTF_FourDigitYear;
  ymd.order = 2;
  ymd.dateSeparator = u'-';
  date->GetDataTypeParams()->GetDateTimeValueDef()->SetFormats({ymd});
  struct CCase {
    int answer;
    QString stored;    // the date's value afterwards
    int state;         // its verification state
    QString current;   // the field shown
    QString onScreen;  // the date's working copy, while it is shown
  } cases[] = {
      {Qel::IDNO, "2024-05-12", FormsController::VS_Initial, "Date", "2024-05-1x"},
      {Qel::IDYES, "2024-05-1x", FormsController::VS_Confirmed, "", ""},
  };
  for (const CCase& c : cases) {
    SCOPED_TRACE(c.answer == Qel::IDNO ? "No" : "Yes");
    // Each answer on a claim of its own, read as the first was.
    if (&c != cases) {
      document = batch->GetDocuments()->AddNew("Next");
      document->SetTemplate(definition.Get(), 0, 0);
      Read("Amount", "12O", {95, 90, 20});
      Read("Name", "Anna", {10, 99, 99, 99});
    }
    Read("Date", "2024-05-12", {99, 99, 99, 99, 99, 99, 99, 99, 99, 40});
    MarkDocumentsRecognized({document});
    document->CheckRules();
    Open(nullptr, document.Get());
    // The amount right, the name as read: the date is left, its last digit typed wrong.
    for (int field = 0; field < 2 && Current() != "Date"; ++field) {
      if (Current() == "Amount") {
        Window().SetCaret(2, false);
        Type("0");
      }
      ASSERT_TRUE(Command(CFieldVerificationView::ID_CONFIRM_OR_SKIP));
    }
    ASSERT_EQ(Current(), "Date");
    Window().SetCaret(9, false);
    Type("x");
    const size_t asked = messages.Records().size();
    messages.Handler().PushAnswer(c.answer);
    ASSERT_TRUE(Command(CFieldVerificationView::ID_CONFIRM_OR_SKIP));
    ASSERT_EQ(messages.Records().size(), asked + 1) << "asked once";
    EXPECT_TRUE(messages.Records().back().text.Q().contains("Date"));
    EXPECT_EQ(FieldText("Date")->GetChars().Q(), c.stored);
    EXPECT_EQ(Object(2)->GetVerifyState(), c.state);
    EXPECT_EQ(FieldText("Name")->GetChars().Q(), "Anna") << "the next field keeps its reading";
    if (c.current.isEmpty()) {
      EXPECT_EQ(host->GetSession()->GetCurrentGroup(), nullptr) << "the last field decided: the run is done";
      EXPECT_FALSE(document->GetFieldValue(ids.at("Date"))->IsValid());
    } else {
      EXPECT_EQ(Current(), c.current);
      EXPECT_EQ(Window().GetText()->GetChars().Q(), c.onScreen) << "the typing waits to be put right";
      EXPECT_TRUE(Window().HasChanges());
      // Put right, it is written and confirmed without a question.
      Key(Wex::VK_BACK);
      Type("2");
      ASSERT_TRUE(Command(CFieldVerificationView::ID_CONFIRM_OR_SKIP));
      EXPECT_EQ(messages.Records().size(), asked + 1);
      EXPECT_EQ(FieldText("Date")->GetChars().Q(), "2024-05-12");
      EXPECT_EQ(Object(2)->GetVerifyState(), int(FormsController::VS_Confirmed));
    }
    host.reset();
    data = nullptr;
    QCoreApplication::processEvents();
  }
}

// The question answered with the mouse in the program's own message box: the keyboard is back in the field, where
// Ctrl+A, typing and Enter work as before the question.
TEST_F(FieldVerification, AfterAQuestionAnsweredWithTheMouseTheKeysGoOnInTheField) {
  Qel::CPtr<ITemplateNode> date = definition->GetTemplateNodes()->FindById(ids.at("Date"));
  date->SetDataType(FVT_Date);
  TDateTimeFormat ymd;
  ymd.flags = DTF_Year | DTF_Month | DTF_Day | DTF_FourDigitYear;
  ymd.order = 2;
  ymd.dateSeparator = u'-';
  date->GetDataTypeParams()->GetDateTimeValueDef()->SetFormats({ymd});
  Read("Date", "2024-93-12", std::vector<int>(10, 99));
  Open();
  QWidget* window = host->GetSafeHwnd();
  window->activateWindow();
  QApplication::setActiveWindow(window);
  Window().SetCaret(2, false);
  Type("0");
  ASSERT_TRUE(Command(CFieldVerificationView::ID_CONFIRM_OR_SKIP));
  ASSERT_TRUE(Command(CFieldVerificationView::ID_CONFIRM_OR_SKIP));
  ASSERT_EQ(Current(), "Date");
  ASSERT_EQ(QApplication::focusWidget(), Window().GetSafeHwnd());
  // The program's own boxes, not the script's: the No button is clicked.
  Wex::CWexMessageHandler boxes;
  Qel::CMessageHandlerSwitcher use(&boxes);
  QString question;
  QTimer answer;
  answer.setInterval(5);
  QObject::connect(&answer, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible()) return;
    answer.stop();
    question = box->text();
    // The Enter that asked comes up while the box has the keyboard, as it does from a keyboard.
    QTest::keyRelease(box, Qt::Key_Return);
    QTest::mouseClick(box->button(QMessageBox::No), Qt::LeftButton);
  });
  answer.start();
  QTest::keyPress(QApplication::focusWidget(), Qt::Key_Return);
  ASSERT_TRUE(question.contains("Date")) << question.toStdString();
  EXPECT_EQ(Current(), "Date");
  // The window system answers a request for the keyboard when its events are next delivered.
  EXPECT_TRUE(QvTest::WaitUntil([&] { return QApplication::activeWindow() == window; }, 10000))
      << "the verification window is active again";
  ASSERT_EQ(QApplication::focusWidget(), Window().GetSafeHwnd()) << "the keyboard is back in the field";
  // Ctrl+A and typing replace the value; Enter confirms it and moves on, which ends the run.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(Window().GetAnchor(), 0);
  EXPECT_EQ(Window().GetCaret(), 10);
  QTest::keyClicks(QApplication::focusWidget(), "2024-03-12");
  EXPECT_EQ(Window().GetText()->GetChars().Q(), "2024-03-12");
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  EXPECT_EQ(host->GetSession()->GetCurrentGroup(), nullptr) << "confirmed without a question, the run is done";
  EXPECT_EQ(FieldText("Date")->GetChars().Q(), "2024-03-12");
}

// The same in a real X session without a window manager, the keys and the click sent by the X server's test
// extension as a keyboard and a mouse send them: nobody but the program hands the keyboard back to the verification
// window when the question closes, and a window without it runs none of its keys (Enter, Ctrl+A). Runs where the
// test binary is started on the xcb platform (ctest's entry "shell/x-focus" starts it under xvfb-run); elsewhere it
// skips, saying why.
class FieldVerificationX : public FieldVerification {};

TEST_F(FieldVerificationX, AfterAQuestionClickedAwayWithoutAWindowManagerTheKeysGoOnInTheField) {
  if (QGuiApplication::platformName() != QLatin1String("xcb"))
    GTEST_SKIP() << "needs an X session: ctest runs it as shell/x-focus under xvfb-run (platform here: "
                 << QGuiApplication::platformName().toStdString() << ")";
  const QString xdotool = QStandardPaths::findExecutable("xdotool");
  if (xdotool.isEmpty()) GTEST_SKIP() << "xdotool is not installed";
  const auto x = [&](const QStringList& arguments) {
    QProcess process;
    process.start(xdotool, arguments);
    return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
  };
  Qel::CPtr<ITemplateNode> date = definition->GetTemplateNodes()->FindById(ids.at("Date"));
  date->SetDataType(FVT_Date);
  TDateTimeFormat ymd;
  ymd.flags = DTF_Year | DTF_Month | DTF_Day | DTF_FourDigitYear;
  ymd.order = 2;
  ymd.dateSeparator = u'-';
  date->GetDataTypeParams()->GetDateTimeValueDef()->SetFormats({ymd});
  Read("Date", "2024-93-12", std::vector<int>(10, 99));
  Open();
  QWidget* window = host->GetSafeHwnd();
  ASSERT_TRUE(QvTest::WaitUntil([&] { return window->windowHandle() && window->windowHandle()->isExposed(); }, 30000));
  ASSERT_TRUE(x({"windowfocus", "--sync", QString::number(window->winId())}));
  ASSERT_TRUE(QvTest::WaitUntil([&] { return QGuiApplication::focusWindow() == window->windowHandle(); }, 30000));
  Window().SetCaret(2, false);
  Type("0");
  ASSERT_TRUE(Command(CFieldVerificationView::ID_CONFIRM_OR_SKIP));
  ASSERT_TRUE(Command(CFieldVerificationView::ID_CONFIRM_OR_SKIP));
  ASSERT_EQ(Current(), "Date");
  Window().SetFocus();
  // The program's own boxes: the question is answered by a click on No, where the box shows it.
  Wex::CWexMessageHandler boxes;
  Qel::CMessageHandlerSwitcher use(&boxes);
  bool clicked = false;
  QTimer answer;
  answer.setInterval(20);
  QObject::connect(&answer, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    QAbstractButton* no = box ? box->button(QMessageBox::No) : nullptr;
    if (!no || !box->windowHandle() || !box->windowHandle()->isExposed()) return;
    answer.stop();
    const QPoint at = no->mapToGlobal(no->rect().center());
    clicked = x({"mousemove", "--sync", QString::number(at.x()), QString::number(at.y())}) && x({"click", "1"});
  });
  answer.start();
  ASSERT_TRUE(x({"key", "Return"}));
  ASSERT_TRUE(QvTest::WaitUntil([&] { return clicked && !QApplication::activeModalWidget(); }, 30000));
  ASSERT_EQ(Current(), "Date");
  EXPECT_TRUE(QvTest::WaitUntil([&] { return QGuiApplication::focusWindow() == window->windowHandle(); }, 30000))
      << "the verification window has the keyboard again";
  ASSERT_EQ(QApplication::focusWidget(), Window().GetSafeHwnd());
  ASSERT_TRUE(x({"key", "ctrl+a"}));
  EXPECT_TRUE(QvTest::WaitUntil([&] { return Window().GetAnchor() == 0 && Window().GetCaret() == 10; }, 30000))
      << "Ctrl+A selects the field's text";
  ASSERT_TRUE(x({"type", "--delay", "20", "2024-03-12"}));
  EXPECT_TRUE(QvTest::WaitUntil([&] { return Window().GetText()->GetChars().Q() == "2024-03-12"; }, 30000));
  ASSERT_TRUE(x({"key", "Return"}));
  EXPECT_TRUE(QvTest::WaitUntil([&] { return host->GetSession()->GetCurrentGroup() == nullptr; }, 30000))
      << "Enter confirms the field, and with it the run";
  EXPECT_EQ(FieldText("Date")->GetChars().Q(), "2024-03-12");
}

TEST_F(FieldVerification, AnEditThatMakesANewErrorKeepsTheFieldAndShowsTheError) {
  // The name must not be empty; the amount's rule is satisfied from the start.
  CRuleSettings named;
  named.fields = {"Name"};
  named.message = "A name is needed";
  SetRuleSettings(definition->GetRuleDefs()->Add("Named", RuleTypeRequired).Get(), named);
  document->CheckRules();
  Open();
  ASSERT_TRUE(Command(CFieldVerificationView::ID_NEXT_FIELD));
  ASSERT_EQ(Current(), "Name");
  EXPECT_TRUE(View().GetErrorsView()->GetItems().empty());
  ASSERT_TRUE(Command(CTextCuttingControl::ID_EDIT_SELECT_ALL));
  Key(Wex::VK_DELETE);
  ASSERT_TRUE(Command(CFieldVerificationView::ID_CONFIRM_OR_SKIP));
  EXPECT_EQ(Current(), "Name") << "the emptied name broke a rule";
  ASSERT_EQ(View().GetErrorsView()->GetItems().size(), 1u);
  EXPECT_EQ(View().GetErrorsView()->GetItems()[0].message, "A name is needed");
  // Confirmed again with the same error: nothing new, the field is decided and the view moves on.
  ASSERT_TRUE(Command(CFieldVerificationView::ID_REJECT));
  EXPECT_EQ(Current(), "Date");
}

TEST_F(FieldVerification, UndoTakesBackTheFieldEditsFirstThenTheSessionStepsAndSelectsTheirField) {
  Open();
  ASSERT_TRUE(Command(CFieldVerificationView::ID_NEXT_FIELD));
  ASSERT_EQ(Current(), "Name");
  ASSERT_TRUE(Command(CFieldVerificationView::ID_CONFIRM_OR_SKIP));
  EXPECT_EQ(Object(1)->GetVerifyState(), int(FormsController::VS_Confirmed));
  ASSERT_EQ(Current(), "Date");
  Type("x");
  ASSERT_EQ(Window().GetText()->GetChars().Q(), "x May");
  // First the typing of the field at hand...
  ASSERT_TRUE(Command(CFieldVerificationView::ID_EDIT_UNDO));
  EXPECT_EQ(Window().GetText()->GetChars().Q(), "1 May");
  EXPECT_EQ(Object(1)->GetVerifyState(), int(FormsController::VS_Confirmed));
  // ...then the confirmation of the field before, which becomes current again.
  ASSERT_TRUE(Command(CFieldVerificationView::ID_EDIT_UNDO));
  EXPECT_EQ(Object(1)->GetVerifyState(), int(FormsController::VS_Initial));
  EXPECT_EQ(Current(), "Name");
  ASSERT_TRUE(Command(CFieldVerificationView::ID_EDIT_REDO));
  EXPECT_EQ(Object(1)->GetVerifyState(), int(FormsController::VS_Confirmed));
  EXPECT_EQ(Current(), "Name");
  // An edit written on leaving its field is one step: undone, the old value is back and its field current.
  ASSERT_TRUE(Command(CFieldVerificationView::ID_NEXT_FIELD));
  ASSERT_EQ(Current(), "Date");
  Type("2");
  ASSERT_TRUE(Command(CFieldVerificationView::ID_PREVIOUS_FIELD));
  ASSERT_EQ(Current(), "Name");
  EXPECT_EQ(FieldText("Date")->GetChars().Q(), "2 May");
  ASSERT_TRUE(Command(CFieldVerificationView::ID_EDIT_UNDO));
  EXPECT_EQ(FieldText("Date")->GetChars().Q(), "1 May");
  EXPECT_EQ(Current(), "Date");
  ASSERT_TRUE(Command(CFieldVerificationView::ID_EDIT_REDO));
  EXPECT_EQ(FieldText("Date")->GetChars().Q(), "2 May");
  ASSERT_TRUE(Command(CFieldVerificationView::ID_PREVIOUS_FIELD));
  ASSERT_EQ(Current(), "Name");
  // A confirmed value that changes in the project is no longer confirmed; undo brings the confirmation back.
  FieldText("Name")->SetText("Anne", 0, 0);
  EXPECT_EQ(Object(1)->GetVerifyState(), int(FormsController::VS_Initial));
  EXPECT_EQ(Window().GetText()->GetChars().Q(), "Anne") << "the window follows the field";
  ASSERT_TRUE(Command(CFieldVerificationView::ID_EDIT_UNDO));
  EXPECT_EQ(Object(1)->GetVerifyState(), int(FormsController::VS_Confirmed));
}

TEST_F(FieldVerification, AWriteTheProjectRefusesKeepsTheEditOnScreenAndPending) {
  Open();
  Window().SetCaret(2, false);
  Type("0");
  FvSetFileReadOnly(workspace->GetPath().Q(), true);
  const size_t told = messages.Records().size();
  EXPECT_TRUE(Command(CFieldVerificationView::ID_NEXT_FIELD));
  EXPECT_GT(messages.Records().size(), told) << "the person is told";
  EXPECT_EQ(Current(), "Amount") << "the field stays";
  EXPECT_TRUE(Window().HasChanges());
  EXPECT_EQ(Window().GetText()->GetChars().Q(), "120");
  EXPECT_EQ(FieldText("Amount")->GetChars().Q(), "12O");
  // Writable again: the same edit goes through on the next try.
  FvSetFileReadOnly(workspace->GetPath().Q(), false);
  ASSERT_TRUE(Command(CFieldVerificationView::ID_NEXT_FIELD));
  EXPECT_EQ(Current(), "Name");
  EXPECT_EQ(FieldText("Amount")->GetChars().Q(), "120");
}

TEST_F(FieldVerification, TheRunDoesNotLeaveTheGroupWhileAnEditCannotBeWrittenAndSaysWhy) {
  Open();
  Window().SetCaret(2, false);
  Type("0");
  FvSetFileReadOnly(workspace->GetPath().Q(), true);
  const size_t told = messages.Records().size();
  // Moved on from outside the view (the last group of the run: moving on would end it).
  EXPECT_TRUE(host->GetSession()->GoToNeighbourGroup(true)) << "the group stays current";
  EXPECT_GT(messages.Records().size(), told) << "the person is told";
  ASSERT_NE(host->GetFrame(), nullptr);
  EXPECT_EQ(Current(), "Amount");
  EXPECT_TRUE(Window().HasChanges());
  EXPECT_EQ(Window().GetText()->GetChars().Q(), "120") << "the edit is still on screen";
  EXPECT_EQ(FieldText("Amount")->GetChars().Q(), "12O");
  // Writable again: the edit is written on the way out and the run ends.
  FvSetFileReadOnly(workspace->GetPath().Q(), false);
  EXPECT_FALSE(host->GetSession()->GoToNeighbourGroup(true));
  EXPECT_EQ(FieldText("Amount")->GetChars().Q(), "120");
}

TEST_F(FieldVerification, ClosingWritesTheTypingFirstAndStaysOpenWhenItCannot) {
  CVerificationDialog& dialog = Open();
  Window().SetCaret(2, false);
  Type("0");
  FvSetFileReadOnly(workspace->GetPath().Q(), true);
  dialog.SendMessage(Wex::WM_CLOSE);
  QCoreApplication::processEvents();
  ASSERT_TRUE(dialog.IsWindow()) << "not written: the window stays";
  ASSERT_EQ(messages.Records().size(), 1u) << "the person is told, and asked nothing";
  EXPECT_EQ(Window().GetText()->GetChars().Q(), "120");
  EXPECT_TRUE(Window().HasChanges());
  // Written now, the typing is a result like any other: the question covers it and Yes keeps it.
  FvSetFileReadOnly(workspace->GetPath().Q(), false);
  messages.Handler().PushAnswer(Qel::IDYES);
  dialog.SendMessage(Wex::WM_CLOSE);
  QCoreApplication::processEvents();
  EXPECT_FALSE(dialog.IsWindow());
  ASSERT_EQ(messages.Records().size(), 2u);
  EXPECT_EQ(messages.Records()[1].text, Qel::GetMessageText("MSG_SH_SAVE_VERIFICATION_RESULT"));
  EXPECT_EQ(FieldText("Amount")->GetChars().Q(), "120");
}

// Asked for a send that says why itself (the station's Send to Exceptions), the window asks what closing asks but tells
// nothing of what keeps it: an edit the project will not take is thrown with its reason, no box, the edit still
// pending; the question answered Cancel is the person's give-up; answered Yes, the typing is stored.
TEST_F(FieldVerification, AskedWithoutClosingTheWindowThrowsWhatKeepsItInsteadOfTellingIt) {
  Open();
  Window().SetCaret(2, false);
  Type("0");
  CVerificationFrame* frame = host->GetFrame();
  ASSERT_NE(frame, nullptr);
  enum TOutcome { Refused, GivenUp, Stored };
  struct Case {
    const char* name;
    bool readOnly;
    int answer;  // to the question to save, when it comes
    TOutcome outcome;
  };
  for (const Case& c : {Case{"the project refuses the edit", true, 0, Refused},
                        Case{"the question answered Cancel", false, Qel::IDCANCEL, GivenUp},
                        Case{"the question answered Yes", false, Qel::IDYES, Stored}}) {
    SCOPED_TRACE(c.name);
    FvSetFileReadOnly(workspace->GetPath().Q(), c.readOnly);
    const size_t told = messages.Records().size();
    if (c.answer) messages.Handler().PushAnswer(c.answer);
    TOutcome outcome = Stored;
    QString reason;
    try {
      frame->QueryRelease();
    } catch (const Qel::CUserException&) {
      outcome = GivenUp;
    } catch (const Qel::CException& e) {
      outcome = Refused;
      reason = e.GetMessageText().Q();
    }
    EXPECT_EQ(outcome, c.outcome);
    EXPECT_EQ(messages.Records().size(), told + (c.answer ? 1 : 0)) << "told in a box of its own";
    if (c.answer) {
      EXPECT_EQ(messages.Records().back().text, Qel::GetMessageText("MSG_SH_SAVE_VERIFICATION_RESULT"));
    }
    if (c.outcome == Refused) {
      EXPECT_FALSE(reason.isEmpty());
      EXPECT_TRUE(Window().HasChanges()) << "the edit stays pending";
      EXPECT_EQ(FieldText("Amount")->GetChars().Q(), "12O");
    } else {
      EXPECT_EQ(FieldText("Amount")->GetChars().Q(), "120");
    }
    ASSERT_TRUE(host->IsWindow()) << "asked, not closed";
  }
  FvSetFileReadOnly(workspace->GetPath().Q(), false);
}

TEST_F(FieldVerification, RedoIsNotOfferedOverAnEditNotYetWrittenSoTheEditStays) {
  Open();
  ASSERT_TRUE(Command(CFieldVerificationView::ID_NEXT_FIELD));
  ASSERT_TRUE(Command(CFieldVerificationView::ID_CONFIRM_OR_SKIP));
  ASSERT_EQ(Current(), "Date");
  ASSERT_TRUE(Command(CFieldVerificationView::ID_EDIT_UNDO));
  ASSERT_EQ(Current(), "Name");
  ASSERT_TRUE(Command(CFieldVerificationView::ID_NEXT_FIELD));
  ASSERT_EQ(Current(), "Date");
  EXPECT_TRUE(Update(CFieldVerificationView::ID_EDIT_REDO).IsEnabled()) << "the confirmation can be redone";
  Type("x");
  // Redoing the confirmation would bring its field back and drop the typing here.
  EXPECT_FALSE(Command(CFieldVerificationView::ID_EDIT_REDO));
  EXPECT_EQ(Current(), "Date");
  EXPECT_EQ(Window().GetText()->GetChars().Q(), "x May");
  EXPECT_EQ(Object(1)->GetVerifyState(), int(FormsController::VS_Initial));
  // The typing taken back, the confirmation can be redone again.
  ASSERT_TRUE(Command(CFieldVerificationView::ID_EDIT_UNDO));
  EXPECT_TRUE(View().CanRedoSession());
}

TEST_F(FieldVerification, TheCustomActionButtonShowsOnlyForAFieldWithAScriptAndRunsIt) {
  SetCustomAction(definition->GetTemplateNodes()->FindByName("Name").Get(), "Document.SetField('Amount', 5);");
  Open();
  ASSERT_EQ(Current(), "Amount");
  View().RecalcLayout();
  EXPECT_EQ(View().GetCustomActionButtonRect().Width(), 0);
  const int fullWidth = Window().GetSafeHwnd()->width();
  ASSERT_TRUE(Command(CFieldVerificationView::ID_NEXT_FIELD));
  View().RecalcLayout();
  EXPECT_GT(View().GetCustomActionButtonRect().Width(), 0);
  EXPECT_LT(Window().GetSafeHwnd()->width(), fullWidth);
  View().SendMessage(Wex::WM_COMMAND, Wex::MAKEWPARAM(CFieldVerificationView::ID_CUSTOM_ACTION, 0), 0);
  EXPECT_EQ(FieldText("Amount")->GetChars().Q(), "5");
}

TEST_F(FieldVerification, AFieldTallerThanItsRoomScrollsToTheCaretAndAClickHitsTheCellShownThere) {
  QString words;
  while (words.size() < 2000) words += "Anna Maria ";
  std::vector<int> confidence(size_t(words.size()), 99);
  confidence[0] = 10;
  Read("Name", words, confidence);
  Open();
  auto bar = [&]() -> QScrollBar* {
    for (QScrollBar* b : Window().GetSafeHwnd()->findChildren<QScrollBar*>())
      if (b->orientation() == Qt::Vertical) return b;
    return nullptr;
  };
  ASSERT_EQ(Current(), "Amount");
  ASSERT_TRUE(bar());
  EXPECT_TRUE(bar()->isHidden()) << "a short field shows no bar";
  EXPECT_EQ(Window().GetSafeHwnd()->height(), Window().GetTotalHeight()) << "and is as tall as its rows";
  ASSERT_TRUE(Command(CFieldVerificationView::ID_NEXT_FIELD));
  ASSERT_EQ(Current(), "Name");
  CTextCuttingControl& window = Window();
  const Qel::CRect client = window.GetClientRect();
  ASSERT_GT(window.GetTotalHeight(), client.Height());
  EXPECT_FALSE(bar()->isHidden());
  EXPECT_LE(window.GetSafeHwnd()->geometry().bottom(), View().GetSafeHwnd()->height());
  for (const CTextCuttingControl::CCharCell& cell : window.GetCells())
    ASSERT_LE(cell.layoutRect.right(), client.right) << "the rows wrap beside the bar, not under it";
  auto shown = [&](int position) {
    for (const CTextCuttingControl::CCharCell& cell : window.GetCells())
      if ((cell.position < 0 ? int(words.size()) : cell.position) == position) {
        const int top = window.GetScrollPosition().y;
        return cell.layoutRect.top() >= top && cell.layoutRect.bottom() < top + client.Height();
      }
    return false;
  };
  bool ctrl = false;
  const Wex::TKeyStateProvider previous =
      Wex::SetKeyStateProvider([&](int key) { return key == Wex::VK_CONTROL && ctrl; });
  ctrl = true;
  Key(Wex::VK_END);
  ctrl = false;
  EXPECT_EQ(window.GetCaret(), words.size());
  EXPECT_TRUE(shown(window.GetCaret())) << "the end of the text came into view";
  const int top = window.GetScrollPosition().y;
  EXPECT_GT(top, 0);
  EXPECT_EQ(bar()->value(), top);
  // A click takes the cell drawn under the mouse: the rows' own place less the scroll.
  const CTextCuttingControl::CCharCell* target = nullptr;
  for (const CTextCuttingControl::CCharCell& cell : window.GetCells())
    if (cell.position >= 0 && cell.layoutRect.top() >= top) {
      target = &cell;
      break;
    }
  ASSERT_TRUE(target);
  const int position = target->position;
  window.SendMessage(Wex::WM_LBUTTONDOWN, 0,
                     Wex::MAKELPARAM(target->layoutRect.center().x(), target->layoutRect.center().y() - top));
  EXPECT_EQ(window.GetCaret(), position);
  EXPECT_EQ(window.GetScrollPosition().y, top) << "a shown cell scrolls nothing";
  // Up row by row, the caret stays in view all the way to the top.
  while (window.GetCaret() >= int(words.size()) / 2) {
    const int before = window.GetCaret();
    Key(Wex::VK_UP);
    ASSERT_LT(window.GetCaret(), before);
    ASSERT_TRUE(shown(window.GetCaret())) << window.GetCaret();
  }
  ctrl = true;
  Key(Wex::VK_HOME);
  ctrl = false;
  EXPECT_EQ(window.GetScrollPosition().y, 0);
  // The wheel scrolls the rows and leaves the caret where it is.
  window.SendMessage(Wex::WM_MOUSEWHEEL, Wex::WPARAM(uint32_t(-120) << 16), 0);
  EXPECT_GT(window.GetScrollPosition().y, 0);
  EXPECT_EQ(window.GetCaret(), 0);
  Wex::SetKeyStateProvider(previous);
}

TEST_F(FieldVerification, TheContextShowsTheFieldsPageFittedCentredAndFollowsTheCaretWithoutNeedlessScrolling) {
  // A scanned claim: a page of 300 by 200 pixels at 300 dots per inch, the amount read across it.
  QImage scan(300, 200, QImage::Format_Grayscale8);
  scan.fill(255);
  scan.setDotsPerMeterX(11811);
  scan.setDotsPerMeterY(11811);
  const QString path = folder + "/scan.png";
  ASSERT_TRUE(scan.save(path));
  Qel::CPtr<IBatch> scans = workspace->GetBatches()->AddNew("Scans");
  scans->AddImageFiles({Qel::CUnicodeString(path)}, nullptr, nullptr, nullptr, 0);
  ASSERT_EQ(scans->GetDocumentCount(), 1);
  Qel::CPtr<IDocument> scanned = scans->GetDocuments()->GetAt(0);
  scanned->SetTemplate(definition.Get(), 0, 0);
  Qel::CArray<int> confidence;
  for (int c : {20, 99, 20}) confidence.Add(c);
  scanned->SetFieldValue(ids.at("Amount"), "120", FVT_Text, true, confidence);
  MarkDocumentsRecognized({scanned});
  {
    Qel::CPtr<IDocumentNodes> fields = scanned->GetRootNode()->GetChildren()->GetAt(0)->GetChildren();
    Qel::CPtr<IText> text;
    for (int i = 0; i < fields->GetCount(); ++i)
      if (fields->GetAt(i)->GetName().Q() == "Amount") text = fields->GetAt(i)->GetValue()->GetTextObject();
    ASSERT_TRUE(text);
    Qel::CPtr<ICharParams> params = Qel::CreateObject<ICharParams>("Pellomar7Controller.CharParams");
    const Qel::CRect places[] = {Qel::CRect(10, 10, 18, 30), Qel::CRect(140, 90, 148, 110),
                                 Qel::CRect(270, 170, 278, 190)};
    for (int i = 0; i < 3; ++i) {
      text->GetCharParams(i, params.Get());
      params->SetRect(places[i]);
      params->SetImageGroup(0);
      text->SetCharParams(i, 1, params.Get(), CPM_Geometry);
    }
  }
  VerificationSettings().ShowContextViewField = true;
  VerificationSettings().ShrinkToFit = true;
  Open(scans.Get(), scanned.Get());
  // Characters cut from a page come to group verification first; passed over, they wait in their field.
  while (GetVerificationGroupKind(host->GetSession()->GetCurrentGroup()) == VGK_Group)
    ASSERT_TRUE(host->GetSession()->GoToNeighbourGroup(true));
  QCoreApplication::processEvents();
  CVerificationContextView* context = host->GetFrame()->GetContextView();
  ASSERT_NE(context, nullptr);
  ASSERT_EQ(Current(), "Amount");
  context->UpdateCurrentObject();
  EXPECT_EQ(context->GetObject(), static_cast<IVerificationObject*>(Object(0)));
  const double dpi = context->GetSafeHwnd()->logicalDpiX();
  const QRect client = context->GetClientRect().Q();
  // Shrunk to fit the field's region, never beyond the frame's zoom and never below a tenth.
  const double natural = dpi / 72.0 * 72.0 / 300.0;
  const double fit = std::min(double(client.width() - 32) / 268, double(client.height() - 32) / 180);
  EXPECT_NEAR(context->GetZoom(), std::max(std::min(fit, natural), 0.1), 1e-9);
  // Without shrinking, the frame's zoom; a page smaller than the pane stands in its middle.
  ASSERT_TRUE(Command(CVerificationFrame::ID_SHRINK_TO_FIT));
  EXPECT_NEAR(context->GetZoom(), natural, 1e-9);
  const QSize page(int(std::lround(300 * natural)), int(std::lround(200 * natural)));
  ASSERT_LT(page.width(), client.width());
  ASSERT_LT(page.height(), client.height());
  EXPECT_EQ(context->PageToClient(QPoint(0, 0)),
            QPoint((client.width() - page.width()) / 2, (client.height() - page.height()) / 2));
  // Four times the zoom: the page is larger than the pane, the current character is brought into view...
  ASSERT_TRUE(Command(CVerificationFrame::ID_ZOOM_400));
  Window().SetCaret(2, false);
  context->EnsureObjectVisible();
  const QPoint third = context->PageToClient(QPoint(274, 180));
  EXPECT_TRUE(client.contains(third)) << third.x() << "," << third.y();
  // ...and a caret that moves within what is in view scrolls nothing.
  const QPoint before = context->GetScroll();
  Window().SetCaret(3, false);
  context->EnsureObjectVisible();
  EXPECT_EQ(context->GetScroll(), before);
  // The pane's own menu offers the frame's zoom and placing commands with their states, and runs the one chosen.
  QStringList shown;
  QString checked;
  Wex::TPopupMenuDriver previous = Wex::SetPopupMenuDriver([&](QMenu* menu) -> QAction* {
    QAction* chosen = nullptr;
    for (QAction* action : menu->actions()) {
      if (action->isSeparator()) continue;
      shown << action->text();
      if (action->isChecked()) checked += action->text() + ";";
      if (action->text() == Qel::GetMessageText("MNU_SH_CONTEXT_ZOOM_200").Q()) chosen = action;
    }
    return chosen;
  });
  const QPoint at = context->GetSafeHwnd()->mapToGlobal(QPoint(10, 10));
  context->SendMessage(Wex::WM_CONTEXTMENU, Wex::WPARAM(context->GetSafeHwnd()),
                       Wex::MAKELPARAM(unsigned(at.x()), unsigned(at.y())));
  Wex::SetPopupMenuDriver(previous);
  EXPECT_EQ(shown.size(), 10);
  EXPECT_TRUE(checked.contains(Qel::GetMessageText("MNU_SH_CONTEXT_ZOOM_400").Q())) << checked.toStdString();
  EXPECT_TRUE(checked.contains(Qel::GetMessageText("MNU_SH_SHOW_CONTEXT").Q())) << checked.toStdString();
  EXPECT_NEAR(context->GetZoom(), 2 * natural, 1e-9);
  VerificationSettings().ShrinkToFit = true;
}

TEST_F(FieldVerification, TheTemplateMaskLaysTheFormsPrintOverThePageWhereThePageWasPlacedOnlyWithTheOption) {
  Image::RegisterImageClasses();
  // A blank scanned page (the form's print dropped out) and its page template, a black box printed on white,
  // found on the page moved right by 80 pixels.
  QImage scan(300, 200, QImage::Format_Grayscale8);
  scan.fill(255);
  scan.setDotsPerMeterX(11811);
  scan.setDotsPerMeterY(11811);
  QImage form = scan;
  for (int y = 2; y < 30; ++y)
    for (int x = 100; x < 160; ++x) form.setPixel(x, y, 0);
  const QString scanPath = folder + "/blank.png", formPath = folder + "/form.png";
  ASSERT_TRUE(scan.save(scanPath));
  ASSERT_TRUE(form.save(formPath));
  auto* section = dynamic_cast<ISectionTemplate*>(definition->GetTemplateNodes()->GetAt(0).Get());
  ASSERT_TRUE(section);
  Qel::CPtr<IPageTemplate> pageTemplate = section->GetPageTemplates()->AddNew(Qel::CUnicodeString(formPath));
  Qel::CPtr<IBatch> scans = workspace->GetBatches()->AddNew("Scans");
  Qel::CArray<Qel::CPtr<IPage>> pages;
  scans->AddImageFiles({Qel::CUnicodeString(scanPath)}, &pages, nullptr, nullptr, 0);
  ASSERT_EQ(pages.GetSize(), 1);
  Qel::CPtr<IDocument> scanned = pages[0]->GetDocument();
  scanned->SetTemplate(definition.Get(), 0, 0);
  StorePageAnalysis(pages[0].Get(), section->GetId(), pageTemplate->GetId());
  StorePageRegistration(pages[0].Get(), QTransform::fromTranslate(80, 0));
  QImage placedForm;
  QTransform placed;
  ASSERT_TRUE(GetPageTemplateImage(pages[0].Get(), placedForm, placed));
  EXPECT_EQ(placedForm.size(), form.size());
  EXPECT_EQ(placed, QTransform::fromTranslate(80, 0));
  Qel::CArray<int> confidence;
  for (int c : {20, 99, 20}) confidence.Add(c);
  scanned->SetFieldValue(ids.at("Amount"), "120", FVT_Text, true, confidence);
  MarkDocumentsRecognized({scanned});
  {
    // The amount was read at the page's top left, on the first page.
    Qel::CPtr<IDocumentNodes> fields = scanned->GetRootNode()->GetChildren()->GetAt(0)->GetChildren();
    Qel::CPtr<IText> text;
    for (int i = 0; i < fields->GetCount(); ++i)
      if (fields->GetAt(i)->GetName().Q() == "Amount") text = fields->GetAt(i)->GetValue()->GetTextObject();
    ASSERT_TRUE(text);
    Qel::CPtr<ICharParams> params = Qel::CreateObject<ICharParams>("Pellomar7Controller.CharParams");
    for (int i = 0; i < 3; ++i) {
      text->GetCharParams(i, params.Get());
      params->SetRect(Qel::CRect(10 + 10 * i, 2, 18 + 10 * i, 22));
      params->SetImageGroup(0);
      text->SetCharParams(i, 1, params.Get(), CPM_Geometry);
    }
  }
  VerificationSettings().ShowContextViewField = true;
  VerificationSettings().SurroundingAreaContrast = 10;  // nothing lightened: the pixels are the page's own
  VerificationSettings().ShrinkToFit = false;
  Qel::CSetup<bool> option("Shell\\Options", "AddTemplateMaskInFieldVerification", false);
  const std::shared_ptr<void> restore(&option, [](Qel::CSetup<bool>* setup) { setup->Set(false); });
  Open(scans.Get(), scanned.Get());
  while (GetVerificationGroupKind(host->GetSession()->GetCurrentGroup()) == VGK_Group)
    ASSERT_TRUE(host->GetSession()->GoToNeighbourGroup(true));
  CVerificationContextView* context = host->GetFrame()->GetContextView();
  ASSERT_NE(context, nullptr);
  ASSERT_EQ(Current(), "Amount");
  ASSERT_TRUE(Object(0)->GetPage());
  ASSERT_EQ(Object(0)->GetPage()->GetId(), pages[0]->GetId());
  // The grey level the pane shows at a point of the page (the pane is a strip of the frame at the page's top).
  auto shown = [&](QPoint pagePoint) {
    const QImage pane = context->GetSafeHwnd()->grab().toImage();
    const QPoint at = context->PageToClient(pagePoint);
    EXPECT_TRUE(pane.rect().contains(at)) << at.x() << "," << at.y();
    return qGray(pane.pixel(at));
  };
  option.Set(false);
  EXPECT_GT(shown(QPoint(210, 15)), 200) << "off: the page as scanned";
  option.Set(true);
  EXPECT_LT(shown(QPoint(210, 15)), 60) << "on: the box where the page lies on the template";
  EXPECT_GT(shown(QPoint(130, 15)), 200) << "and not where the template has it";
}

TEST_F(FieldVerification, SuggestionsAreListedSortedChosenByKeysAndAppliedToTheField) {
  QImage scan(200, 100, QImage::Format_Grayscale8);
  scan.fill(255);
  const QString path = folder + "/bolt.png";
  ASSERT_TRUE(scan.save(path));
  Qel::CPtr<IBatch> scans = workspace->GetBatches()->AddNew("Scans");
  scans->AddImageFiles({Qel::CUnicodeString(path)}, nullptr, nullptr, nullptr, 0);
  Qel::CPtr<IDocument> scanned = scans->GetDocuments()->GetAt(0);
  scanned->SetTemplate(definition.Get(), 0, 0);
  CFieldReading reading;
  reading.fieldId = ids.at("Name");
  reading.text = "B0lt";
  reading.confidence = {95, 30, 90, 92};
  reading.flags = {0, CF_Uncertain, 0, 0};
  // Typed values have no place on the page: the field goes to field verification only.
  reading.variants = {{0, 4, "Bolt", 35}, {1, 2, "o", 40}, {0, 4, "", 10}};
  StorePageReading(scanned->GetPages()->GetAt(0).Get(), {reading}, 60);
  MarkDocumentsRecognized({scanned});
  Open(scans.Get(), scanned.Get());
  while (GetVerificationGroupKind(host->GetSession()->GetCurrentGroup()) == VGK_Group)
    ASSERT_TRUE(host->GetSession()->GoToNeighbourGroup(true));
  ASSERT_EQ(Current(), "Name");
  ASSERT_TRUE(View().HasSuggestions());
  auto* suggests = dynamic_cast<CFieldSuggestsView*>(
      Wex::CWindow::FromHandlePermanent(host->GetFrame()->FindViewById(CVerificationFrame::VIEW_SUGGESTIONS)));
  ASSERT_NE(suggests, nullptr) << "the frame shows the pane for a field with suggestions";
  ASSERT_EQ(suggests->GetCount(), 3);
  QStringList rows;
  for (int i = 0; i < suggests->GetCount(); ++i) rows << suggests->GetRowText(i);
  EXPECT_EQ(rows.first(), Qel::GetMessageText("MSG_SH_EMPTY_SUGGEST").Q()) << rows.join("|").toStdString();
  // Keys: nothing selected and Down selects the first row; the last row stays the last; row 0 stays the first.
  struct CCase {
    int key;
    int expected;
  };
  const CCase keys[] = {{Wex::VK_DOWN, 0}, {Wex::VK_UP, 0}, {Wex::VK_END, 2}, {Wex::VK_DOWN, 2}, {Wex::VK_HOME, 0}};
  for (const CCase& c : keys) {
    suggests->SendMessage(Wex::WM_KEYDOWN, Wex::WPARAM(c.key));
    EXPECT_EQ(suggests->GetSelectedRow(), c.expected) << c.key;
  }
  // A typed letter goes to the next row that starts with it.
  const int bolt = int(rows.indexOf("Bolt"));
  ASSERT_GE(bolt, 0);
  suggests->SendMessage(Wex::WM_CHAR, Wex::WPARAM(u'b'));
  EXPECT_EQ(suggests->GetSelectedRow(), bolt);
  // Enter applies the selected suggestion to the field, and the field window shows it; the window's Enter
  // (confirm) does not take the key.
  suggests->SetFocus();
  QTest::keyClick(suggests->GetSafeHwnd(), Qt::Key_Return);
  EXPECT_EQ(View().GetCurrentNode()->GetObject()->GetVerifyState(), int(FormsController::VS_Initial));
  ASSERT_EQ(Current(), "Name");
  EXPECT_EQ(scanned->GetFieldValue(ids.at("Name"))->GetText().Q(), "Bolt");
  EXPECT_EQ(Window().GetText()->GetChars().Q(), "Bolt");

  // F6 takes the keyboard from the field to its suggestions and back.
  QApplication::setActiveWindow(host->GetSafeHwnd());
  Window().SetFocus();
  ASSERT_TRUE(Window().GetSafeHwnd()->hasFocus());
  auto* pane = dynamic_cast<CFieldSuggestsView*>(
      Wex::CWindow::FromHandlePermanent(host->GetFrame()->FindViewById(CVerificationFrame::VIEW_SUGGESTIONS)));
  ASSERT_NE(pane, nullptr);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6);
  EXPECT_TRUE(pane->GetSafeHwnd()->hasFocus());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6);
  EXPECT_TRUE(Window().GetSafeHwnd()->hasFocus());
}

TEST(FieldVerificationCells, EachCellSaysWhatItsCharacterIs) {
  struct CCase {
    QString chars;
    Qel::CUnicodeString expected;
  };
  const QString pair = QString::fromUcs4(U"\U0001D400");
  const CCase cases[] = {
      {"", Qel::GetMessageText("MSG_SH_FIELD_TERMINATOR_CHAR")},
      {"7", Qel::CMessage("MSG_SH_CHARACTER_DIGIT", "7")},
      {"a", Qel::CMessage("MSG_SH_CHARACTER_CASE_SMALL", "a")},
      {"A", Qel::CMessage("MSG_SH_CHARACTER_CASE_CAPITAL", "A")},
      {QString(QChar(0x01C5)), Qel::CMessage("MSG_SH_CHARACTER_CASE_TITLE", QString(QChar(0x01C5)))},
      {QString(QChar(0x2028)), Qel::GetMessageText("MSG_SH_CHARACTER_LINE_BREAK")},
      {" ", Qel::GetMessageText("MSG_SH_CHARACTER_SPACE")},
      {"-", Qel::CMessage("MSG_SH_CHARACTER_CASE_UNDEFINED", "-")},
      {QString("e\u0301"), Qel::CMessage("MSG_SH_CHARACTER_CASE_UNDEFINED", QString("e\u0301"))},
      {pair, Qel::CMessage("MSG_SH_CHARACTER_CASE_CAPITAL", pair)},
  };
  for (const CCase& c : cases)
    EXPECT_EQ(CTextCuttingControl::DescribeCharacter(c.chars), c.expected.Q()) << c.chars.toStdString();
}

TEST_F(FieldVerification, HoldingEnterActsOnceAndPressingItAgainActsAgain) {
  Open();
  ASSERT_TRUE(Command(CFieldVerificationView::ID_NEXT_FIELD));
  ASSERT_EQ(Current(), "Name");
  // The keyboard as the program reads it: Enter is down from its press to its release.
  bool enterDown = false;
  Wex::TKeyStateProvider previous =
      Wex::SetKeyStateProvider([&](int key) { return key == Wex::VK_RETURN && enterDown; });
  auto press = [&] {
    enterDown = true;
    QTest::keyPress(Window().GetSafeHwnd(), Qt::Key_Return);
    QCoreApplication::processEvents();
  };
  auto release = [&] {
    enterDown = false;
    QTest::keyRelease(Window().GetSafeHwnd(), Qt::Key_Return);
    QCoreApplication::processEvents();
  };
  press();
  EXPECT_EQ(Object(1)->GetVerifyState(), int(FormsController::VS_Confirmed));
  ASSERT_EQ(Current(), "Date");
  // The key is still down: its repeats confirm nothing more.
  press();
  press();
  EXPECT_EQ(Object(2)->GetVerifyState(), int(FormsController::VS_Initial));
  EXPECT_EQ(Current(), "Date");
  release();
  press();
  EXPECT_EQ(Object(2)->GetVerifyState(), int(FormsController::VS_Confirmed));
  release();
  Wex::SetKeyStateProvider(previous);
}

// The keyboard layouts of a session with US English, German and French set up.
class CFvKeyboardLayouts : public IKeyboardLayouts {
public:
  std::vector<TKeyboardLayout> GetInstalledLayouts() override { return {0x0409, 0x10407, 0x2040C}; }
  std::optional<TKeyboardLayout> GetCurrentLayout() override { return current; }
  void ActivateLayout(TKeyboardLayout layout) override {
    activated.push_back(layout);
    current = layout;
  }
  std::optional<TKeyboardLayout> current = 0x0409;
  std::vector<TKeyboardLayout> activated;
};

TEST_F(FieldVerification, TheFieldWindowSwitchesTheKeyboardToEachFieldsLanguageOnlyWithTheSetting) {
  CFvKeyboardLayouts layouts;
  Qel::CSetup<bool> setting("Shell\\Options", "AutoKBLayoutSwitching", false);
  // Put back however the test ends: the next test must not type into these layouts nor switch at all.
  const std::shared_ptr<void> restore(IKeyboardLayouts::Set(&layouts), [&](IKeyboardLayouts* previous) {
    setting.Set(false);
    IKeyboardLayouts::Set(previous);
  });
  definition->GetTemplateNodes()->FindByName("Name")->SetRecognitionLanguages({0x0407});
  definition->GetTemplateNodes()->FindByName("Date")->SetRecognitionLanguages({0x040C});
  setting.Set(false);
  Open();
  ASSERT_TRUE(Command(CFieldVerificationView::ID_NEXT_FIELD));
  ASSERT_EQ(Current(), "Name");
  EXPECT_TRUE(layouts.activated.empty()) << "off by default: the keyboard stays as the person left it";
  setting.Set(true);
  ASSERT_TRUE(Command(CFieldVerificationView::ID_NEXT_FIELD));
  ASSERT_EQ(Current(), "Date");
  ASSERT_TRUE(Command(CFieldVerificationView::ID_PREVIOUS_FIELD));
  ASSERT_TRUE(Command(CFieldVerificationView::ID_PREVIOUS_FIELD));
  ASSERT_EQ(Current(), "Amount");
  // Date is French, Name German; Amount has no language and keeps the layout it found.
  EXPECT_EQ(layouts.activated, (std::vector<TKeyboardLayout>{0x2040C, 0x10407}));
}

}  // namespace

}  // namespace QV_FILE_NS
