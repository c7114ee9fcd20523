// A definition's own test document in a real project file: made of the page template images, matched and read with
// the definition, kept in a batch that no list shows, and let go (also what an ended program left) so that nothing
// stays in the project.

#include "BatchProcessing.h"
#include "EngineDefinitions.h"
#include "EngineObjects.h"
#include "EngineResults.h"
#include "QelMessage.h"
#include "RecognitionTestForms.h"
#include "RecognitionTestProject.h"
#include "TestSupport.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUuid>
#include <gtest/gtest.h>
#include <functional>

namespace QV_FILE_NS {

using namespace FormsController;

namespace {

// Rows of qv_batches with the given is_test value, read straight from the closed project file.
int DefTestDocBatchRows(const QString& path, int kind) {
  // Connection names are shared by the whole process, so a new one per call cannot clash with the
  // project's own connection or an earlier call's.
  const QString name = QUuid::createUuid().toString();
  // Stays -1 if the file cannot be opened or queried, so a check for 0 rows cannot pass on a file
  // that was never read.
  int count = -1;
  {
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", name);
    db.setDatabaseName(path);
    if (db.open()) {
      QSqlQuery q(db);
      if (q.exec(QStringLiteral("SELECT COUNT(*) FROM qv_batches WHERE is_test = %1").arg(kind)) && q.next())
        count = q.value(0).toInt();
    }
  }
  // Comes after the inner block, when the handle and the query are gone. Qt warns if a connection
  // is removed while still in use.
  QSqlDatabase::removeDatabase(name);
  return count;
}

// Adds a row with is_test 2, the value the tests count after closing, as if a program had ended
// without cleaning up. It returns void because the ASSERT macros require that.
void DefTestDocInsertJunk(const QString& path) {
  const QString name = QUuid::createUuid().toString();
  {
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", name);
    db.setDatabaseName(path);
    ASSERT_TRUE(db.open());
    QSqlQuery q(db);
    ASSERT_TRUE(q.exec("INSERT INTO qv_batches (name, is_test, position) VALUES ('left behind', 2, 99)"));
  }
  QSqlDatabase::removeDatabase(name);
}

// The definition has two sections with one page template each, and no batch is ever imported. Any
// row found in qv_batches therefore comes from the test document or from DefTestDocInsertJunk.
class DefinitionTestDocument : public testing::Test {
protected:
  void SetUp() override {
    RegisterEngineClasses();
    Recognition::InstallBatchProcessor();
    workspace = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    workspace->CreateProject(folder, "Trials", 0);
    definition = workspace->GetDocumentDefinitions()->AddNew("Two forms");
    first =
        QvTest::AddFormPage(QvTest::FirstSection(definition.Get()), folder, "Note", QvTest::DeliveryNote(), nullptr);
    Qel::CPtr<ITemplateNode> node = definition->GetTemplateNodes()->CreateNode(TNT_Section, "Claim");
    auto* claim = dynamic_cast<ISectionTemplate*>(node.Get());
    ASSERT_NE(claim, nullptr);
    second = QvTest::AddFormPage(claim, folder, "Claim", QvTest::ExpenseClaim(), nullptr);
  }
  void TearDown() override {
    definition = nullptr;
    if (workspace->IsOpen()) workspace->CloseProject();
    SetBatchProcessor(nullptr);
  }
  // Passes on the errors only. Warnings are dropped, so an empty result does not mean that there
  // were none.
  Qel::CArray<Qel::CUnicodeString> Prepare() {
    Qel::CArray<Qel::CUnicodeString> errors, warnings;
    definition->PrepareTestDocument(errors, warnings);
    return errors;
  }

  QString folder = QvTest::NewTempDir();
  Qel::CPtr<IProject> workspace;
  Qel::CPtr<IDocumentTemplate> definition;
  Qel::CPtr<IPageTemplate> first, second;
};

TEST_F(DefinitionTestDocument, IsMadeOfThePageTemplatesReadWithTheDefinitionAndListedNowhere) {
  // The document can be asked for before any preparation. It then exists but is unprocessed.
  EXPECT_FALSE(definition->GetTestDocument()->IsProcessed());
  const Qel::CArray<Qel::CUnicodeString> errors = Prepare();
  ASSERT_TRUE(errors.empty()) << errors[0].Q().toStdString();
  const Qel::CPtr<IDocument> document = definition->GetTestDocument();
  ASSERT_TRUE(document->IsProcessed());
  EXPECT_TRUE(document->IsRecognized());
  ASSERT_NE(document->GetTemplate(), nullptr);
  EXPECT_EQ(document->GetTemplate()->GetId(), definition->GetId());
  // One page for each page template, in the order of the sections: the note, then the claim.
  ASSERT_EQ(document->GetPages()->GetCount(), 2);
  EXPECT_EQ(document->GetPages()->GetAt(0)->GetPageTemplate(), first->GetId());
  EXPECT_EQ(document->GetPages()->GetAt(1)->GetPageTemplate(), second->GetId());
  EXPECT_TRUE(document->GetBatch()->IsProcessed());
  EXPECT_TRUE(document->GetPages()->GetAt(1)->IsProcessed());
  // Asked again while nothing changed: the same document, not prepared again.
  EXPECT_EQ(definition->GetTestDocument().Get(), document.Get());
  // No list of the project shows its batch.
  EXPECT_EQ(workspace->GetBatches()->GetCount(), 0);
  EXPECT_EQ(workspace->GetTestBatches()->GetCount(), 0);
  EXPECT_FALSE(workspace->GetUndoStack()->CanUndo()) << "nothing of it for the user to undo";
  // If the owner is of another type, the casts below give null, which also differs from both
  // lists.
  const Qel::CPtr<Qel::IObject> owner = document->GetBatch()->GetOwner();
  EXPECT_NE(dynamic_cast<IProjectBatches*>(owner.Get()), workspace->GetBatches().Get());
  EXPECT_NE(dynamic_cast<IProjectBatches*>(owner.Get()), workspace->GetTestBatches().Get());
  // A deleted definition takes its test document along.
  workspace->GetDocumentDefinitions()->DeleteTemplates({definition});
  // The local pointer keeps the object alive, so it can still be asked after its definition was
  // deleted.
  EXPECT_TRUE(document->IsDeleted());
  const QString path = workspace->GetPath();
  workspace->CloseProject();
  EXPECT_EQ(DefTestDocBatchRows(path, 2), 0);
}

TEST_F(DefinitionTestDocument, AChangedDefinitionGetsAFreshDocumentAndTheOldOneGoes) {
  ASSERT_TRUE(Prepare().empty());
  const Qel::CPtr<IDocument> before = definition->GetTestDocument();
  ASSERT_TRUE(before->IsProcessed());
  // Renaming a section is enough to make the prepared document out of date. The next call then
  // does the replacing: it deletes the old document and returns a new one, without pages until
  // Prepare runs again.
  QvTest::FirstSection(definition.Get())->SetName("Delivery");
  const Qel::CPtr<IDocument> after = definition->GetTestDocument();
  EXPECT_NE(after->GetId(), before->GetId());
  EXPECT_TRUE(before->IsDeleted());
  EXPECT_FALSE(after->IsProcessed());
  EXPECT_EQ(after->GetPageCount(), 0);
  ASSERT_TRUE(Prepare().empty());
  EXPECT_TRUE(definition->GetTestDocument()->IsProcessed());
  const QString path = workspace->GetPath();
  definition = nullptr;
  workspace->CloseProject();
  EXPECT_EQ(DefTestDocBatchRows(path, 2), 0);
}

TEST_F(DefinitionTestDocument, WhatAnEndedProgramLeftIsRemovedByTheNextPreparationAndNeverListed) {
  const QString path = workspace->GetPath();
  definition = nullptr;
  workspace->CloseProject();
  // The row is written while the project is closed, so opening it meets the row as a restarted
  // program would.
  DefTestDocInsertJunk(path);
  workspace->OpenProject(path);
  EXPECT_EQ(workspace->GetBatches()->GetCount(), 0);
  EXPECT_EQ(workspace->GetTestBatches()->GetCount(), 0);
  definition = workspace->GetDocumentDefinitions()->GetAt(0);
  ASSERT_TRUE(Prepare().empty());
  definition = nullptr;
  workspace->CloseProject();
  // Two rows could be left here, the inserted one and that of the document just prepared, so 0
  // shows that both are gone. The check after it makes sure that none was kept under the value 1
  // instead.
  EXPECT_EQ(DefTestDocBatchRows(path, 2), 0);
  EXPECT_EQ(DefTestDocBatchRows(path, 1), 0);
}

TEST_F(DefinitionTestDocument, WhatKeepsItFromBeingMadeIsReportedAndItStaysUnprocessed) {
  struct CCase {
    const char* what;
    std::function<void(IDocumentTemplate*)> spoil;
    // Null where some error is required but the test does not fix which one.
    const char* key;
  };
  const CCase cases[] = {
      {"no sections",
       [](IDocumentTemplate* d) {
         // The list shrinks with each deletion, so the loop takes the first section until the
         // count reaches 0.
         const Qel::CPtr<ITemplateNodes> sections = d->GetTemplateNodes();
         while (sections->GetCount() > 0) sections->DeleteNodes({sections->GetAt(0)});
       },
       "ERR_EN_DEFINITION_WITHOUT_SECTIONS"},
      {"a section without page template",
       [](IDocumentTemplate* d) { d->GetTemplateNodes()->CreateNode(TNT_Section, "Empty"); }, nullptr},
      {"no recognition", [](IDocumentTemplate*) { SetBatchProcessor(nullptr); }, "ERR_EN_TEST_DOCUMENT_NO_RECOGNITION"},
  };
  for (const CCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case spoils the definition or removes the processor, so the fixture is rebuilt by hand:
    // close the old project, take a new folder, set up again. The folder must be replaced here
    // because its initialiser runs once per test object, and SetUp creates a project with the same
    // name each time. The framework's own SetUp before the loop and TearDown after it complete the
    // pairs.
    TearDown();
    folder = QvTest::NewTempDir();
    SetUp();
    c.spoil(definition.Get());
    const Qel::CArray<Qel::CUnicodeString> errors = Prepare();
    ASSERT_FALSE(errors.empty());
    if (c.key) {
      // The errors are message texts, so the key is turned into its text first. Other errors may
      // stand beside the expected one.
      EXPECT_NE(errors.Find(Qel::GetMessageText(c.key)), -1);
    }
    // Asking for the document must still work in each spoiled state, even without sections or a
    // processor.
    EXPECT_FALSE(definition->GetTestDocument()->IsProcessed());
  }
}

}  // namespace

}  // namespace QV_FILE_NS
