// The batch explorer's definition commands over a real project file: moving documents on to their definitions'
// latest versions with the questions asked on the way, choosing a definition for documents or pages, marking
// attachment pages, and every command's enable rule by station and role.

#include "AppTestSupport.h"
#include "Services/BoxViewSettings.h"
#include "Dialogs/Common/SelectDocumentTemplateDlg.h"
#include "Dialogs/Settings/SettingsDialog.h"
#include "Dialogs/SettingsPages/SettingsPageRegistry.h"
#include "Services/DocumentEditorSettings.h"
#include "EngineDefinitionFiles.h"
#include "EngineObjects.h"
#include "Explorer/Frames/BatchExplorerDefinitions.h"
#include "BatchExplorerTestHost.h"
#include "Explorer/Frames/BatchExplorerFrame.h"
#include "Explorer/Items/BatchSuperGridView.h"
#include "Explorer/Frames/DocumentFrame.h"
#include "Views/ObjectItem.h"
#include "Explorer/Frames/ProjectExplorerFrame.h"
#include "Services/CommandHiding.h"
#include "Services/ShellSettings.h"
#include "Services/StationState.h"
#include "QelMessage.h"
#include "QelSetup.h"
#include "Services/DocumentTemplateEditor.h"
#include "TestSupport.h"
#include "WexFrame.h"
#include "WexStatusBar.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QTabWidget>
#include <QTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace FormsController;
using namespace BatchExplorer;

namespace {

using CDefsObjects = Qel::CArray<Qel::CPtr<Qel::IObject>>;

// Widens a typed pointer to the common IObject pointer, so that one selection list can hold
// documents and pages side by side. The new pointer is built from the raw one and names the same
// object.
template <class I>
Qel::CPtr<Qel::IObject> DefsObject(const Qel::CPtr<I>& object) {
  return Qel::CPtr<Qel::IObject>(object.Get());
}

// Expected texts are looked up by message key, so a test compares with whatever wording the
// message table holds. The overload below also fills in the message's parameter, such as a
// definition's name.
QString DefsText(const char* key) { return Qel::CMessage(key).Q(); }
QString DefsText(const char* key, const QString& parameter) {
  return Qel::CMessage(key, Qel::CUnicodeString(parameter)).Q();
}

// Answers the message boxes in turn: Yes while `answers` says true, No otherwise, the default once they run out;
// remembers their texts.
class CDefsMessageBoxes {
public:
  // The answers are queued before the tested command runs. A test that expects a question passes
  // one entry per box; one that expects none passes nothing and checks that Texts() stays empty.
  explicit CDefsMessageBoxes(const QList<bool>& answers = {}) {
    for (bool yes : answers) m_handler.PushAnswer(yes ? Qel::IDYES : Qel::IDNO);
  }
  QStringList Texts() const {
    QStringList texts;
    for (const auto& record : m_handler.Records()) texts << record.text.Q();
    return texts;
  }

private:
  Qel::CScriptedMessageHandler m_handler;
  // Declared after m_handler because it takes that member's address. Members are destroyed in
  // reverse order, so the switcher goes before the handler it points to.
  Qel::CMessageHandlerSwitcher m_switch{&m_handler};
};

// What the engine cannot tell yet, given by the test: definitions whose latest version is disabled and the
// change kinds from each bound version (by "name#version"). The latest version itself is the engine's.
class CDefsVersions : public IDefinitionVersions {
public:
  // Counts the look, takes the engine's answer and overrides only the disabled flag, by definition
  // name. The version number therefore still comes from the project file, which the tests change
  // through ChangeFile.
  CLatest GetLatest(IDocumentTemplate& definition) override {
    ++looks;
    CLatest latest = EngineDefinitionVersions().GetLatest(definition);
    if (disabled.contains(definition.GetName().Q())) latest.disabled = true;
    return latest;
  }
  // Checks that the caller passes on the latest version it was given, then returns the bits stored
  // for the bound version. A pair that the test did not list counts as 0, a change with nothing to
  // report.
  unsigned GetChangeKinds(IDocumentTemplate& definition, int latest, int from) override {
    EXPECT_EQ(latest, EngineDefinitionVersions().GetLatest(definition).version);
    return kinds.value(definition.GetName().Q() + u'#' + QString::number(from), 0);
  }
  QStringList disabled;
  QHash<QString, unsigned> kinds;
  int looks = 0;
};

// The pickers, answered as the test says; remembers what they were opened with.
class CDefsPickers : public IBatchDefinitionDialogs {
public:
  // Notes the preselected id first, so a cancelled call is recorded too. beforeAnswer then runs
  // while the command is still waiting, which lets a test change the project under an open picker.
  // Without a definition the call returns false, the cancelled case, and leaves chosen untouched.
  bool ChooseDocumentDefinition(Wex::HWND, IDocumentTemplatesDB*, int64_t preselected, bool, int64_t,
                                int64_t& chosen) override {
    asked << QStringLiteral("definition %1").arg(preselected);
    if (beforeAnswer) beforeAnswer();
    if (!definition) return false;
    chosen = definition->GetId();
    return true;
  }
  // The section picker's counterpart, with its own word in the record. The single list `asked`
  // thus shows which of the two pickers a command opened as well as what it was opened with.
  bool ChooseSection(Wex::HWND, IDocumentTemplatesDB*, int64_t preselected, bool, int64_t,
                     Qel::CPtr<Qel::IObject>& chosen) override {
    asked << QStringLiteral("section %1").arg(preselected);
    if (!section) return false;
    chosen = section;
    return true;
  }
  QStringList asked;
  Qel::CPtr<IDocumentTemplate> definition;
  Qel::CPtr<Qel::IObject> section;
  std::function<void()> beforeAnswer;
};

// Gives each test a fresh project in its own temporary folder with one batch, "Monday", and the
// scripted pickers in place of the program's own. A test fills the batch, may alter the closed
// project file through ChangeFile, and then opens the frame and drives it by selection and command
// id. Objects fetched before ChangeFile belong to the closed project, so documents are fetched
// again through Doc().
class BatchExplorerDefinitions : public testing::Test {
protected:
  // The engine classes are registered first because the workspace is created by its class name
  // further down. The settings object is made before any frame is opened and outlives it, since
  // TearDown closes the frame while the settings still exist.
  void SetUp() override {
    RegisterEngineClasses();
    settings = std::make_unique<CShellSettings>();
    settings->m_batchColumns->Load();
    settings->m_leaveOnErrors = settings->m_leaveOnWarnings = settings->m_leaveOnInfo = false;
    settings->m_batchExplorerLayout.Empty();
    Qel::CSetup<bool>("Shell\\Frames", "RunBackgroundTasks", true).Set(false);
    Qel::CSetup<bool>("Shell\\Frames", "ShowBatchAsList", true).Set(true);
    previousPickers = SetBatchDefinitionDialogs(&pickers);
    workspace = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    workspace->CreateProject(folder, "Post", 0);
    batch = workspace->GetBatches()->AddNew("Monday");
  }
  // The frame goes first, while the pickers, the batch and the project it shows still exist. The
  // batch pointer is released next, and then the project is closed.
  void TearDown() override {
    CloseFrame();
    SetBatchDefinitionDialogs(previousPickers);
    batch = nullptr;
    // ChangeFile closes the project and returns early when one of its assertions fails, so the
    // project may already be closed here.
    if (workspace->IsOpen()) workspace->CloseProject();
    Qel::CSetup<bool>("Shell\\Frames", "RunBackgroundTasks", true).Set(true);
  }

  // One document of one white page per file.
  void AddDocuments(int count) {
    Qel::CArray<Qel::CUnicodeString> files;
    QImage image(200, 150, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int i = 0; i < count; ++i) {
      // The number is padded to two digits, so that order by name equals order by number: with 12
      // files, d02.png comes before d10.png, where d2.png would come after it.
      const QString path = folder + QStringLiteral("/d%1.png").arg(i, 2, 10, QLatin1Char('0'));
      image.save(path);
      files.Add(path);
    }
    batch->AddImageFiles(files, nullptr, nullptr, nullptr, 0);
  }
  // Closes the project, changes its file as another program version would have, and opens it again.
  void ChangeFile(const QStringList& statements) {
    // The path is read while the project is open, because it is needed for the raw connection and
    // for opening the project again. The frame and the batch pointer are let go before the project
    // closes. No frame is opened again here; a test that needs one calls OpenFrame afterwards.
    const QString path = workspace->GetPath().Q();
    CloseFrame();
    batch = nullptr;
    workspace->CloseProject();
    {
      // The connection lives in a block of its own. Qt requires that no QSqlDatabase or QSqlQuery
      // object still uses a connection when removeDatabase is called for it, and the closing brace
      // ends both.
      QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "defs-raw");
      db.setDatabaseName(path);
      ASSERT_TRUE(db.open());
      for (const QString& sql : statements) {
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(sql)) << sql.toStdString();
      }
      db.close();
    }
    QSqlDatabase::removeDatabase("defs-raw");
    workspace->OpenProject(path);
    // The old batch object belonged to the closed project. "Monday" is the only batch the fixture
    // adds to this list, so index 0 finds it again.
    batch = workspace->GetBatches()->GetAt(0);
  }
  // Shows the fixture's batch unless another is given; the test batches are passed in explicitly,
  // together with the flag. `frame` is a plain copy of the host's pointer and holds good until
  // CloseFrame.
  void OpenFrame(IBatch* shown = nullptr, bool testBatch = false) {
    explorer.Open(shown ? shown : batch.Get(), 900, 600, testBatch);
    frame = explorer.frame;
  }
  // Clears the copied pointer along with the host's frame. It must cope with having no frame open:
  // TearDown calls it after tests that never opened one, and ChangeFile calls it before the first
  // OpenFrame.
  void CloseFrame() {
    explorer.Close();
    frame = nullptr;
  }
  void Select(const CDefsObjects& objects) { explorer.SelectInGrid(objects); }
  // Asks the frame the way a menu or tool bar does, by routing an update request for the command
  // id through it. The choice mark and the check mark are written only where the caller passes a
  // pointer. The command itself does not run.
  bool Enabled(Wex::UINT id, bool* radio = nullptr, int* check = nullptr) {
    Wex::CCmdUI ui(id);
    ui.DoUpdate(frame);
    if (radio) *radio = ui.GetRadio();
    if (check) *check = ui.GetCheck();
    return ui.IsEnabled();
  }
  // SendMessage returns after the command has been handled, so a test can look at the documents in
  // its next line. For the same reason a command that opens a modal window blocks here until that
  // window closes.
  void Command(Wex::UINT id) { frame->SendMessage(Wex::WM_COMMAND, id); }
  Qel::CPtr<IDocument> Doc(int i) const { return batch->GetDocuments()->GetAt(i); }
  Qel::CPtr<IPage> PageOf(int d, int p = 0) const { return Doc(d)->GetPages()->GetAt(p); }
  // Sums up the batch as one entry per document in batch order, for example "Order#2" for version
  // 2 of Order and "-" for a document without a definition. A single comparison then covers both
  // which documents moved and which stayed.
  QStringList Versions() const {
    QStringList versions;
    for (int i = 0; i < batch->GetDocuments()->GetCount(); ++i) {
      const Qel::CPtr<IDocumentTemplate> definition = Doc(i)->GetTemplate();
      versions << (definition ? definition->GetName().Q() + u'#' + QString::number(Doc(i)->GetTemplateVersion())
                              : QStringLiteral("-"));
    }
    return versions;
  }
  int64_t DocumentId(int i) const { return Doc(i)->GetId(); }

  // A new folder for each test, since the test framework builds a new fixture object per test. The
  // image files and the project both go into it.
  QString folder = QvTest::NewTempDir();
  std::unique_ptr<CShellSettings> settings;
  Qel::CPtr<IProject> workspace;
  Qel::CPtr<IBatch> batch;
  BatchExplorerTest::CHost explorer;
  CBatchExplorerFrame* frame = nullptr;
  CDefsPickers pickers;
  IBatchDefinitionDialogs* previousPickers = nullptr;
};

}  // namespace

// Feeds hand-made plans straight to the text builder, without a frame or message boxes. In the
// table, 0x04 brings two messages, loss and revalidation, while 0x08 and 0x10 share the one about
// recognition. 0x3C sets all four bits, yet each message appears once, followed by the closing
// question.
TEST_F(BatchExplorerDefinitions, EachChangeKindBitAddsItsMessagesInTheTablesOrder) {
  AddDocuments(1);
  Qel::CPtr<IDocumentTemplate> order = workspace->GetDocumentDefinitions()->AddNew("Order");
  Doc(0)->SetTemplate(order.Get(), 0, 0);
  const QString loss = DefsText("MSG_SH_CHANGE_MAY_LOSS_DATA"),
                check = DefsText("MSG_SH_CHANGE_MAY_REQUIRE_REVALIDATION"),
                read = DefsText("MSG_SH_CHANGE_MAY_REQUIRE_RERECOGNITION"), ask = DefsText("MSG_SH_UPDATE_DOCUMENTS");
  const struct {
    unsigned bits;
    QStringList parts;  // empty: no question
  } cases[] = {
      {0x04, {loss, check, ask}},       {0x20, {check, ask}},     {0x08, {read, ask}}, {0x10, {read, ask}},
      {0x3C, {loss, check, read, ask}}, {0x01 | 0x02 | 0x40, {}}, {0x00, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bits);
    CDefinitionUpdatePlan plan;
    // The plan needs a document in it: with an empty plan the builder answers that there is
    // nothing to update, as the next test shows. The second text checked below, the disabled
    // question, stays empty because the plan names no disabled definition.
    plan.documents.Add(Doc(0));
    plan.changeKinds = c.bits;
    const CDefinitionUpdateTexts texts = DefinitionUpdateTexts(plan);
    EXPECT_TRUE(texts.nothing.isEmpty());
    EXPECT_TRUE(texts.disabledQuestion.isEmpty());
    EXPECT_EQ(texts.changeQuestion, c.parts.join(QStringLiteral("\n\n")));
  }
}

TEST_F(BatchExplorerDefinitions, EachDefinitionVersionIsCheckedOnceAndTheKindsOfBothVersionsCombine) {
  AddDocuments(12);
  Qel::CPtr<IDocumentTemplate> order = workspace->GetDocumentDefinitions()->AddNew("Order");
  // Indexes 0 to 10 get the definition and the twelfth document stays bare, to show that the plan
  // passes over it.
  for (int i = 0; i < 11; ++i) Doc(i)->SetTemplate(order.Get(), 0, 0);
  const int bound = Doc(0)->GetTemplateVersion();
  // This id, and the two document ids in the statements below, are read while the project is still
  // open, because the arguments are evaluated before ChangeFile closes it.
  const qlonglong id = order->GetId();
  // The definition moved on to version bound + 2; two documents are of the version between.
  ChangeFile({QStringLiteral("UPDATE qv_definitions SET version = %1 WHERE id = %2").arg(bound + 2).arg(id),
              QStringLiteral("UPDATE qv_documents SET template_version = %1 WHERE id IN (%2, %3)")
                  .arg(bound + 1)
                  .arg(DocumentId(3))
                  .arg(DocumentId(7))});
  // Filled after the reopening, so that the list holds documents of the project as it is now, in
  // batch order.
  Qel::CArray<Qel::CPtr<IDocument>> all;
  for (int i = 0; i < 12; ++i) all.Add(Doc(i));
  CDefsVersions versions;
  // Nine documents are of version `bound` and two of the version after it. The two kinds differ,
  // so the combined value 0x08 | 0x20 = 0x28 proves that both versions were asked about and that
  // neither answer replaced the other.
  versions.kinds.insert(QStringLiteral("Order#%1").arg(bound), 0x08);
  versions.kinds.insert(QStringLiteral("Order#%1").arg(bound + 1), 0x20);
  const CDefinitionUpdatePlan plan = PlanDefinitionUpdate(all, versions);
  EXPECT_EQ(plan.checks, 2) << "two versions of one definition";
  EXPECT_EQ(versions.looks, 2);
  EXPECT_EQ(plan.changeKinds, 0x28u);
  EXPECT_EQ(plan.documents.GetSize(), 11) << "the document without a definition is left out silently";
  EXPECT_EQ(plan.documents[0].Get(), Doc(0).Get()) << "in selection order";
  EXPECT_EQ(plan.documents[10].Get(), Doc(10).Get());

  // Ten documents of a version that is up to date: one look, all of them skipped.
  ChangeFile({QStringLiteral("UPDATE qv_documents SET template_version = %1").arg(bound + 2)});
  // The earlier entries come from the project that ChangeFile has just closed, so the list is
  // built anew. It takes indexes 0 to 10, the documents with a definition, all of which now share
  // one version and need one look.
  all.clear();
  for (int i = 0; i < 11; ++i) all.Add(Doc(i));
  CDefsVersions upToDate;
  const CDefinitionUpdatePlan none = PlanDefinitionUpdate(all, upToDate);
  EXPECT_EQ(upToDate.looks, 1);
  EXPECT_TRUE(none.documents.IsEmpty());
  EXPECT_EQ(DefinitionUpdateTexts(none).nothing, DefsText("MSG_SH_NOTHING_TO_UPDATE"));
}

// Order has moved on and may be updated, Invoice has moved on but its latest version is disabled,
// and the fourth document has no definition. The disabled question comes first, and the question
// about the cost follows only after a Yes.
TEST_F(BatchExplorerDefinitions, TheUpdateAsksAboutDisabledDefinitionsThenAboutTheCostAndUpdatesTheOthers) {
  AddDocuments(4);
  Qel::CPtr<IDocumentTemplate> order = workspace->GetDocumentDefinitions()->AddNew("Order");
  Qel::CPtr<IDocumentTemplate> invoice = workspace->GetDocumentDefinitions()->AddNew("Invoice");
  Doc(0)->SetTemplate(order.Get(), 0, 0);
  Doc(1)->SetTemplate(invoice.Get(), 0, 0);
  Doc(2)->SetTemplate(order.Get(), 0, 0);
  const int bound = Doc(0)->GetTemplateVersion();
  // Without a WHERE clause both definitions move on by one version, while the documents keep the
  // version they were bound to.
  ChangeFile({QStringLiteral("UPDATE qv_definitions SET version = %1").arg(bound + 1)});
  OpenFrame();
  const CDefsObjects all{DefsObject(Doc(0)), DefsObject(Doc(1)), DefsObject(Doc(2)), DefsObject(Doc(3))};
  // The empty selection is tried first to show that the command depends on the selection. The full
  // one enables it although one of its documents has no definition.
  Select({});
  EXPECT_FALSE(Enabled(CBatchExplorerFrame::ID_UPDATE_TO_LATEST));
  Select(all);
  EXPECT_TRUE(Enabled(CBatchExplorerFrame::ID_UPDATE_TO_LATEST));
  const QString before = QStringLiteral("Order#%1").arg(bound), after = QStringLiteral("Order#%1").arg(bound + 1);
  const QString invoiceBefore = QStringLiteral("Invoice#%1").arg(bound);
  CDefsVersions versions;
  versions.disabled = {"Invoice"};
  versions.kinds.insert(before, 0x04);
  const QString disabledQuestion =
      DefsText("MSG_SH_LAST_VERSION_TEMPLATE_DISABLED", "Invoice") + "\n\n" + DefsText("MSG_SH_UPDATE_DOCUMENTS");
  const QString costQuestion = DefsText("MSG_SH_CHANGE_MAY_LOSS_DATA") + "\n\n" +
                               DefsText("MSG_SH_CHANGE_MAY_REQUIRE_REVALIDATION") + "\n\n" +
                               DefsText("MSG_SH_UPDATE_DOCUMENTS");
  // The order of the cases matters. Both refusals must leave the documents as they were, so each
  // later case starts from the same versions; the accepted update changes them and therefore comes
  // last.
  const struct {
    const char* what;
    QList<bool> answers;
    QStringList asked;
    bool updated;
  } cases[] = {
      {"No to the first question", {false}, {disabledQuestion}, false},
      {"No to the second question", {true, false}, {disabledQuestion, costQuestion}, false},
      {"Yes to both", {true, true}, {disabledQuestion, costQuestion}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CDefsMessageBoxes boxes(c.answers);
    // Called directly instead of through the menu command, because this is where the test can hand
    // in its own version source. The return value tells whether the update was carried out.
    EXPECT_EQ(frame->UpdateToLatestDefinitions(versions), c.updated);
    EXPECT_EQ(boxes.Texts(), c.asked);
    // After two Yes answers both Order documents are at bound + 1. Invoice keeps its old version
    // because its latest one is disabled, and the bare document is still bare.
    EXPECT_EQ(Versions(), c.updated ? QStringList({after, invoiceBefore, after, "-"})
                                    : QStringList({before, invoiceBefore, before, "-"}));
  }
}

TEST_F(BatchExplorerDefinitions, WithoutAnythingToSayTheUpdateStartsAtOnceAndWithNothingToUpdateItOnlySaysSo) {
  AddDocuments(2);
  Qel::CPtr<IDocumentTemplate> order = workspace->GetDocumentDefinitions()->AddNew("Order");
  Qel::CPtr<IDocumentTemplate> invoice = workspace->GetDocumentDefinitions()->AddNew("Invoice");
  Doc(0)->SetTemplate(order.Get(), 0, 0);
  Doc(1)->SetTemplate(invoice.Get(), 0, 0);
  const int bound = Doc(0)->GetTemplateVersion();
  ChangeFile(
      {QStringLiteral("UPDATE qv_definitions SET version = %1 WHERE id = %2").arg(bound + 1).arg(order->GetId())});
  OpenFrame();
  CDefsVersions versions;
  // These two bits bring no message, as the table test above shows. An outdated document whose
  // change has nothing to warn about must be updated without a question.
  versions.kinds.insert(QStringLiteral("Order#%1").arg(bound), 0x01 | 0x40);
  {
    CDefsMessageBoxes boxes;
    // The selection made here also serves the next block, which calls the update again on the same
    // two documents. By then the first is at the latest version and the second belongs to a
    // disabled definition, so no document is left to update.
    Select({DefsObject(Doc(0)), DefsObject(Doc(1))});
    EXPECT_TRUE(frame->UpdateToLatestDefinitions(versions));
    EXPECT_TRUE(boxes.Texts().isEmpty()) << boxes.Texts().join("|").toStdString();
    EXPECT_EQ(Versions(),
              QStringList({QStringLiteral("Order#%1").arg(bound + 1), QStringLiteral("Invoice#%1").arg(bound)}));
  }
  {
    // Up to date now, and the other one's latest version disabled: one warning that names it, nothing changes.
    versions.disabled = {"Invoice"};
    CDefsMessageBoxes boxes;
    EXPECT_FALSE(frame->UpdateToLatestDefinitions(versions));
    EXPECT_EQ(boxes.Texts(), QStringList({DefsText("MSG_SH_LAST_VERSION_TEMPLATE_DISABLED", "Invoice") + "\n\n" +
                                          DefsText("MSG_SH_NOTHING_TO_UPDATE")}));
  }
  {
    // The menu command itself: the engine cannot say what changed, so the user is warned of every kind.
    ChangeFile(
        {QStringLiteral("UPDATE qv_definitions SET version = %1 WHERE id = %2").arg(bound + 2).arg(order->GetId())});
    // ChangeFile closed the frame, so a new one is opened and the selection is made again before
    // the command is sent.
    OpenFrame();
    Select({DefsObject(Doc(0))});
    CDefsMessageBoxes boxes({true});
    Command(CBatchExplorerFrame::ID_UPDATE_TO_LATEST);
    // Asserted, not merely expected, because the next line takes the first text and would read
    // past the end of an empty list.
    ASSERT_EQ(boxes.Texts().size(), 1);
    EXPECT_TRUE(boxes.Texts()[0].contains(DefsText("MSG_SH_CHANGE_MAY_REQUIRE_RERECOGNITION")));
    EXPECT_EQ(Versions().front(), QStringLiteral("Order#%1").arg(bound + 2));
  }
}

// The preselected id tells the picker what the selection has in common. Documents pass the shared
// definition's id, or -1 when they differ or the first has none. Pages pass the shared id, or 0
// when they differ. A single document without a definition is treated as its page and goes to the
// section picker with -1.
TEST_F(BatchExplorerDefinitions, ThePickersOpenOnTheSharedDefinitionOrNoneAndBarePagesGoToTheSectionPicker) {
  AddDocuments(4);
  Qel::CPtr<IDocumentTemplate> order = workspace->GetDocumentDefinitions()->AddNew("Order");
  Qel::CPtr<IDocumentTemplate> invoice = workspace->GetDocumentDefinitions()->AddNew("Invoice");
  Doc(0)->SetTemplate(order.Get(), 0, 0);
  Doc(1)->SetTemplate(invoice.Get(), 0, 0);
  Doc(2)->SetTemplate(order.Get(), 0, 0);
  OpenFrame();
  const QString o = QString::number(order->GetId());
  const struct {
    const char* what;
    CDefsObjects selection;
    QString asked;
  } cases[] = {
      {"documents of one definition", {DefsObject(Doc(0)), DefsObject(Doc(2))}, "definition " + o},
      {"documents of two definitions", {DefsObject(Doc(0)), DefsObject(Doc(1))}, "definition -1"},
      {"the first without a definition", {DefsObject(Doc(3)), DefsObject(Doc(0))}, "definition -1"},
      {"pages of one document", {DefsObject(PageOf(0))}, "section " + o},
      {"pages of two definitions", {DefsObject(PageOf(0)), DefsObject(PageOf(1))}, "section 0"},
      {"a bare page document", {DefsObject(Doc(3))}, "section -1"},
  };
  // The pickers have no answer set, so every call counts as cancelled and the cases cannot
  // influence one another. The record is cleared each time, and comparing it with a list of one
  // entry also proves that exactly one picker was opened.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Select(c.selection);
    EXPECT_TRUE(Enabled(CBatchExplorerFrame::ID_SET_DEFINITION));
    pickers.asked.clear();
    Command(CBatchExplorerFrame::ID_SET_DEFINITION);  // cancelled: nothing changes
    EXPECT_EQ(pickers.asked, QStringList{c.asked});
  }
  // Checked once after the loop: six cancelled pickers have left every document with the
  // definition, and the version, it had at the start.
  EXPECT_EQ(Versions().join(u','), QStringLiteral("Order#%1,Invoice#%1,Order#%1,-").arg(Doc(0)->GetTemplateVersion()));
}

TEST_F(BatchExplorerDefinitions, ThePickedDefinitionGoesOnTheDocumentsAndAGoneOneIsSaid) {
  AddDocuments(3);
  Qel::CPtr<IDocumentTemplate> order = workspace->GetDocumentDefinitions()->AddNew("Order");
  Qel::CPtr<IDocumentTemplate> invoice = workspace->GetDocumentDefinitions()->AddNew("Invoice");
  Doc(0)->SetTemplate(order.Get(), 0, 0);
  Doc(1)->SetTemplate(invoice.Get(), 0, 0);
  OpenFrame();
  // The three documents start out with Order, Invoice and nothing, so one choice has to replace,
  // keep and newly set a definition.
  Select({DefsObject(Doc(0)), DefsObject(Doc(1)), DefsObject(Doc(2))});
  pickers.definition = invoice;
  Command(CBatchExplorerFrame::ID_SET_DEFINITION);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Doc(i)->GetTemplate().Get(), invoice.Get()) << i;

  // Deleted while the picker was open.
  Qel::CPtr<IDocumentTemplate> gone = workspace->GetDocumentDefinitions()->AddNew("Gone");
  pickers.definition = gone;
  // Runs inside the picker call, before it reports the id. The command thus receives the id of a
  // definition that has left the project in the meantime, and must say so instead of binding the
  // documents to it.
  pickers.beforeAnswer = [&] { workspace->GetDocumentDefinitions()->DeleteTemplates({gone}); };
  CDefsMessageBoxes boxes;
  Command(CBatchExplorerFrame::ID_SET_DEFINITION);
  EXPECT_EQ(boxes.Texts(), QStringList{DefsText("MSG_SH_TREEITEM_DELETED")});
  // The refused choice must not touch the earlier result: all three documents still have Invoice.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Doc(i)->GetTemplate().Get(), invoice.Get()) << i;
}

// The program's own picker, not a stand-in: it is run modally over the frame and what is chosen in it reaches the
// documents.
TEST_F(BatchExplorerDefinitions, TheProgramsDefinitionPickerRunsModallyAndItsChoiceGoesOnTheDocuments) {
  AddDocuments(2);
  Qel::CPtr<IDocumentTemplate> order = workspace->GetDocumentDefinitions()->AddNew("Order");
  Qel::CPtr<IDocumentTemplate> invoice = workspace->GetDocumentDefinitions()->AddNew("Invoice");
  Doc(0)->SetTemplate(order.Get(), 0, 0);
  Doc(1)->SetTemplate(order.Get(), 0, 0);
  OpenFrame();
  // Passing null takes the scripted pickers out, so that the command falls back on the program's
  // own. TearDown sets the previous ones again in any case.
  SetBatchDefinitionDialogs(nullptr);
  Select({DefsObject(Doc(0)), DefsObject(Doc(1))});
  CDefsMessageBoxes boxes;
  QStringList shown;
  bool modal = false;
  // Command blocks for as long as the picker is open, so the test cannot act on it from here. The
  // timer fires inside the picker's own event loop and plays the user from there.
  QTimer answer;
  QObject::connect(&answer, &QTimer::timeout, [&] {
    CSelectDocumentTemplateDlg* picker = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && !picker)
        picker = dynamic_cast<CSelectDocumentTemplateDlg*>(Wex::CWindow::FromHandlePermanent(w));
    // The picker may not be on screen at the first tick. The timer keeps running, and the search
    // is repeated 5 ms later.
    if (!picker) return;
    // Stopped as soon as the picker is found, so that no further tick handles it a second time.
    answer.stop();
    modal = picker->IsModal() && picker->GetSafeHwnd()->isVisible();
    Wex::CListCtrl& list = picker->GetList();
    // Records what the picker offers before anything is changed, with a star on the selected rows.
    // The expected "Invoice", "*Order" shows that the documents' shared definition was preselected
    // and that Invoice is listed first although Order was created first.
    for (int row = 0; row < list.GetItemCount(); ++row)
      shown << (list.GetItemState(row, Wex::LVIS_SELECTED) ? "*" : "") + list.GetItemText(row, 0).Q();
    const int chosen = list.FindItemByData(Wex::LPARAM(invoice->GetId()));
    // Index -1 addresses all rows, as in the Windows list control. The preselection is cleared
    // this way first, so that the chosen row is the only one selected when OK is sent.
    list.SetItemState(-1, 0, Wex::LVIS_SELECTED);
    list.SetItemState(chosen, Wex::LVIS_SELECTED | Wex::LVIS_FOCUSED, Wex::LVIS_SELECTED | Wex::LVIS_FOCUSED);
    picker->SendMessage(Wex::WM_COMMAND, Qel::IDOK, 0);
  });
  answer.start(5);
  Command(CBatchExplorerFrame::ID_SET_DEFINITION);
  // Needed when no picker came up and Command returned by itself. The callback refers to local
  // variables and must not run later on.
  answer.stop();
  EXPECT_TRUE(boxes.Texts().isEmpty()) << boxes.Texts().join(u'\n').toStdString();
  EXPECT_TRUE(modal);
  EXPECT_EQ(shown, (QStringList{"Invoice", "*Order"}));
  for (int i = 0; i < 2; ++i) EXPECT_EQ(Doc(i)->GetTemplate().Get(), invoice.Get()) << i;
}

TEST_F(BatchExplorerDefinitions, AttachmentMarksGoOnSelectedPagesOrTheOneBarePageAndNotOnWholeDocuments) {
  AddDocuments(3);
  Qel::CPtr<IDocumentTemplate> order = workspace->GetDocumentDefinitions()->AddNew("Order");
  Doc(0)->SetTemplate(order.Get(), 0, 0);
  Doc(2)->SetTemplate(order.Get(), 0, 0);
  OpenFrame();
  // Lists the page type of the first page of each document, so that every check also covers the
  // pages that should have stayed as they were.
  auto types = [&] {
    QStringList list;
    for (int i = 0; i < 3; ++i) list << QString::number(PageOf(i)->GetPageType());
    return list.join(u',');
  };
  Select({DefsObject(Doc(0)), DefsObject(Doc(1))});
  Command(CBatchExplorerFrame::ID_MARK_ATTACHMENTS);
  EXPECT_EQ(types(), "0,0,0") << "several documents and no page: nothing";
  Select({DefsObject(Doc(2))});
  Command(CBatchExplorerFrame::ID_MARK_ATTACHMENTS);
  EXPECT_EQ(types(), "0,0,0") << "a document with a definition is no bare page";
  // The only document without a definition, selected alone: the command takes it as its page and
  // gives that page type 3.
  Select({DefsObject(Doc(1))});
  Command(CBatchExplorerFrame::ID_MARK_ATTACHMENTS);
  EXPECT_EQ(types(), "0,3,0");
  // Pages selected as such are marked although their documents have a definition. The middle page
  // keeps its mark from the step before, hence three equal values.
  Select({DefsObject(PageOf(0)), DefsObject(PageOf(2))});
  Command(CBatchExplorerFrame::ID_MARK_ATTACHMENTS);
  EXPECT_EQ(types(), "3,3,3");
}

// ---- the command table

namespace {
// Stands for a station of the given type and a user of the given role. The tests hand it to
// nothing: declaring one in a scope is what applies it, so its lifetime bounds the checks made
// under it.
struct CDefsStation : CStationState {
  CDefsStation(int station, int role) {
    m_stationType = station;
    m_userRole = role;
  }
};
}  // namespace

TEST_F(BatchExplorerDefinitions, EveryCommandsEnableRuleByStationRoleAndSelection) {
  AddDocuments(2);
  Qel::CPtr<IDocumentTemplate> order = workspace->GetDocumentDefinitions()->AddNew("Order");
  Doc(0)->SetTemplate(order.Get(), 0, 0);
  // Gives the batch a priority other than the lowest, for the choice mark checked below: the
  // commands start at 41124 for priority 0, so 3 belongs to 41127.
  batch->SetPriority(3);
  OpenFrame();
  // The values double as indexes into the selections array and as the loop counter, so both must
  // keep this order.
  enum TSel { Nothing, Documents, Pages };
  // Per command: enabled with nothing, documents, pages selected, on an administrator station; and whether the
  // station and role decide it (hidden commands on a verification station, the batch's own on an operator one).
  enum TBy { Selection, HiddenOnVerifier, BatchRights };
  const struct {
    Wex::UINT id;
    bool nothing, documents, pages;
    TBy by;
  } table[] = {
      {40034, false, true, false, Selection},  // check rules: a selected document with a definition
      {40035, true, true, true, Selection},    // next rule error: the batch has documents
      {40036, true, true, true, Selection},          {40078, true, true, true, Selection},
      {40079, true, true, true, Selection},          {40134, true, true, true, Selection},
      {40135, true, true, true, Selection},          {57636, true, true, true, Selection},
      {40039, false, true, true, Selection},         {40159, false, true, true, Selection},
      {40080, false, true, true, Selection},         {40158, false, true, true, Selection},
      {40484, false, true, true, Selection},         {40058, false, true, true, Selection},
      {40911, false, true, true, Selection},         {57634, false, true, true, Selection},
      {57635, false, true, true, Selection},         {40125, false, true, false, Selection},
      {40762, false, true, false, Selection},        {40146, false, true, false, Selection},
      {41005, false, true, false, Selection},        {41123, false, false, false, Selection},  // no server
      {40057, false, true, false, HiddenOnVerifier}, {40105, false, true, false, HiddenOnVerifier},
      {41114, false, true, false, HiddenOnVerifier}, {40240, false, true, true, HiddenOnVerifier},
      {40246, false, true, true, HiddenOnVerifier},  {40868, false, true, true, HiddenOnVerifier},
      {40926, false, true, true, HiddenOnVerifier},  {40296, true, true, true, Selection},
      {40298, true, true, true, Selection},          {40962, true, true, true, BatchRights},
      {41124, true, true, true, BatchRights},        {41128, true, true, true, BatchRights},
      {40967, true, true, true, Selection},          {40482, true, true, true, Selection},
      {40103, true, true, true, Selection},          {40212, true, true, true, Selection},
      {40106, true, true, true, Selection},          {41152, true, true, true, Selection},
      {40848, true, true, true, Selection},  // the document pane is there
  };
  const struct {
    const char* what;
    int station, role;
    bool batchRights, hidesExport;
  } stations[] = {
      {"administrator", ST_Admin, UR_Setup, true, false},
      {"set-up", ST_Setup, UR_Setup, true, false},
      {"operator", ST_Operator, UR_Corrector, false, false},
      {"operator as senior corrector", ST_Operator, UR_SeniorCorrector, true, false},
      {"verification", ST_Verificator, UR_Verifier, false, true},
  };
  // A page row is shown for documents with a definition; a bare page's document stands for its page.
  const CDefsObjects selections[] = {{}, {DefsObject(Doc(0)), DefsObject(Doc(1))}, {DefsObject(PageOf(0))}};
  for (const auto& s : stations) {
    CDefsStation station(s.station, s.role);
    for (int sel = Nothing; sel <= Pages; ++sel) {
      // Selected again for each station, since the same frame serves them all and still holds the
      // last selection of the station before.
      Select(selections[sel]);
      for (const auto& c : table) {
        SCOPED_TRACE(testing::Message() << s.what << ", selection " << sel << ", command " << c.id);
        // The table states the rule by selection alone; the two lines below can only take a
        // permission away. Command 40962 on a plain operator station, for instance, is true in the
        // table with documents selected, but becomes false because that station has no batch
        // rights.
        bool expected = sel == Nothing ? c.nothing : sel == Documents ? c.documents : c.pages;
        if (c.by == BatchRights) expected = expected && s.batchRights;
        // Whether a command is hidden is asked of the program under the current station, not
        // written down per station. The check is that a hidden command is also disabled.
        if (c.by == HiddenOnVerifier && IsShellCommandHidden(c.id)) expected = false;
        EXPECT_EQ(Enabled(c.id), expected);
      }
      // The batch's priority shows one choice mark, on the batch's own.
      for (Wex::UINT id = 41124; id <= 41128; ++id) {
        bool radio = false;
        // The enabled state was covered by the table, so the result is dropped here. The mark must
        // be right on stations that may not change the priority too.
        Enabled(id, &radio);
        EXPECT_EQ(radio, id == 41127) << id;
      }
    }
  }
  // Sending to a stage words itself for a menu; a tool-bar button keeps its text.
  const struct {
    int kind;
    QString text;
  } elements[] = {{Wex::CMDUI_Menu, DefsText("MSG_SH_SEND_DOCS_TO_STAGE_PROMPT")},
                  {Wex::CMDUI_ToolBar, QString()},
                  {Wex::CMDUI_Other, QString()}};
  for (const auto& e : elements) {
    Wex::CCmdUI ui(CBatchExplorerFrame::ID_SEND_TO_STAGE, e.kind);
    ui.DoUpdate(frame);
    EXPECT_EQ(ui.GetText().Q(), e.text) << e.kind;
  }
}

TEST_F(BatchExplorerDefinitions, TheBatchPriorityIsSetOnlyWhereTheStationMayAndNoErrorsAreSaidSo) {
  AddDocuments(1);
  OpenFrame();
  const int before = batch->GetPriority();
  {
    CDefsStation station(ST_Operator, UR_Corrector);
    // Picks a priority that differs from the current one: 41125 when it is 0, otherwise 41124.
    // Choosing the current value would pass even if the operator's command had worked.
    Command(before == 0 ? 41125 : 41124);
    EXPECT_EQ(batch->GetPriority(), before) << "an operator leaves the priority as it is";
  }
  {
    CDefsStation station(ST_Operator, UR_SeniorCorrector);
    // The last of the five priority commands, 41128 - 41124 = 4. The same station type with the
    // senior role may set it, so it is the role that decides here.
    Command(41128);
    EXPECT_EQ(batch->GetPriority(), 4);
  }
  CDefsMessageBoxes boxes;
  Command(CBatchExplorerFrame::ID_SHOW_BATCH_ERRORS);
  EXPECT_EQ(boxes.Texts(), QStringList{DefsText("MSG_SH_NO_ERRORS_IN_BATCH")});
}

// ---- definitions, the batch's sheet, the tree pane, the black-and-white image and the indicators

namespace {
// The project explorer's questions, answered as the test says: a definition's name, a definition file.
class CDefsProjectDialogs : public IProjectExplorerDialogs {
public:
  // The methods for images, scanners and batch types answer as if cancelled. The interface
  // requires them, but the tests below do not depend on their results.
  QStringList ChooseImageFiles(Wex::HWND, Qel::CPtr<IImageGroupingOptions>&,
                               Qel::CPtr<IImageLoadingOptions>&) override {
    return {};
  }
  int ChooseScanner(Wex::HWND, const QStringList&) override { return -1; }
  bool ChooseBatchType(Wex::HWND, IBatchTypes*, int64_t&) override { return false; }
  // The wizard's answer: a definition of the name given (none: cancelled).
  Qel::CPtr<IDocumentTemplate> CreateDefinition(Wex::HWND, IProject* project) override {
    if (name.isEmpty()) return nullptr;
    return project->GetDocumentDefinitions()->AddNew(Qel::CUnicodeString(name));
  }
  // An empty path stands for a cancelled dialog and leaves both output values alone. Otherwise the
  // kind is reported together with the path, so that the caller knows what to read.
  bool ChooseDefinitionFile(Wex::HWND, int& kind, QString& path) override {
    if (file.isEmpty()) return false;
    kind = DFK_DefinitionFile;
    path = file;
    return true;
  }
  QString name, file;
};

// Takes the editor's place and returns at once, so a command that opens it does not block the
// test. Only the names of the opened definitions are kept.
class CDefsEditor : public IDocumentTemplateEditor {
public:
  void RunModal(IDocumentTemplate* definition, QWidget*) override { opened << definition->GetName().Q(); }
  QStringList opened;
};

// Returns the definition names in the order the project lists them, so a comparison also notices
// an additional or a missing definition.
QStringList DefsNames(IProject& project) {
  QStringList names;
  const Qel::CPtr<IDocumentTemplatesDB> definitions = project.GetDocumentDefinitions();
  for (int i = 0; i < definitions->GetCount(); ++i) names << definitions->GetAt(i)->GetName().Q();
  return names;
}

// The status bar of the main window as far as the batch explorer fills it: the texts of both indicators and
// how many of them show an icon.
struct CDefsPanes {
  QString batch, contents;
  int icons = 0;
};
// Builds a status bar just for the reading, lets the frame fill it once and removes it again. The
// panes start with the text "old", so an empty result proves that the frame cleared them and did
// not simply leave them alone. The icon count comes from the bar's labels that carry a picture.
CDefsPanes DefsReadPanes(Wex::CWindow& host, Wex::CCmdTarget& frame) {
  Wex::CStatusBar bar;
  bar.Create(host.GetSafeHwnd());
  bar.AddTextPane(CBatchExplorerFrame::ID_PANE_BATCH, "old");
  bar.AddTextPane(CBatchExplorerFrame::ID_PANE_CONTENTS, "old");
  // The target has to be set before UpdatePanes, because the update requests for the panes go to
  // it.
  bar.SetNotifyTarget(&frame);
  bar.UpdatePanes();
  CDefsPanes panes{bar.GetPaneText(0).Q(), bar.GetPaneText(1).Q()};
  for (QLabel* label : bar.GetSafeHwnd()->findChildren<QLabel*>())
    if (!label->pixmap().isNull()) ++panes.icons;
  bar.DestroyWindow();
  return panes;
}
}  // namespace

TEST_F(BatchExplorerDefinitions, NewAndImportedDefinitionsGoIntoTheBatchsProject) {
  // A definition file written by another project.
  const QString otherFolder = QvTest::NewTempDir();
  const Qel::CPtr<IProject> other = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  other->CreateProject(otherFolder, "Other", 0);
  const QString file = otherFolder + "/receipt.qvdot";
  ExportDefinitionToFile(*other->GetDocumentDefinitions(), other->GetDocumentDefinitions()->AddNew("Receipt").Get(),
                         file);
  // The other project is closed before the import, so the definition can reach this one only by
  // way of the file.
  other->CloseProject();
  const QString junk = folder + "/junk.qvdot";
  {
    // The block ends before the command runs, which closes the file and writes out its contents;
    // the import then finds the whole text.
    QFile out(junk);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("not a definition file");
  }

  CDefsProjectDialogs dialogs;
  IProjectExplorerDialogs* previousDialogs = SetProjectExplorerDialogs(&dialogs);
  CDefsEditor editor;
  SetDocumentTemplateEditor(&editor);
  OpenFrame();
  CDefsMessageBoxes boxes;

  Command(CBatchExplorerFrame::ID_NEW_DEFINITION);
  EXPECT_EQ(DefsNames(*workspace), QStringList()) << "a cancelled name makes nothing";
  dialogs.name = "Invoice";
  Command(CBatchExplorerFrame::ID_NEW_DEFINITION);
  EXPECT_EQ(DefsNames(*workspace), QStringList{"Invoice"});
  EXPECT_EQ(editor.opened, QStringList{"Invoice"}) << "the new definition opens in the editor";

  // The file path has not been set yet, so this is the cancelled file dialog.
  Command(CBatchExplorerFrame::ID_IMPORT_DEFINITION);
  EXPECT_EQ(DefsNames(*workspace), QStringList{"Invoice"}) << "a cancelled file dialog imports nothing";
  dialogs.file = file;
  Command(CBatchExplorerFrame::ID_IMPORT_DEFINITION);
  EXPECT_EQ(DefsNames(*workspace), (QStringList{"Invoice", "Receipt"}));
  EXPECT_TRUE(boxes.Texts().isEmpty()) << "the command adds no message of its own";
  dialogs.file = junk;
  Command(CBatchExplorerFrame::ID_IMPORT_DEFINITION);
  EXPECT_EQ(DefsNames(*workspace), (QStringList{"Invoice", "Receipt"}));
  // The boxes have been recorded since before the first command, so this count covers the whole
  // test: the successful steps added no message and the junk file exactly one.
  EXPECT_EQ(boxes.Texts().size(), 1) << "the engine's refusal is shown once";

  SetDocumentTemplateEditor(nullptr);
  SetProjectExplorerDialogs(previousDialogs);
}

TEST_F(BatchExplorerDefinitions, TheBatchPropertiesShowTheBatchsOwnSheet) {
  // The pages must be registered before the sheet is opened, since the test expects the sheet to
  // have tabs.
  RegisterSettingsPages();
  OpenFrame();
  QString title;
  // Starts at -1 so that a sheet that never appeared differs from one without a tab control, which
  // gives 0.
  int tabs = -1;
  QTimer answer;
  answer.setInterval(5);
  QObject::connect(&answer, &QTimer::timeout, [&] {
    // Uses the test support's own way of finding the modal window where one is installed, and
    // otherwise asks Qt. As long as neither yields a visible window, the timer tries again.
    QWidget* sheet = QvTest::ModalWindowProvider() ? QvTest::ModalWindowProvider()() : nullptr;
    if (!sheet) sheet = QApplication::activeModalWidget();
    if (!sheet || !sheet->isVisible()) return;
    answer.stop();
    title = sheet->windowTitle();
    auto* pages = sheet->findChild<QTabWidget*>();
    tabs = pages ? pages->count() : 0;
    // Closing the sheet ends its modal loop and lets the blocked Command below return. The title
    // and tab count have to be read before this.
    sheet->close();
  });
  answer.start();
  Command(CBatchExplorerFrame::ID_BATCH_PROPERTIES);
  answer.stop();
  EXPECT_TRUE(title.startsWith("Monday")) << title.toStdString();
  EXPECT_GT(tabs, 0);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_EQ(batch->GetName().Q(), "Monday") << "a closed sheet changes nothing";
}

TEST_F(BatchExplorerDefinitions, TheTreePaneToggleFlipsTheSharedSettingAndIsOffInATestBatchFrame) {
  // Both settings start as true, so the first toggle has something to change in each. Showing or
  // hiding the tree also ends the maximized state, which the check further down relies on.
  settings->m_projectExplorerFrame.ShowTreeView = true;
  settings->m_documentEditorSettings->IsMaximized = true;
  OpenFrame();
  int check = -1;
  EXPECT_TRUE(Enabled(CBatchExplorerFrame::ID_TREE_PANE, nullptr, &check));
  EXPECT_EQ(check, 1);
  Command(CBatchExplorerFrame::ID_TREE_PANE);
  EXPECT_FALSE(settings->m_projectExplorerFrame.ShowTreeView);
  EXPECT_FALSE(settings->m_documentEditorSettings->IsMaximized);
  Enabled(CBatchExplorerFrame::ID_TREE_PANE, nullptr, &check);
  EXPECT_EQ(check, 0);
  Command(CBatchExplorerFrame::ID_TREE_PANE);
  EXPECT_TRUE(settings->m_projectExplorerFrame.ShowTreeView) << "twice restores it";

  CloseFrame();
  const Qel::CPtr<IBatch> test = workspace->GetTestBatches()->AddNew("Trial");
  OpenFrame(test.Get(), true);
  EXPECT_FALSE(Enabled(CBatchExplorerFrame::ID_TREE_PANE, nullptr, &check));
  // `check` was 0 after the last time it was read, so the 1 is really written by this frame and
  // reflects the shared setting, even though the command is disabled.
  EXPECT_EQ(check, 1);
  // Sent although it is disabled, to show that the handler itself refuses. The shared setting
  // keeps its value, so trying this in a test batch does not alter the ordinary explorer.
  Command(CBatchExplorerFrame::ID_TREE_PANE);
  EXPECT_TRUE(settings->m_projectExplorerFrame.ShowTreeView);
}

TEST_F(BatchExplorerDefinitions, TheBlackAndWhiteImageFollowsThePageViewSettingAndReachesThePageView) {
  AddDocuments(1);
  OpenFrame();
  ASSERT_TRUE(frame->GetDocumentFrame());
  CDocumentBoxViewSettings& view = *settings->m_documentScaleSettings;
  // The order false, true leaves the mode on when the loop ends. The command sent below therefore
  // has to switch it off, which is the change tested for.
  for (const bool on : {false, true}) {
    view.SetBWImageMode(on);
    int check = -1;
    EXPECT_TRUE(Enabled(CBatchExplorerFrame::ID_BW_IMAGE, nullptr, &check));
    EXPECT_EQ(check, on ? 1 : 0);
  }
  // The document is opened first because its page view is what carries out the command.
  frame->OpenDocument(Doc(0).Get(), nullptr);
  ASSERT_EQ(frame->GetOpenDocument(), Doc(0).Get());
  Command(CBatchExplorerFrame::ID_BW_IMAGE);
  EXPECT_FALSE(view.GetBWImageMode()) << "the open document's page view took the command";
}

TEST_F(BatchExplorerDefinitions, TheIndicatorsShowTheBatchOrWhatTheOpenDocumentSays) {
  AddDocuments(3);
  // Joins two of the three one-page documents, so that the numbers of pages and documents differ:
  // 3 pages in 2 documents. Equal counts would not reveal a mix-up of the two.
  batch->GetDocuments()->MergeDocuments({Doc(0), Doc(1)}, nullptr);
  ASSERT_EQ(batch->GetDocumentCount(), 2);
  OpenFrame();
  CDefsPanes panes = DefsReadPanes(*explorer.window, *frame);
  EXPECT_EQ(panes.batch, "Monday");
  EXPECT_EQ(panes.contents, "3 pages in 2 documents");
  EXPECT_EQ(panes.icons, 1) << "the batch's icon, none for its contents";

  frame->OpenDocument(Doc(0).Get(), nullptr);
  ASSERT_EQ(frame->GetOpenDocument(), Doc(0).Get());
  panes = DefsReadPanes(*explorer.window, *frame);
  // With a document open, the frame leaves the indicators to it. The texts are empty and no longer
  // "old", so the panes were updated, and the batch's icon is gone as well.
  EXPECT_EQ(panes.batch, QString());
  EXPECT_EQ(panes.contents, QString()) << "no field selected in the document's page view";
  EXPECT_EQ(panes.icons, 0);

  CloseFrame();
  const Qel::CPtr<IBatch> test = workspace->GetTestBatches()->AddNew("Trial");
  // An empty test batch checks the other end: the counts are written out as zeros instead of being
  // left blank, and the batch's name and icon appear as for an ordinary batch.
  OpenFrame(test.Get(), true);
  panes = DefsReadPanes(*explorer.window, *frame);
  EXPECT_EQ(panes.batch, "Trial");
  EXPECT_EQ(panes.contents, "0 pages in 0 documents");
  EXPECT_EQ(panes.icons, 1);
}

}  // namespace QV_FILE_NS
