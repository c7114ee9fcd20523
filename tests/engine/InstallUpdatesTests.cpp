// Taking definitions and batch types from another project file: same-named definitions are replaced whole, new
// ones added, batches and documents stay, and a file that is not a sound project changes nothing.

#include "EngineDefinitionFiles.h"
#include "EngineDefinitionInstances.h"
#include "EngineDefinitionTables.h"
#include "EngineTestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <gtest/gtest.h>
#include <condition_variable>
#include <mutex>
#include <sys/stat.h>
#include <thread>

namespace QV_FILE_NS {

using namespace FormsController;
using namespace EngineTest;

namespace {

Qel::CArray<Qel::CRect> Box(int left, int top, int right, int bottom) { return {Qel::CRect(left, top, right, bottom)}; }

// Gives the codes in hex in their stored order: {0x409, 0x407} becomes "409+407". Order counts in
// a comparison, and an empty list gives an empty text.
QString Languages(const Qel::CArray<uint16_t>& languages) {
  QStringList out;
  for (uint16_t l : languages) out << QString::number(l, 16);
  return out.join('+');
}

// Appends one line per node, then its block instances, then its children two spaces deeper, so
// nesting and order are both part of the comparison. Rules and links are written by name because
// keys differ from project to project; a node without a link shows "-".
void DumpNodes(const Qel::CPtr<ITemplateNodes>& nodes, const QString& indent, QStringList& out) {
  for (int i = 0; i < nodes->GetCount(); ++i) {
    Qel::CPtr<ITemplateNode> n = nodes->GetAt(i);
    QStringList rules;
    for (int r = 0; r < n->GetRuleDefs()->GetCount(); ++r) rules << n->GetRuleDefs()->GetAt(r)->GetName().Q();
    // Each arg() call fills the lowest-numbered markers still open. The calls must therefore keep
    // the order of the markers: indent and name, type, block count, then languages, rules and link
    // together.
    out << QString("%1node %2 type=%3 blocks=%4 lang=%5 rules=%6 link=%7")
               .arg(indent, n->GetName().Q())
               .arg(n->GetNodeType())
               .arg(n->GetBlocks().GetSize())
               .arg(Languages(n->GetRecognitionLanguages()), rules.join(','),
                    n->GetLinkedNode() ? n->GetLinkedNode()->GetName().Q() : QString("-"));
    // The count in the node's line comes from GetBlocks, the names here from the node's link
    // collection. A copy that restored only one of the two would differ in the text.
    for (const auto& instance : NodeLinks(n.Get())->GetBlockCollection())
      out << QString("%1  instance %2").arg(indent, instance->GetName().Q());
    // A node may have no child collection at all, so the pointer is tested before going deeper.
    if (n->GetChildNodes()) DumpNodes(n->GetChildNodes(), indent + "  ", out);
  }
}

// What a definition holds, as text, without the keys this project gave its rows.
QString Dump(const Qel::CPtr<IDocumentTemplate>& d) {
  // Goes section by section through fields, pages with their blocks, and form controls, then adds
  // the definition's own rules and parameters. Key, identity and version are left out on purpose
  // of comparing: two projects can hold equal content under different values, and the tests check
  // those values separately.
  QStringList out;
  out << QString("definition %1 lang=%2").arg(d->GetName().Q(), Languages(d->GetRecognitionLanguages()));
  Qel::CPtr<ITemplateNodes> sections = d->GetTemplateNodes();
  for (int i = 0; i < sections->GetCount(); ++i) {
    auto* section = dynamic_cast<ISectionTemplate*>(sections->GetAt(i).Get());
    out << QString("section %1 %2-%3")
               .arg(section->GetName().Q())
               .arg(section->GetMinCount())
               .arg(section->GetMaxCount());
    DumpNodes(section->GetFields(), "  ", out);
    Qel::CPtr<IPageTemplates> pages = section->GetPageTemplates();
    for (int p = 0; p < pages->GetCount(); ++p) {
      Qel::CPtr<IPageTemplate> page = pages->GetAt(p);
      QStringList blocks;
      for (int b = 0; b < page->GetBlocks()->GetCount(); ++b) {
        Qel::CPtr<ITemplateBlock> block = page->GetBlocks()->GetAt(b);
        // A block is written with the number of its children, and a table's splitter positions
        // follow it. The set-up project's table, with two columns and a splitter at 20, reads
        // "Items[2] |20".
        blocks << QString("%1[%2]").arg(block->GetName().Q()).arg(block->GetChildBlocks()->GetCount());
        if (ITableTemplateBlock* table = TableTemplateBlock(block.Get()))
          for (int v = 0; v < table->GetVerticalSplitters()->GetCount(); ++v)
            blocks << QString("|%1").arg(table->GetVerticalSplitters()->GetAt(v)->GetPosition());
      }
      // The picture goes in as a hash of its stored bytes. This keeps the text short and still
      // shows a page that came over with another page's image.
      out << QString("  page %1 %2")
                 .arg(QString::fromLatin1(
                     QCryptographicHash::hash(page->GetImageData(), QCryptographicHash::Md5).toHex()))
                 .arg(blocks.join(' '));
    }
    Qel::CPtr<IFormControls> controls = d->GetFormLayouts()->GetSectionForm(section)->GetChildControls();
    for (int c = 0; c < controls->GetCount(); ++c) {
      // A field's control names its field by the field's key in this project.
      const int32_t key = controls->GetAt(c)->GetKey();
      // Looking the key up among this section's fields turns it into a name that can be compared
      // across projects. A control that kept the key of the other project would find no field and
      // show "?", or find the wrong one.
      Qel::CPtr<ITemplateNode> field = section->GetFields()->FindById(key);
      out << QString("  control %1 of %2").arg(controls->GetAt(c)->GetKind()).arg(field ? field->GetName().Q() : "?");
    }
  }
  for (int i = 0; i < d->GetRuleDefs()->GetCount(); ++i) out << "rule " + d->GetRuleDefs()->GetAt(i)->GetName().Q();
  for (int i = 0; i < d->GetRegistrationParameterDefs()->GetCount(); ++i)
    out << "parameter " + d->GetRegistrationParameterDefs()->GetAt(i)->GetName().Q();
  return out.join('\n');
}

// Writes definitions, then batch types, then batches and test batches with their documents.
// Batches come last, and a test relies on that when it looks at the end of the text for the
// document's definition.
QString DumpAll(IProject* project) {
  QStringList out;
  Qel::CPtr<IDocumentTemplatesDB> db = project->GetDocumentDefinitions();
  for (int i = 0; i < db->GetCount(); ++i) out << Dump(db->GetAt(i));
  for (int i = 0; i < project->GetBatchTypes()->GetCount(); ++i)
    out << "batch type " + project->GetBatchTypes()->GetAt(i)->GetName().Q();
  for (auto* batches : {project->GetBatches().Get(), project->GetTestBatches().Get()})
    for (int i = 0; i < batches->GetCount(); ++i) {
      Qel::CPtr<IBatch> batch = batches->GetAt(i);
      out << QString("batch %1 documents=%2").arg(batch->GetName().Q()).arg(batch->GetDocumentCount());
      for (int d = 0; d < batch->GetDocumentCount(); ++d) {
        Qel::CPtr<IDocument> document = batch->GetDocuments()->GetAt(d);
        out << QString("  document %1 of %2")
                   .arg(document->GetName().Q(),
                        document->GetTemplate() ? document->GetTemplate()->GetName().Q() : QString("-"));
      }
    }
  return out.join('\n');
}

// A file that cannot be opened gives an empty array instead of failing the test.
QByteArray FileHash(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// Changes a project file directly, past the engine, to make states the engine would not write
// itself. ASSERT_TRUE works here because the function returns void; a failure is recorded but ends
// only this helper, not the test that called it.
void ExecSql(const QString& path, const QString& sql) {
  {
    // The inner block ends the life of the query and the database object before removeDatabase
    // runs. Qt warns that a connection is still in use when it is removed while such objects hold
    // it.
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "edit");
    db.setDatabaseName(path);
    ASSERT_TRUE(db.open());
    QSqlQuery q(db);
    ASSERT_TRUE(q.exec(sql)) << sql.toStdString();
  }
  QSqlDatabase::removeDatabase("edit");
}

// Records what the engine reports.
class CRecordingCallback : public IProcessCallback {
public:
  // Plain messages are kept as they come, while warnings and errors get a prefix. All three go
  // into one list, so a test that counts lines also notices an unexpected warning.
  void OnInfo(const Qel::CUnicodeString& text) override { lines << text.Q(); }
  void OnWarning(const Qel::CUnicodeString& text) override { lines << "warning: " + text.Q(); }
  void OnError(const Qel::CUnicodeString& text) override { lines << "error: " + text.Q(); }
  void OnProgress(int percent) override { progress.push_back(percent); }
  QStringList lines;
  std::vector<int> progress;
};

// The project that is worked in ("Invoice" in an old form, "Letter", a batch with a document bound to "Invoice")
// and a set-up project with the new "Invoice", a new "Receipt", batch types and a batch of its own.
struct CTwoProjects : CProjectFixture {
  CTwoProjects() : images(QvTest::NewTempDir()) {
    // Each image is made from different arguments (60, 61, 62 and 20, 21, 22), so that a page
    // given the wrong picture shows up in the hash that Dump writes.
    for (int i = 0; i < 3; ++i)
      imageFiles << WriteImage(images, QString("page%1.png").arg(i), MakeImage(60 + i, 80, 20 + i));

    // This project.
    Qel::CPtr<IDocumentTemplate> invoice = workspace->GetDocumentDefinitions()->AddNew("Invoice");
    // The old form shares only its name with the new "Invoice". Any "Old part" or "Old field" left
    // after an update would make the dump differ from setupDump.
    auto* old = dynamic_cast<ISectionTemplate*>(invoice->GetTemplateNodes()->CreateNode(TNT_Section, "Old part").Get());
    old->GetPageTemplates()->AddNew(imageFiles[0])->GetBlocks()->CreateField(TNT_Text, Box(1, 1, 9, 9), "Old field");
    workspace->GetDocumentDefinitions()->AddNew("Letter");
    workspace->GetBatchTypes()->AddNew("Daily");
    Qel::CPtr<IBatch> work = workspace->GetBatches()->AddNew("Work");
    work->AddImageFiles({imageFiles[2]}, nullptr, nullptr, nullptr, 0);
    // Binding the document before the update lets the tests see whether the binding outlives the
    // replacement of its definition.
    work->GetDocuments()->GetAt(0)->SetTemplate(invoice.Get(), 0, 0);
    // Key and identity are noted before any update, as the values the replaced definition must
    // still have afterwards.
    invoiceId = invoice->GetId();
    invoiceIdentity = invoice->GetIdentity().Q();

    // The set-up project.
    setupFolder = QvTest::NewTempDir();
    setup = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    setup->CreateProject(setupFolder, "Setup", 0);
    Qel::CPtr<IDocumentTemplate> updated = setup->GetDocumentDefinitions()->AddNew("Invoice");
    updated->SetRecognitionLanguages({0x409, 0x407});
    auto* head = dynamic_cast<ISectionTemplate*>(updated->GetTemplateNodes()->CreateNode(TNT_Section, "Head").Get());
    Qel::CPtr<IPageTemplate> page = head->GetPageTemplates()->AddNew(imageFiles[1]);
    Qel::CPtr<ITemplateBlock> number = page->GetBlocks()->CreateField(TNT_Text, Box(1, 1, 20, 9), "Number");
    // The field gets a language list of its own, shorter than the definition's, so a copy that
    // mixed up the two levels would show "409+407" where "409" belongs.
    number->GetField()->SetRecognitionLanguages({0x409});
    number->GetField()->GetRuleDefs()->Add("NotEmpty", "Required");
    Qel::CPtr<ITemplateBlock> table = page->GetBlocks()->CreateField(TNT_Table, Box(0, 40, 50, 70), "Items");
    table->GetChildBlocks()->CreateField(TNT_Text, Box(0, 40, 20, 70), "Article");
    table->GetChildBlocks()->CreateField(TNT_Text, Box(20, 40, 50, 70), "Amount");
    // The splitter lies where the two columns meet: "Article" runs from 0 to 20 and "Amount" from
    // 20 to 50.
    TableTemplateBlock(table.Get())->GetVerticalSplitters()->Add(20);
    // A link to a node written after it.
    Qel::CPtr<ITemplateNodes> columns = table->GetField()->GetChildren();
    // "Article" is created first, so a reader that settled links while going through the nodes in
    // order would not have "Amount" yet when it needs it.
    columns->FindByName("Article")->SetLinkedNode(columns->FindByName("Amount").Get());
    auto* body = dynamic_cast<ISectionTemplate*>(updated->GetTemplateNodes()->CreateNode(TNT_Section, "Body").Get());
    body->SetMaxCount(3);
    body->GetPageTemplates()->AddNew(imageFiles[2])->GetBlocks()->CreateField(TNT_Date, Box(1, 1, 9, 9), "Due");
    updated->GetRuleDefs()->Add("Total", "Script");
    updated->GetRegistrationParameterDefs()->Add("Customer");
    // The control stores the key the field has in this project. Taking the definition into another
    // project must change it to the field's new key there, which Dump checks by looking the field
    // up.
    updated->GetFormLayouts()->GetSectionForm(head)->GetChildControls()->AddControl(
        FCK_Text, Qel::CRect(0, 0, 100, 20), int32_t(number->GetField()->GetId()));
    setup->GetDocumentDefinitions()->AddNew("Receipt");
    setup->GetBatchTypes()->AddNew("Daily");
    // "Daily" exists in both projects and "Express" only here, so an update has to bring this
    // project from one batch type to two.
    setup->GetBatchTypes()->AddNew("Express");
    setup->GetBatches()->AddNew("Setup batch")->AddImageFiles({imageFiles[0]}, nullptr, nullptr, nullptr, 0);
    // The expected text is taken while the set-up project is open. The project is then closed
    // because the tests hand over its path; the object stays so that a test can open it again.
    setupDump = Dump(setup->GetDocumentDefinitions()->GetAt(0));
    setupPath = setup->GetPath().Q();
    setup->CloseProject();
  }

  QString images, setupFolder, setupPath, setupDump, invoiceIdentity;
  QStringList imageFiles;
  int64_t invoiceId = 0;
  Qel::CPtr<IProject> setup;
};

}  // namespace

TEST(EngineInstallUpdates, SameNamedDefinitionsAreReplacedNewOnesAddedAndBatchesStay) {
  CTwoProjects f;
  const QByteArray sourceBefore = FileHash(f.setupPath);
  // Keeping the old object alive across the update makes it possible to see that it reports itself
  // deleted, while its key and identity live on in the object that took its place.
  Qel::CPtr<IDocumentTemplate> oldInvoice = f.workspace->GetDocumentDefinitions()->GetAt(0);
  Qel::CPtr<CRecordingSink<IDocumentTemplate>> sink(new CRecordingSink<IDocumentTemplate>);
  f.workspace->GetDocumentDefinitions()->Advise(sink.Get(), 0);
  CRecordingCallback callback;

  f.workspace->InstallUpdates(f.setupPath, &callback);
  f.workspace->GetDocumentDefinitions()->Unadvise(sink.Get());

  Qel::CPtr<IDocumentTemplatesDB> db = f.workspace->GetDocumentDefinitions();
  ASSERT_EQ(db->GetCount(), 3);
  Qel::CPtr<IDocumentTemplate> invoice = db->GetAt(0);
  EXPECT_EQ(Dump(invoice).toStdString(), f.setupDump.toStdString());
  // The replaced definition keeps its place, key and identity: documents stay bound to it.
  EXPECT_EQ(invoice->GetId(), f.invoiceId);
  EXPECT_EQ(invoice->GetIdentity().Q(), f.invoiceIdentity);
  EXPECT_GT(invoice->GetVersion(), 1);
  EXPECT_TRUE(oldInvoice->IsDeleted());
  EXPECT_EQ(db->GetAt(1)->GetName().Q(), "Letter");
  EXPECT_EQ(db->GetAt(2)->GetName().Q(), "Receipt");
  // The expected list has a single entry that holds all three changes: listeners hear of the whole
  // update in one call, with the removal before the additions.
  EXPECT_EQ(sink->calls, QStringList{"removed:Invoice,added:Invoice,added:Receipt"});
  ASSERT_EQ(f.workspace->GetBatchTypes()->GetCount(), 2);
  EXPECT_EQ(f.workspace->GetBatchTypes()->GetAt(1)->GetName().Q(), "Express");
  // Batches and documents are this project's own.
  const QString afterInstall = DumpAll(f.workspace.Get());
  EXPECT_TRUE(afterInstall.contains("batch Work documents=1\n  document"));
  EXPECT_TRUE(afterInstall.endsWith(" of Invoice")) << afterInstall.toStdString();
  EXPECT_FALSE(afterInstall.contains("Setup batch"));
  // Progress only grows and ends at 100; a line per definition and batch type taken.
  ASSERT_FALSE(callback.progress.empty());
  EXPECT_TRUE(std::is_sorted(callback.progress.begin(), callback.progress.end()));
  EXPECT_EQ(callback.progress.front(), 0);
  EXPECT_EQ(callback.progress.back(), 100);
  // The set-up project holds two definitions and two batch types, but only "Invoice", "Receipt"
  // and "Express" are reported. "Daily" was already here and adds no line.
  EXPECT_EQ(callback.lines.size(), 3);
  // The other file was only read; what was taken is stored.
  EXPECT_EQ(FileHash(f.setupPath), sourceBefore);
  // The text after reopening comes from the file, so a change that had been made only in memory
  // would be missing from it.
  const QString path = f.workspace->GetPath().Q();
  f.workspace->CloseProject();
  f.workspace->OpenProject(path);
  EXPECT_EQ(DumpAll(f.workspace.Get()).toStdString(), afterInstall.toStdString());
}

TEST(EngineInstallUpdates, InstallingTwiceReplacesAgainAndAddsNothingNew) {
  CTwoProjects f;
  // No callback is given here, so this also runs the update without anyone to report to. The dump
  // holds no version numbers, so the second replacement may raise them and the texts still match.
  f.workspace->InstallUpdates(f.setupPath, nullptr);
  const QString once = DumpAll(f.workspace.Get());
  f.workspace->InstallUpdates(f.setupPath, nullptr);
  EXPECT_EQ(DumpAll(f.workspace.Get()).toStdString(), once.toStdString());
}

TEST(EngineInstallUpdates, AFileThatIsNoSoundProjectIsRefusedAndNothingChanges) {
  CTwoProjects f;
  const QString bad = QvTest::NewTempDir();
  // The damaged files are made from copies, because later cases need the set-up file as it was.
  auto copyOfSetup = [&](const QString& name) {
    const QString path = QDir(bad).filePath(name);
    QFile::copy(f.setupPath, path);
    return path;
  };
  struct CCase {
    const char* name;
    std::function<QString()> make;
    const char* error;
  };
  // Each file is made only when its turn comes in the loop. The lambdas refer to the local
  // variables above, which outlive this array.
  const CCase cases[] = {
      {"missing", [&] { return QDir(bad).filePath("none.qvproj"); }, "ERR_EN_PROJECT_FILE_NOT_FOUND"},
      {"folder", [&] { return bad; }, "ERR_EN_UPDATE_SOURCE_NOT_A_FILE"},
      {"pipe",
       [&] {
         const QString path = QDir(bad).filePath("pipe.qvproj");
         // Opening a pipe for reading waits until someone writes to it, and nobody does here. The
         // kind of file must therefore be found out before it is opened, or the test would hang.
         mkfifo(path.toLocal8Bit().constData(), 0600);
         return path;
       },
       "ERR_EN_UPDATE_SOURCE_NOT_A_FILE"},
      {"the open project", [&] { return f.workspace->GetPath().Q(); }, "ERR_EN_UPDATE_SOURCE_IS_OPEN_PROJECT"},
      {"empty",
       [&] {
         // SQLite accepts a file of zero bytes as an empty database, so opening it without an
         // error does not prove that it is a project.
         const QString path = QDir(bad).filePath("empty.qvproj");
         QFile file(path);
         file.open(QIODevice::WriteOnly);
         return path;
       },
       "ERR_EN_NOT_A_PROJECT_FILE"},
      {"text",
       [&] {
         const QString path = QDir(bad).filePath("text.qvproj");
         QFile file(path);
         file.open(QIODevice::WriteOnly);
         file.write("Invoice;Receipt\n");
         return path;
       },
       "ERR_EN_NOT_A_PROJECT_FILE"},
      {"cut short",
       [&] {
         const QString path = copyOfSetup("short.qvproj");
         // The start of the file stays, so it still looks like a database, but later pages are
         // gone. The extra 100 bytes make it end inside a page: 40960 bytes would become 20580,
         // five pages of 4096 and 100 bytes.
         QFile::resize(path, QFileInfo(path).size() / 2 + 100);
         return path;
       },
       "ERR_EN_PROJECT_FILE_DAMAGED"},
      {"newer schema",
       [&] {
         const QString path = copyOfSetup("newer.qvproj");
         // 99 has to stay above the schema number the engine knows, or this case stops testing a
         // newer file.
         ExecSql(path, "UPDATE qv_meta SET value = '99' WHERE key = 'schema_version'");
         return path;
       },
       "ERR_EN_PROJECT_SCHEMA_TOO_NEW"},
      {"other file version",
       [&] {
         const QString path = copyOfSetup("older.qvproj");
         // The schema version stays as it was, so the refusal here has to come from the separate
         // check of the file version.
         ExecSql(path, "UPDATE qv_meta SET value = '589826' WHERE key = 'file_version'");
         return path;
       },
       "ERR_EN_PROJECT_VERSION_UNSUPPORTED"},
      // A block naming a field its definition does not hold: what was already written is taken back.
      {"block of a field elsewhere",
       [&] {
         const QString path = copyOfSetup("crossed.qvproj");
         ExecSql(path,
                 "UPDATE qv_template_blocks SET node_id = 999999 WHERE id = (SELECT MIN(id) FROM qv_template_blocks)");
         return path;
       },
       "ERR_EN_PROJECT_FILE_DAMAGED"},
  };
  const QString before = DumpAll(f.workspace.Get());
  for (const CCase& c : cases) {
    CRecordingCallback callback;
    // The file is made outside the try block, so that an error while preparing it is not taken for
    // the expected refusal.
    const QString path = c.make();
    try {
      f.workspace->InstallUpdates(path, &callback);
      ADD_FAILURE() << c.name << ": taken";
    } catch (const Qel::CError& error) {
      EXPECT_EQ(error.Key().Q().toStdString(), c.error) << c.name;
    }
    EXPECT_TRUE(callback.lines.isEmpty()) << c.name;
    // Progress may have begun before the fault was found, but 100 is kept for an update that went
    // through.
    EXPECT_TRUE(callback.progress.empty() || callback.progress.back() < 100) << c.name;
    EXPECT_EQ(DumpAll(f.workspace.Get()).toStdString(), before.toStdString()) << c.name;
  }
  // Nothing reached the file either.
  const QString path = f.workspace->GetPath().Q();
  f.workspace->CloseProject();
  f.workspace->OpenProject(path);
  EXPECT_EQ(DumpAll(f.workspace.Get()).toStdString(), before.toStdString());
}

TEST(EngineInstallUpdates, ADefinitionLockedByAnotherHolderRefusesTheUpdate) {
  CTwoProjects f;
  Qel::CPtr<IDocumentTemplate> invoice = f.workspace->GetDocumentDefinitions()->GetAt(0);
  const QString before = DumpAll(f.workspace.Get());
  std::mutex mutex;
  std::condition_variable cv;
  bool locked = false, release = false;
  // The lock is taken on a second thread so that it belongs to another holder than the thread that
  // runs the update.
  std::thread holder([&] {
    invoice->LockWrite(1);
    {
      std::unique_lock lock(mutex);
      locked = true;
      cv.notify_all();
      // Waiting gives the mutex up, which lets the main thread see that the lock is held. The
      // condition is tested again on each wake-up, so an early or stray signal does no harm.
      cv.wait(lock, [&] { return release; });
    }
    invoice->UnlockWrite();
  });
  {
    std::unique_lock lock(mutex);
    cv.wait(lock, [&] { return locked; });
  }
  QString key = "none";
  try {
    // The holder lets go only after this call has come back. The update must therefore fail on the
    // lock; waiting for it without limit would hang the test.
    f.workspace->InstallUpdates(f.setupPath, nullptr);
  } catch (const Qel::CError& e) {
    key = e.Key().Q();
  }
  {
    std::lock_guard lock(mutex);
    release = true;
  }
  cv.notify_all();
  // The thread has to be joined before it goes out of scope, or the program is ended. That is why
  // the error key is only remembered above and checked after this line.
  holder.join();
  EXPECT_EQ(key.toStdString(), "ERR_EN_OBJECT_LOCKED");
  EXPECT_EQ(DumpAll(f.workspace.Get()).toStdString(), before.toStdString());
}

TEST(EngineInstallUpdates, CheckOutIsAWaitingVersionNotYetPublished) {
  CTwoProjects f;
  const QString path = f.workspace->GetPath().Q();
  // The project is closed during the edit, so the engine reads the changed rows afresh when it
  // opens the file again.
  f.workspace->CloseProject();
  // The first definition gets a waiting version 2 over a published 1, so its check-out is active.
  // The last one gets 1 and 1: it still counts as checked out, but nothing in it is waiting to be
  // published.
  ExecSql(path,
          "UPDATE qv_definitions SET pending_version = 2, published_version = 1 WHERE id = (SELECT MIN(id) FROM "
          "qv_definitions)");
  ExecSql(path,
          "UPDATE qv_definitions SET pending_version = 1, published_version = 1 WHERE id = (SELECT MAX(id) FROM "
          "qv_definitions)");
  f.workspace->OpenProject(path);
  Qel::CPtr<IDocumentTemplatesDB> db = f.workspace->GetDocumentDefinitions();
  EXPECT_TRUE(db->IsCheckedOut(0));
  EXPECT_TRUE(db->IsCheckOutActive(0));
  EXPECT_TRUE(db->IsCheckedOut(1));
  EXPECT_FALSE(db->IsCheckOutActive(1));
}

// A definition file holds one definition as the engine stores it; importing it takes that definition and nothing
// else of the file (no batch types, no other definition).
TEST(EngineDefinitionFile, AnExportedDefinitionImportsWholeAndAlone) {
  CTwoProjects f;
  f.setup->OpenProject(f.setupPath);
  const QString file = QDir(QvTest::NewTempDir()).filePath("Invoice.qvdot");
  Qel::CPtr<IDocumentTemplatesDB> setupDefinitions = f.setup->GetDocumentDefinitions();
  ExportDefinitionToFile(*setupDefinitions, setupDefinitions->GetAt(0).Get(), file);
  EXPECT_FALSE(QFile::exists(file + ".partial"));
  // Written once: an existing file is not written over.
  const QByteArray written = FileHash(file);
  try {
    // The second attempt exports a different definition, "Receipt", so writing over the file would
    // change its hash.
    ExportDefinitionToFile(*setupDefinitions, setupDefinitions->GetAt(1).Get(), file);
    ADD_FAILURE() << "written over";
  } catch (const Qel::CError& error) {
    EXPECT_EQ(error.Key().Q(), "ERR_EN_FILE_EXISTS");
  }
  EXPECT_EQ(FileHash(file), written);
  f.setup->CloseProject();

  Qel::CPtr<IDocumentTemplatesDB> db = f.workspace->GetDocumentDefinitions();
  const Qel::CArray<Qel::CUnicodeString> taken = ImportDefinitionsFromFile(*db, DFK_DefinitionFile, file, 0);
  ASSERT_EQ(taken.GetSize(), 1);
  EXPECT_EQ(taken[0].Q(), "Invoice");
  ASSERT_EQ(db->GetCount(), 2) << "Receipt stayed in the other project";
  EXPECT_EQ(Dump(db->GetAt(0)).toStdString(), f.setupDump.toStdString());
  EXPECT_EQ(db->GetAt(0)->GetId(), f.invoiceId) << "documents stay bound to the replaced definition";
  ASSERT_EQ(f.workspace->GetBatchTypes()->GetCount(), 1) << "no batch type comes with a definition";

  // Into a project without it the definition is added, with the same content.
  CProjectFixture other;
  Qel::CPtr<IDocumentTemplatesDB> otherDb = other.workspace->GetDocumentDefinitions();
  EXPECT_EQ(ImportDefinitionsFromFile(*otherDb, DFK_DefinitionFile, file, 0).GetSize(), 1);
  ASSERT_EQ(otherDb->GetCount(), 1);
  EXPECT_EQ(Dump(otherDb->GetAt(0)).toStdString(), f.setupDump.toStdString());
  const QString path = other.workspace->GetPath().Q();
  other.workspace->CloseProject();
  other.workspace->OpenProject(path);
  EXPECT_EQ(Dump(other.workspace->GetDocumentDefinitions()->GetAt(0)).toStdString(), f.setupDump.toStdString());
}

TEST(EngineDefinitionFile, WhatIsNoDefinitionFileOfThisProgramIsRefusedAndNothingChanges) {
  CTwoProjects f;
  const QString bad = QvTest::NewTempDir();
  CProjectFixture empty;
  const QString emptyPath = empty.workspace->GetPath().Q();
  // Closed without any definition added, this is a sound project file with nothing to import,
  // which the last case needs.
  empty.workspace->CloseProject();
  struct CCase {
    const char* name;
    int kind;
    std::function<QString()> make;
    const char* error;
  };
  // The first two cases pass a sound file under kinds 0 and 2, so only the kind can be the reason
  // for refusal. The cases with kind 3 get as far as looking at the file.
  const CCase cases[] = {
      {"another product's form", 0, [&] { return f.setupPath; }, "ERR_EN_DEFINITION_FILE_KIND_NOT_SUPPORTED"},
      {"another product's batch file", 2, [&] { return f.setupPath; }, "ERR_EN_DEFINITION_FILE_KIND_NOT_SUPPORTED"},
      {"missing", 3, [&] { return QDir(bad).filePath("none.qvdot"); }, "ERR_EN_DEFINITION_FILE_NOT_FOUND"},
      {"folder", 3, [&] { return bad; }, "ERR_EN_UPDATE_SOURCE_NOT_A_FILE"},
      {"pipe", 3,
       [&] {
         const QString path = QDir(bad).filePath("pipe.qvdot");
         mkfifo(path.toLocal8Bit().constData(), 0600);
         return path;
       },
       "ERR_EN_UPDATE_SOURCE_NOT_A_FILE"},
      {"text", 3,
       [&] {
         const QString path = QDir(bad).filePath("text.qvdot");
         QFile file(path);
         file.open(QIODevice::WriteOnly);
         file.write("<definition name=\"Invoice\"/>\n");
         return path;
       },
       "ERR_EN_NOT_A_DEFINITION_FILE"},
      {"cut short", 3,
       [&] {
         const QString path = QDir(bad).filePath("short.qvdot");
         QFile::copy(f.setupPath, path);
         QFile::resize(path, QFileInfo(path).size() / 2 + 100);
         return path;
       },
       "ERR_EN_DEFINITION_FILE_DAMAGED"},
      {"no definition", 3, [&] { return emptyPath; }, "ERR_EN_DEFINITION_FILE_EMPTY"},
  };
  const QString before = DumpAll(f.workspace.Get());
  for (const CCase& c : cases) {
    try {
      ImportDefinitionsFromFile(*f.workspace->GetDocumentDefinitions(), c.kind, c.make(), 0);
      ADD_FAILURE() << c.name << ": taken";
    } catch (const Qel::CError& error) {
      EXPECT_EQ(error.Key().Q().toStdString(), c.error) << c.name;
    }
    // The comparison follows each case, so a change is reported under the name of the case that
    // first caused it.
    EXPECT_EQ(DumpAll(f.workspace.Get()).toStdString(), before.toStdString()) << c.name;
  }
}

}  // namespace QV_FILE_NS
