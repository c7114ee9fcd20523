// A definition's export profiles on a project file: kept in order when the project opens again, each write one
// undoable change, copied with the definition into a definition file and another project, and a stored list that
// is not ours refused rather than read.

#include "EngineDefinitionFiles.h"
#include "EngineDefinitions.h"
#include "EngineExportProfiles.h"
#include "EngineObjects.h"
#include "ExportOptions.h"
#include "TestSupport.h"

#include "QelArchive.h"
#include "QelError.h"
#include "QelFile.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace FormsController;

namespace {

// The folder mark ends up in a setting that only the file options have: 7 gives "/exports/7". The
// result is handed back as the general interface, so a test that reads the folder must cast to
// IFileExportOptions first.
Qel::CPtr<IExportOptions> ProfileNamed(const QString& name, bool critical, int folderMark) {
  auto options = CreateFileExportOptions();
  options->SetName(name);
  options->SetCritical(critical);
  options->SetFolder(QStringLiteral("/exports/%1").arg(folderMark));
  return Qel::CPtr<IExportOptions>(options.Get());
}

// Asks the definition for its list anew on each call, so a check sees what the definition holds
// now. A profile without a name still takes its place, as an empty string.
QStringList ProfileNames(IDocumentTemplate* definition) {
  QStringList names;
  Qel::CPtr<IExportProfiles> profiles = definition->GetExportProfiles();
  for (int i = 0; i < profiles->GetCount(); ++i) names << profiles->GetAt(i)->GetName().Q();
  return names;
}

// A new project in its own temporary folder with a single definition, "Invoice". Reopen and the
// tests rely on it being at index 0.
struct CProfileProject {
  CProfileProject() {
    RegisterEngineClasses();
    RegisterExportClasses();
    workspace = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    workspace->CreateProject(QvTest::NewTempDir(), "Profiles", 0);
    definition = workspace->GetDocumentDefinitions()->AddNew("Invoice");
  }
  ~CProfileProject() {
    definition = nullptr;
    if (workspace) workspace->CloseProject();
  }
  // The path is read while the project is still open, and the definition is let go before closing.
  // Lists taken from the old definition are not renewed here: ask the new one for its profiles.
  void Reopen() {
    const QString path = workspace->GetPath().Q();
    definition = nullptr;
    workspace->CloseProject();
    workspace->OpenProject(path);
    definition = workspace->GetDocumentDefinitions()->GetAt(0);
  }
  Qel::CPtr<IProject> workspace;
  Qel::CPtr<IDocumentTemplate> definition;
};

// A list as the engine writes it with one profile, and then more bytes.
QString ExportProfilesTextWithTail() {
  Qel::CMemoryFile memory;
  {
    Qel::CArchive archive(&memory, Qel::CArchive::store);
    // The count promises one object, so the tail is left over once that object has been read.
    int32_t version = 1, count = 1, tail = 7;
    archive << version << count;
    archive.WriteObject(ProfileNamed("Ledger", true, 1).Get());
    archive << tail;
    archive.Close();
  }
  // Base64 is plain ASCII, so the Latin-1 conversion loses nothing.
  return QString::fromLatin1(memory.GetData().toBase64());
}

}  // namespace

TEST(DefinitionExportProfiles, InsertReplaceRemoveKeepTheirOrderAndTheProjectKeepsThem) {
  CProfileProject p;
  Qel::CPtr<IExportProfiles> profiles = p.definition->GetExportProfiles();
  EXPECT_EQ(profiles->GetCount(), 0);
  // Index -1 appends and 0 puts in front: Ledger, then Ledger and Archive, then the unnamed one
  // before both.
  profiles->Insert(-1, ProfileNamed("Ledger", true, 1).Get());
  profiles->Insert(-1, ProfileNamed("Archive", false, 2).Get());
  profiles->Insert(0, ProfileNamed("", false, 3).Get());
  EXPECT_EQ(ProfileNames(p.definition.Get()), (QStringList{"", "Ledger", "Archive"}));

  // What was handed out is a copy: changing it changes nothing until it is put back.
  Qel::CPtr<IExportOptions> ledger = profiles->GetAt(1);
  ledger->SetName("Ledger 2");
  EXPECT_EQ(profiles->GetAt(1)->GetName().Q(), "Ledger");
  profiles->Replace(1, ledger.Get());
  // Index 2 is Archive, the last, so the two before it keep their places.
  profiles->Remove(2);
  p.definition->SetExportFlag(true);

  p.Reopen();
  EXPECT_EQ(ProfileNames(p.definition.Get()), (QStringList{"", "Ledger 2"}));
  Qel::CPtr<IExportOptions> read = p.definition->GetExportProfiles()->GetAt(1);
  // Only the name was changed on the copy; the critical mark and folder 1 must have come through
  // Replace and the reopening with it.
  EXPECT_TRUE(read->IsCritical());
  EXPECT_EQ(Qel::CheckedCast<IFileExportOptions>(read)->GetFolder().Q(), "/exports/1");
  EXPECT_TRUE(p.definition->GetExportFlag());
}

TEST(DefinitionExportProfiles, EachWriteIsOneUndoStepAndARedoBringsItBack) {
  CProfileProject p;
  Qel::CPtr<IUndoStack> undo = p.definition->GetUndoStack();
  Qel::CPtr<IExportProfiles> profiles = p.definition->GetExportProfiles();
  profiles->Insert(-1, ProfileNamed("Ledger", true, 1).Get());
  profiles->Insert(-1, ProfileNamed("Archive", true, 2).Get());
  p.definition->SetExportFlag(true);
  // Three writes are on the stack. The first undo takes back the flag, the second the insertion of
  // Archive; the one redo brings back Archive but not the flag.
  undo->Undo();
  EXPECT_FALSE(p.definition->GetExportFlag());
  undo->Undo();
  EXPECT_EQ(ProfileNames(p.definition.Get()), QStringList{"Ledger"});
  undo->Redo();
  EXPECT_EQ(ProfileNames(p.definition.Get()), (QStringList{"Ledger", "Archive"}));
  // Shows that the redone state was stored, not just held in memory.
  p.Reopen();
  EXPECT_EQ(ProfileNames(p.definition.Get()), (QStringList{"Ledger", "Archive"}));
}

TEST(DefinitionExportProfiles, TravelWithTheDefinitionThroughADefinitionFile) {
  CProfileProject p;
  p.definition->GetExportProfiles()->Insert(-1, ProfileNamed("Ledger", true, 7).Get());
  p.definition->SetExportFlag(true);
  const QString file = QvTest::NewTempDir() + "/Invoice.qvdot";
  ExportDefinitionToFile(*p.workspace->GetDocumentDefinitions(), p.definition.Get(), file);

  CProfileProject other;
  // The other project starts with an "Invoice" of its own. It is deleted first, so that index 0
  // can only be the imported definition.
  other.definition = nullptr;
  other.workspace->GetDocumentDefinitions()->DeleteTemplates({other.workspace->GetDocumentDefinitions()->GetAt(0)});
  ImportDefinitionsFromFile(*other.workspace->GetDocumentDefinitions(), DFK_DefinitionFile, file, 0);
  Qel::CPtr<IDocumentTemplate> copied = other.workspace->GetDocumentDefinitions()->GetAt(0);
  EXPECT_EQ(ProfileNames(copied.Get()), QStringList{"Ledger"});
  EXPECT_EQ(Qel::CheckedCast<IFileExportOptions>(copied->GetExportProfiles()->GetAt(0))->GetFolder().Q(), "/exports/7");
  EXPECT_TRUE(copied->GetExportFlag());
}

// Stored texts another writer could leave in the column: each is refused as damage, none is read in part.
TEST(DefinitionExportProfiles, AStoredListThatIsNotOursIsRefused) {
  const QString foreignClass = [] {
    Qel::CMemoryFile memory;
    {
      Qel::CArchive archive(&memory, Qel::CArchive::store);
      int32_t version = 1, count = 1;
      archive << version << count;
      // The header before it is well formed. The name stands where the one object should begin and
      // belongs to a class that CreateObject can make, but not to export options.
      archive << Qel::CUnicodeString("Pellomar7Controller.Workspace");
      archive.Close();
    }
    return QString::fromLatin1(memory.GetData().toBase64());
  }();
  const struct {
    const char* name;
    QString text;
  } cases[] = {
      {"not base64", "@@@"},
      {"a class that is no export options", foreignClass},
      {"bytes after the list", ExportProfilesTextWithTail()},
  };
  // Each case gets a project of its own that first stores a valid list, so the damage replaces a
  // real one and does not carry over to the next case.
  for (const auto& c : cases) {
    CProfileProject p;
    p.definition->GetExportProfiles()->Insert(-1, ProfileNamed("Ledger", true, 1).Get());
    const QString path = p.workspace->GetPath().Q();
    p.definition = nullptr;
    p.workspace->CloseProject();
    {
      // The block ends the database and query objects before removeDatabase, which Qt requires of
      // a connection's users.
      QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "profiles-damage");
      db.setDatabaseName(path);
      ASSERT_TRUE(db.open());
      QSqlQuery q(db);
      q.prepare("UPDATE qv_definitions SET export_profiles = ?");
      q.addBindValue(c.text);
      ASSERT_TRUE(q.exec());
      q.finish();
      db.close();
    }
    QSqlDatabase::removeDatabase("profiles-damage");
    // Opening and fetching the definition stay outside the try: the damage may only show when the
    // profiles are asked for, and an error here fails the test.
    p.workspace->OpenProject(path);
    p.definition = p.workspace->GetDocumentDefinitions()->GetAt(0);
    try {
      p.definition->GetExportProfiles()->GetCount();
      // Reached only when nothing was thrown. It records the failure without leaving the loop, so
      // the remaining cases still run.
      ADD_FAILURE() << c.name << ": read";
    } catch (const Qel::CError& e) {
      EXPECT_EQ(e.Key().Q(), "ERR_EN_DEFINITION_DAMAGED") << c.name;
    }
  }
}

}  // namespace QV_FILE_NS
