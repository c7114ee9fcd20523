// A batch type edited under its writer lock reaches the project file only at the commit, all of it in one
// transaction; a lock ended without commit leaves the file as it was. Copies get names of their own, and deleting a
// type removes its settings only, never those of a type whose id begins with the same digits.

#include "EngineScripts.h"
#include "EngineTestSupport.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace FormsController;
using namespace EngineTest;

namespace {

// Runs one statement on a connection of its own, beside the engine's; answers the first column of the first row.
QVariant Beside(const QString& path, const QString& sql) {
  QVariant value;
  {
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "batch-type-beside");
    db.setDatabaseName(path);
    EXPECT_TRUE(db.open());
    QSqlQuery q(db);
    EXPECT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
    if (q.next()) value = q.value(0);
    db.close();
  }
  QSqlDatabase::removeDatabase("batch-type-beside");
  return value;
}

QString StoredName(const QString& path, int64_t id) {
  return Beside(path, QStringLiteral("SELECT name FROM qv_named WHERE id = %1").arg(id)).toString();
}

QString StoredValue(const QString& path, const QString& key) {
  return Beside(path, QStringLiteral("SELECT value FROM qv_meta WHERE key = '%1'").arg(key)).toString();
}

void Edit(IBatchType& type) {
  type.SetName("Claims 2");
  type.SetDescription("Motor claims");
  type.SetSecondRecognitionFlag(true);
  type.SetUsesDefinitionList(true);
  type.SetDefinitionIds({7, 3});
  type.SetStoredImageQuality(4);
  type.GetRegistrationParameters()->Add("Client", true);
  GetBatchTypeStages(&type)->GetStage(BSK_BatchCheck)->SetEnabled(true);
}

}  // namespace

TEST(BatchTypeStore, AnEditUnderTheWriterLockReachesTheFileAtTheCommitAndIsReadBackAfterReopening) {
  CProjectFixture fixture;
  const QString path = fixture.workspace->GetPath().Q();
  const Qel::CPtr<IBatchTypes> types = fixture.workspace->GetBatchTypes();
  const Qel::CPtr<IBatchType> type = types->AddNew("Claims");
  const Qel::CPtr<CRecordingSink<IBatchType>> sink(new CRecordingSink<IBatchType>);
  types->Advise(sink.Get(), 0);
  {
    CSyncWriter writer(type.Get(), 1);
    Edit(*type);
    // The editing station reads what it wrote; the file does not have it yet.
    EXPECT_EQ(type->GetName(), "Claims 2");
    EXPECT_EQ(type->GetDescription(), "Motor claims");
    EXPECT_EQ(type->GetRegistrationParameters()->GetCount(), 1);
    EXPECT_EQ(StoredName(path, type->GetId()), "Claims");
    EXPECT_EQ(StoredValue(path, QStringLiteral("batch_type_%1_description").arg(type->GetId())), "");
    EXPECT_TRUE(sink->calls.isEmpty());
    writer.CommitWrite();
  }
  EXPECT_EQ(sink->calls, QStringList{"changed:Claims 2"});
  EXPECT_EQ(StoredName(path, type->GetId()), "Claims 2");
  types->Unadvise(sink.Get());
  const int64_t id = type->GetId();
  fixture.workspace->CloseProject();
  fixture.workspace->OpenProject(path);
  const Qel::CPtr<IBatchType> read = fixture.workspace->GetBatchTypes()->FindById(id);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->GetName(), "Claims 2");
  EXPECT_EQ(read->GetDescription(), "Motor claims");
  EXPECT_TRUE(read->GetSecondRecognitionFlag());
  EXPECT_TRUE(read->GetUsesDefinitionList());
  EXPECT_EQ(read->GetDefinitionIds(), (std::vector<int64_t>{7, 3}));
  EXPECT_EQ(read->GetStoredImageQuality(), 4);
  ASSERT_EQ(read->GetRegistrationParameters()->GetCount(), 1);
  EXPECT_TRUE(read->GetRegistrationParameters()->IsRequired(0));
  EXPECT_TRUE(GetBatchTypeStages(read.Get())->GetStage(BSK_BatchCheck)->IsEnabled());
  EXPECT_EQ(fixture.workspace->GetBatchTypes()->FindByName("Claims 2"), read);
  EXPECT_FALSE(fixture.workspace->GetBatchTypes()->FindByName("Claims"));
}

// A batch type's script stage as another program left it in the project file: a record longer than any the engine
// writes is not read (the stage is disabled and empty), and a script that would make one is refused, the stored
// record left as it was.
TEST(BatchTypeStore, AStageRecordPastItsBoundIsNotReadAndNoneIsWritten) {
  CProjectFixture fixture;
  const QString path = fixture.workspace->GetPath().Q();
  const int64_t id = fixture.workspace->GetBatchTypes()->AddNew("Claims")->GetId();
  const QString key = QStringLiteral("batch_type_%1_stage_%2").arg(id).arg(int(BSK_BatchCheck));
  fixture.workspace->CloseProject();
  // 5 MiB of script, made by the database itself.
  Beside(path, QStringLiteral("INSERT INTO qv_meta (key, value) VALUES ('%1', '{\"enabled\":true,\"script\":\"' || "
                              "replace(hex(zeroblob(2621440)), '0', 'x') || '\"}')")
                   .arg(key));
  const qlonglong stored =
      Beside(path, QStringLiteral("SELECT length(value) FROM qv_meta WHERE key = '%1'").arg(key)).toLongLong();
  ASSERT_GT(stored, 5 * 1024 * 1024);
  fixture.workspace->OpenProject(path);
  const Qel::CPtr<IBatchType> type = fixture.workspace->GetBatchTypes()->FindById(id);
  ASSERT_TRUE(type);
  const Qel::CPtr<IBatchTypeStage> stage = GetBatchTypeStages(type.Get())->GetStage(BSK_BatchCheck);
  EXPECT_FALSE(stage->IsEnabled());
  EXPECT_EQ(stage->GetScript()->GetText(), "");
  const Qel::CPtr<IScript> script = Qel::CreateObject<IScript>("ScriptingSupport.Script");
  script->SetText(QString(5 * 1024 * 1024, QLatin1Char('y')));
  EXPECT_THROW(stage->SetScript(script.Get()), Qel::CError);
  EXPECT_EQ(Beside(path, QStringLiteral("SELECT length(value) FROM qv_meta WHERE key = '%1'").arg(key)).toLongLong(),
            stored);
}

TEST(BatchTypeStore, ACommitThatTheFileRefusesHalfWayLeavesNothingAndALockEndedWithoutCommitDropsTheEdit) {
  CProjectFixture fixture;
  const QString path = fixture.workspace->GetPath().Q();
  const Qel::CPtr<IBatchType> type = fixture.workspace->GetBatchTypes()->AddNew("Claims");
  // The last value written refuses: the name and every value before it must go with it.
  ExecOnEngineConnection(path,
                         QStringLiteral("CREATE TEMP TRIGGER refuse_stage BEFORE INSERT ON main.qv_meta WHEN "
                                        "NEW.key = 'batch_type_%1_stage_1' BEGIN SELECT RAISE(ABORT, 'refused'); END")
                             .arg(type->GetId()));
  {
    CSyncWriter writer(type.Get(), 1);
    Edit(*type);
    EXPECT_THROW(writer.CommitWrite(), Qel::CException);
  }
  EXPECT_EQ(StoredName(path, type->GetId()), "Claims");
  EXPECT_EQ(type->GetName(), "Claims");
  EXPECT_EQ(type->GetDescription(), "");
  EXPECT_EQ(type->GetRegistrationParameters()->GetCount(), 0);
  EXPECT_FALSE(Qel::CheckedCast<ISharedObject>(type.Get())->IsLocked());
  ExecOnEngineConnection(path, "DROP TRIGGER temp.refuse_stage");
  {
    CSyncWriter writer(type.Get(), 1);
    Edit(*type);
  }
  EXPECT_EQ(type->GetName(), "Claims");
  EXPECT_EQ(type->GetDescription(), "");
  EXPECT_EQ(StoredValue(path, QStringLiteral("batch_type_%1_quality").arg(type->GetId())), "");
}

TEST(BatchTypeStore, CopiesAreNamedApartAndDeletingATypeKeepsTheSettingsOfTypesWhoseIdsShareItsDigits) {
  CProjectFixture fixture;
  const Qel::CPtr<IBatchTypes> types = fixture.workspace->GetBatchTypes();
  const Qel::CPtr<IBatchType> first = types->AddNew("Claims");
  first->SetDescription("first");
  first->GetRegistrationParameters()->Add("Client", true);
  std::vector<Qel::CPtr<IBatchType>> more;
  // Enough types that one has an id of the first's digits and one more.
  while (more.empty() || more.back()->GetId() < first->GetId() * 10 + 1) {
    more.push_back(types->AddNew(QStringLiteral("Type %1").arg(more.size())));
    more.back()->SetDescription(QStringLiteral("of %1").arg(more.back()->GetId()));
  }
  const Qel::CPtr<IBatchType> copy = types->Copy(first.Get());
  const Qel::CPtr<IBatchType> again = types->Copy(first.Get());
  EXPECT_EQ(copy->GetName(), "Claims (2)");
  EXPECT_EQ(again->GetName(), "Claims (3)");
  EXPECT_EQ(copy->GetDescription(), "first");
  ASSERT_EQ(copy->GetRegistrationParameters()->GetCount(), 1);
  EXPECT_EQ(copy->GetRegistrationParameters()->GetName(0), "Client");
  // A name at the length limit stays within it.
  const Qel::CPtr<IBatchType> longName = types->AddNew(QString(50, 'L'));
  EXPECT_EQ(types->Copy(longName.Get())->GetName().Q(), QString(46, 'L') + " (2)");

  const Qel::CPtr<IBatch> batch = fixture.workspace->GetBatches()->AddNew("Monday");
  batch->SetBatchType(first->GetId());
  const int64_t firstId = first->GetId();
  types->Delete(first.Get());
  EXPECT_FALSE(types->FindById(firstId));
  for (const auto& type : more) EXPECT_EQ(type->GetDescription().Q(), QStringLiteral("of %1").arg(type->GetId()));
  EXPECT_EQ(copy->GetDescription(), "first");
  const QString path = fixture.workspace->GetPath().Q();
  EXPECT_EQ(
      Beside(path,
             QStringLiteral("SELECT COUNT(*) FROM qv_meta WHERE key LIKE 'batch_type_%1\\_%' ESCAPE '\\'").arg(firstId))
          .toInt(),
      0);
  EXPECT_EQ(Beside(path, QStringLiteral("SELECT batch_type_id FROM qv_batches WHERE id = %1").arg(batch->GetId()))
                .toLongLong(),
            0);
  EXPECT_THROW(first->SetName("Gone"), Qel::CException);
}

}  // namespace QV_FILE_NS
