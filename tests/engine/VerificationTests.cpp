// Verification sessions over documents of a project file: what is handed out, what is told, and what saving keeps.

#include "EngineResults.h"
#include "EngineTestSupport.h"
#include "EngineVerification.h"
#include "QelMessage.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace FormsController;
using EngineTest::CProjectFixture;

namespace {

struct CVerificationFixture : CProjectFixture {
  CVerificationFixture() {
    definition = workspace->GetDocumentDefinitions()->AddNew("Claim");
    Qel::CPtr<ITemplateNodes> nodes = definition->GetTemplateNodes();
    auto* section =
        dynamic_cast<ISectionTemplate*>((nodes->GetCount() ? nodes->GetAt(0) : nodes->CreateNode(TNT_Section)).Get());
    amount = section->GetFields()->CreateNode(TNT_Text, "Amount")->GetId();
    name = section->GetFields()->CreateNode(TNT_Text, "Name")->GetId();
    date = section->GetFields()->CreateNode(TNT_Text, "Date")->GetId();
  }
  // A recognised document with the readings given (confidence per character).
  Qel::CPtr<IDocument> Claim(IBatch* batch, const QString& documentName,
                             const std::vector<std::tuple<int64_t, QString, std::vector<int>>>& readings,
                             bool recognized = true, bool defined = true) {
    Qel::CPtr<IDocument> document = batch->GetDocuments()->AddNew(documentName);
    if (defined) document->SetTemplate(definition.Get(), 0, 0);
    for (const auto& [field, text, confidence] : readings) {
      Qel::CArray<int> values;
      for (int c : confidence) values.Add(c);
      document->SetFieldValue(field, text, FVT_Text, true, values);
    }
    if (recognized) MarkDocumentsRecognized({document});
    return document;
  }
  static QStringList Groups(IEngineVerificationSession* session) {
    QStringList groups;
    while (Qel::CPtr<IVerificationPackage> package = session->GetNextPackage()) {
      QStringList names;
      while (Qel::CPtr<IVerificationGroupSet> set = package->GetNextGroupSet())
        while (Qel::CPtr<IVerificationGroup> group = set->GetNextGroup()) {
          QStringList fields;
          for (int i = 0; i < group->GetObjectCount(); ++i) fields << group->GetObject(i)->GetFieldName().Q();
          names << group->GetName().Q() + ": " + fields.join(", ");
        }
      groups << names.join(" | ");
    }
    return groups;
  }
  Qel::CPtr<IDocumentTemplate> definition;
  int64_t amount = 0, name = 0, date = 0;
};

TEST(EngineVerification, TheSessionHandsOutUncertainReadingsPerBatchAndTellsWhatCannotBeVerified) {
  CVerificationFixture f;
  Qel::CPtr<IBatch> monday = f.workspace->GetBatches()->AddNew("Monday");
  Qel::CPtr<IBatch> tuesday = f.workspace->GetBatches()->AddNew("Tuesday");
  f.Claim(monday.Get(), "Uncertain", {{f.amount, "12O", {95, 90, 20}}, {f.name, "Anna", {}}, {f.date, "1 May", {}}});
  f.Claim(monday.Get(), "Certain", {{f.amount, "120", {99, 99, 99}}});
  // The threshold is the project's; a space is never uncertain.
  f.Claim(monday.Get(), "Spaces", {{f.name, "A  B", {99, 0, 0, 99}}, {f.date, "3 June", {99, 0, 99, 99, 99, 59}}});
  f.Claim(monday.Get(), "Not read", {}, false);
  f.Claim(monday.Get(), "No definition", {}, true, false);
  Qel::CPtr<IDocument> other = f.Claim(tuesday.Get(), "Other", {{f.name, "Ben", {50, 99, 99}}});
  Qel::CPtr<IBatch> gone = f.workspace->GetBatches()->AddNew("Gone");
  f.workspace->GetBatches()->DeleteBatch(gone.Get());

  // The whole first batch, and a document of the second one named twice (once through itself, once as a batch
  // item of the same batch).
  Qel::CPtr<IEngineVerificationSession> session =
      monday->CreateVerificationSession({Qel::CPtr<IBatchItem>(monday.Get()), Qel::CPtr<IBatchItem>(other.Get()),
                                         Qel::CPtr<IBatchItem>(other.Get()), Qel::CPtr<IBatchItem>(gone.Get())});
  std::vector<Qel::CUnicodeString> problems, notes;
  session->GetMessages(problems, notes);
  EXPECT_EQ(problems,
            (std::vector<Qel::CUnicodeString>{Qel::CMessage("MSG_EN_VERIFY_NOT_RECOGNIZED", "Monday\\Not read"),
                                              Qel::CMessage("MSG_EN_VERIFY_NO_DEFINITION", "Monday\\No definition")}));
  EXPECT_EQ(notes, (std::vector<Qel::CUnicodeString>{Qel::CMessage("MSG_EN_VERIFY_ITEM_GONE", "Gone")}));
  EXPECT_EQ(CVerificationFixture::Groups(session.Get()),
            (QStringList{"Monday\\Uncertain: Amount | Monday\\Spaces: Date", "Tuesday\\Other: Name"}));
  EXPECT_FALSE(session->GetNextPackage());
}

TEST(EngineVerification, SavingKeepsWhatWasDecidedAndVerifiesDocumentsDecidedWhole) {
  CVerificationFixture f;
  Qel::CPtr<IBatch> batch = f.workspace->GetBatches()->AddNew("Monday");
  Qel::CPtr<IDocument> whole = f.Claim(
      batch.Get(), "Whole", {{f.amount, "12O", {95, 90, 20}}, {f.name, "Ann", {10, 99, 99}}, {f.date, "x", {5}}});
  Qel::CPtr<IDocument> half = f.Claim(batch.Get(), "Half", {{f.amount, "5", {5}}, {f.name, "Bo", {5, 5}}});
  Qel::CPtr<IEngineVerificationSession> session =
      batch->CreateVerificationSession({Qel::CPtr<IBatchItem>(batch.Get())});
  Qel::CPtr<IVerificationPackage> package = session->GetNextPackage();
  ASSERT_TRUE(package);
  Qel::CPtr<IVerificationGroup> first = package->GetNextGroupSet()->GetNextGroup();
  Qel::CPtr<IVerificationGroup> second = package->GetNextGroupSet()->GetNextGroup();
  ASSERT_EQ(first->GetObjectCount(), 3);
  first->GetObject(0)->SetText("120");                // corrected
  first->GetObject(1)->SetVerifyState(VS_Confirmed);  // confirmed as read
  first->GetObject(2)->SetVerifyState(VS_Deleted);    // no value
  second->GetObject(0)->SetVerifyState(VS_Rejected);  // stays as read, the document is not verified
  second->GetObject(1)->SetText("Bob");
  package->Save();

  // What another station opening the file reads.
  const Qel::CUnicodeString path = f.workspace->GetPath();
  f.workspace->CloseProject();
  Qel::CPtr<IProject> reader = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  reader->OpenProject(path);
  Qel::CPtr<IBatchDocuments> documents = reader->GetBatches()->GetAt(0)->GetDocuments();
  Qel::CPtr<IDocument> savedWhole = documents->GetAt(0), savedHalf = documents->GetAt(1);
  EXPECT_TRUE(savedWhole->IsVerified());
  EXPECT_EQ(savedWhole->GetCharsForVerificationCount(), 0);
  EXPECT_EQ(savedWhole->GetFieldValue(f.amount)->GetText().Q(), "120");
  EXPECT_EQ(savedWhole->GetFieldValue(f.amount)->GetCharConfidence(2), 100);
  EXPECT_EQ(savedWhole->GetFieldValue(f.name)->GetText().Q(), "Ann");
  EXPECT_EQ(savedWhole->GetFieldValue(f.name)->GetCharConfidence(0), 100);
  EXPECT_FALSE(savedWhole->GetFieldValue(f.date)) << "a deleted value keeps no row";
  EXPECT_FALSE(savedHalf->IsVerified());
  EXPECT_EQ(savedHalf->GetFieldValue(f.amount)->GetCharConfidence(0), 5);
  EXPECT_EQ(savedHalf->GetFieldValue(f.name)->GetText().Q(), "Bob");
  // Verified documents are not handed out again; the half-done one is, with what is still uncertain.
  Qel::CPtr<IBatch> again = reader->GetBatches()->GetAt(0);
  EXPECT_EQ(CVerificationFixture::Groups(again->CreateVerificationSession({Qel::CPtr<IBatchItem>(again.Get())}).Get()),
            QStringList{"Monday\\Half: Amount"});
  reader->CloseProject();
}

TEST(EngineVerification, ASaveThatFailsKeepsNothingOfThePackage) {
  CVerificationFixture f;
  Qel::CPtr<IBatch> batch = f.workspace->GetBatches()->AddNew("Monday");
  f.Claim(batch.Get(), "First", {{f.amount, "12O", {95, 90, 20}}});
  Qel::CPtr<IDocument> second = f.Claim(batch.Get(), "Second", {{f.amount, "5", {5}}});
  Qel::CPtr<IEngineVerificationSession> session =
      batch->CreateVerificationSession({Qel::CPtr<IBatchItem>(batch.Get())});
  Qel::CPtr<IVerificationPackage> package = session->GetNextPackage();
  while (Qel::CPtr<IVerificationGroupSet> set = package->GetNextGroupSet())
    while (Qel::CPtr<IVerificationGroup> group = set->GetNextGroup()) group->GetObject(0)->SetText("1");
  const Qel::CUnicodeString path = f.workspace->GetPath();
  {
    // Another program deletes the second document from the file meanwhile.
    QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "verification-other-writer");
    other.setDatabaseName(path.Q());
    ASSERT_TRUE(other.open());
    QSqlQuery q(other);
    ASSERT_TRUE(q.exec(QStringLiteral("DELETE FROM qv_field_values WHERE document_id = %1").arg(second->GetId())));
    ASSERT_TRUE(q.exec(QStringLiteral("DELETE FROM qv_documents WHERE id = %1").arg(second->GetId())));
    q.finish();
    other.close();
  }
  QSqlDatabase::removeDatabase("verification-other-writer");
  try {
    package->Save();
    ADD_FAILURE() << "saved over a deleted document";
  } catch (const Qel::CError& e) {
    EXPECT_EQ(e.Key(), Qel::CUnicodeString("ERR_EN_OBJECT_DELETED"));
  }
  f.workspace->CloseProject();
  Qel::CPtr<IProject> reader = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  reader->OpenProject(path);
  Qel::CPtr<IDocument> first = reader->GetBatches()->GetAt(0)->GetDocuments()->GetAt(0);
  EXPECT_FALSE(first->IsVerified());
  EXPECT_EQ(first->GetFieldValue(f.amount)->GetText().Q(), "12O");
  reader->CloseProject();
}

}  // namespace
