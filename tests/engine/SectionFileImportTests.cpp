// Taking one section from another project file or from a definition file: the copy brings its fields, pages with
// their images, blocks and rules into the edited definition as one undo step, and a file that is no sound project
// (or asks for more than may be read) is refused with the definition as it was.

#include "EngineDefinitionEdits.h"
#include "EngineDefinitionFiles.h"
#include "EngineRules.h"
#include "EngineTestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <gtest/gtest.h>
#include <functional>
#include <sys/stat.h>

namespace QV_FILE_NS {

using namespace FormsController;
using namespace EngineTest;

namespace {

// Copies sections from a project or definition file into an open target definition and compares
// text dumps taken before and after. The fixture writes the source project to disk, exports it,
// closes it and leaves the target with an empty undo stack, so tests can tell whether an import
// added a step. Dumps hold names, sizes, image hashes and rule fields but no ids, which lets them
// be compared across files and after reopening. The read limits are shared static state: the
// refusal test changes them and the fixture's destructor restores the defaults.
Qel::CPtr<ISectionTemplate> SecFileSection(IDocumentTemplate* definition, int index) {
  const Qel::CPtr<ITemplateNode> node = definition->GetTemplateNodes()->GetAt(index);
  return Qel::CPtr<ISectionTemplate>(dynamic_cast<ISectionTemplate*>(node.Get()));
}

// Sections, their fields (nested), pages with image hashes and blocks, and rules with the fields they name.
QString SecFileDump(IDocumentTemplate* definition) {
  QStringList out;
  // A std::function held by name, because the lambda has to call itself for nested fields. Each
  // level adds two spaces, so N inside G appears as "    N".
  std::function<void(ITemplateNodes*, const QString&)> nodes = [&](ITemplateNodes* list, const QString& indent) {
    // A null child list ends the recursion just as an empty one does.
    for (int i = 0; list && i < list->GetCount(); ++i) {
      const Qel::CPtr<ITemplateNode> node = list->GetAt(i);
      out << indent + node->GetName().Q();
      nodes(node->GetChildNodes().Get(), indent + "  ");
    }
  };
  for (int s = 0; s < definition->GetTemplateNodes()->GetCount(); ++s) {
    const Qel::CPtr<ISectionTemplate> section = SecFileSection(definition, s);
    out << "section " + section->GetName().Q();
    nodes(section->GetFields().Get(), "  ");
    for (int p = 0; p < section->GetPageTemplates()->GetCount(); ++p) {
      const Qel::CPtr<IPageTemplate> page = section->GetPageTemplates()->GetAt(p);
      // The hash covers the stored image bytes, so two page lines are equal only when format, size
      // and image data all agree.
      out << QString("  page %1 %2x%3 %4")
                 .arg(page->GetImageFormat().Q())
                 .arg(page->GetImageSize().width())
                 .arg(page->GetImageSize().height())
                 .arg(QString(QCryptographicHash::hash(page->GetImageData(), QCryptographicHash::Sha1).toHex()));
      for (int b = 0; b < page->GetBlocks()->GetCount(); ++b) {
        const Qel::CPtr<ITemplateNode> field = page->GetBlocks()->GetAt(b)->GetTemplateNode();
        // A block without a field is written as "-", so a link lost in copying changes the dump.
        out << "    block " + (field ? field->GetName().Q() : QString("-"));
      }
    }
    for (int r = 0; r < section->GetRuleDefs()->GetCount(); ++r) {
      const Qel::CPtr<IRuleDef> rule = section->GetRuleDefs()->GetAt(r);
      out << "  rule " + rule->GetName().Q() + " " + GetRuleSettings(rule.Get()).fields.join(',');
    }
  }
  return out.join('\n');
}

QByteArray SecFileHash(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1);
}

// Edits a copy of a project file with plain SQL, as someone handing over a doctored file would.
void SecFileDoctor(const QString& path, const QString& sql) {
  // A named connection leaves Qt's default connection untouched.
  const QString name = "secfile-doctor";
  {
    // The inner scope destroys the query and the database handle before removeDatabase, which must
    // not run while either still uses the connection.
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", name);
    db.setDatabaseName(path);
    ASSERT_TRUE(db.open());
    QSqlQuery q(db);
    ASSERT_TRUE(q.exec(sql)) << sql.toStdString();
    db.close();
  }
  QSqlDatabase::removeDatabase(name);
}

// "Source" (sections "Main": page, field A, group G holding N, a rule naming A and N; and "Back": page, field B)
// in a project file of its own and exported to a definition file; "Target" in the open project already has a
// section "Main" and a field A.
struct CSecFileProjects : CProjectFixture {
  CSecFileProjects() : images(QvTest::NewTempDir()) {
    // The two images differ in size, 90x60 and 70x50, so a dump line shows which one a page holds.
    const QString first = WriteImage(images, "first.png", MakeImage(90, 60, 3));
    const QString second = WriteImage(images, "second.png", MakeImage(70, 50, 8));
    {
      // A second workspace beside the open one. It is closed at the end of this block, so tests
      // read its files as files of a project that is not open.
      Qel::CPtr<IProject> other = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
      other->CreateProject(QvTest::NewTempDir(), "Other", 0);
      const Qel::CPtr<IDocumentTemplate> source = other->GetDocumentDefinitions()->AddNew("Source");
      if (source->GetTemplateNodes()->GetCount() == 0) source->GetTemplateNodes()->CreateNode(TNT_Section, "Main");
      const Qel::CPtr<ISectionTemplate> main = SecFileSection(source.Get(), 0);
      main->SetName("Main");
      main->GetPageTemplates()->AddNew(first)->GetBlocks()->CreateField(TNT_Text, {Qel::CRect(1, 1, 9, 9)}, "A");
      // N sits one level down, so an import has to bring nested fields as well as those directly
      // in the section.
      main->GetChildren()->CreateNode(TNT_Group, "G")->GetChildNodes()->CreateNode(TNT_Number, "N");
      CRuleSettings settings;
      // One name will be taken in the target and the other free, so the copied rule must read
      // "A1,N": one reference follows a rename, the other stays.
      settings.fields = QStringList({"A", "N"});
      SetRuleSettings(main->GetRuleDefs()->Add("R", RuleTypeRequired).Get(), settings);
      source->GetTemplateNodes()->CreateNode(TNT_Section, "Back");
      SecFileSection(source.Get(), 1)
          ->GetPageTemplates()
          ->AddNew(second)
          ->GetBlocks()
          ->CreateField(TNT_Text, {Qel::CRect(2, 2, 8, 8)}, "B");
      // Taken while the source is open; the tests later compare against this text without the
      // source definition.
      sourceDump = SecFileDump(source.Get());
      definitionFile = QDir(QvTest::NewTempDir()).filePath("Source.qvdot");
      ExportDefinitionToFile(*other->GetDocumentDefinitions(), source.Get(), definitionFile);
      // The export and the path both need the open project, so they come before CloseProject.
      projectFile = other->GetPath().Q();
      other->CloseProject();
    }
    target = workspace->GetDocumentDefinitions()->AddNew("Target");
    if (target->GetTemplateNodes()->GetCount() == 0) target->GetTemplateNodes()->CreateNode(TNT_Section, "Main");
    SecFileSection(target.Get(), 0)->SetName("Main");
    // Another field A on another image. The name clash forces the copy's A to become A1, and the
    // different picture shows that the copied page did not take the target's image.
    SecFileSection(target.Get(), 0)
        ->GetPageTemplates()
        ->AddNew(second)
        ->GetBlocks()
        ->CreateField(TNT_Text, {Qel::CRect(1, 1, 5, 5)}, "A");
    // Drops the steps made by this setup. From here a single Undo leads back to this state, and
    // CanUndo stays false until something is really changed.
    target->GetUndoStack()->Clear();
  }
  // The limits outlive the fixture, so a tight value from one test would otherwise apply to the
  // next.
  ~CSecFileProjects() { CSectionSourceFile::Limits() = {}; }
  QString images;
  QString projectFile, definitionFile, sourceDump;
  Qel::CPtr<IDocumentTemplate> target;
};

// One line per definition, such as "Source: Main, Back", in the order the opened file lists them.
QStringList SecFileListing(const CSectionSourceFile& file) {
  QStringList out;
  for (const auto& definition : file.Definitions()) {
    QStringList sections;
    for (const auto& section : definition.sections) sections << section.name.Q();
    out << definition.name.Q() + ": " + sections.join(", ");
  }
  return out;
}

}  // namespace

TEST(EngineSectionFileImport, ASectionOfAnotherProjectOrADefinitionFileIsCopiedWithItsImagesAsOneUndoStep) {
  // Both kinds of file must give the same result. A fresh fixture for each round keeps the first
  // import out of the second.
  for (const bool fromDefinitionFile : {false, true}) {
    SCOPED_TRACE(fromDefinitionFile ? "definition file" : "project file");
    CSecFileProjects f;
    const QString path = fromDefinitionFile ? f.definitionFile : f.projectFile;
    const QByteArray fileBefore = SecFileHash(path);
    const QString targetBefore = SecFileDump(f.target.Get());
    {
      // The opened file lives in this inner block and is released before the project is closed and
      // the file is hashed again. The source reference below points into it and must not be used
      // after the block.
      std::unique_ptr<CSectionSourceFile> file =
          CSectionSourceFile::Open(*f.workspace->GetDocumentDefinitions(), Qel::CUnicodeString(path));
      EXPECT_EQ(SecFileListing(*file), QStringList({"Source: Main, Back"}));
      const auto& source = file->Definitions().at(0);
      // Definition and section are chosen by the ids the opened file lists, not by their position.
      const Qel::CPtr<ISectionTemplate> copy =
          ImportSectionFromFile(f.target.Get(), *file, source.id, source.sections.at(0).id);
      ASSERT_TRUE(copy);
      // Taken names get a number, and the rule follows the renamed copy; the page shows the file's image.
      const QString expected = targetBefore + "\n" + QStringList({"section Main1", "  A1", "  G", "    N"}).join('\n');
      const QString after = SecFileDump(f.target.Get());
      EXPECT_TRUE(after.startsWith(expected)) << after.toStdString();
      // The part of the source dump before "section Back" is all of Main: its fields, page, block
      // and rule.
      const QString sourceMain = f.sourceDump.section("section Back", 0, 0);
      // Cuts out the single page line, "  page png 90x60 " followed by the hash. Finding this
      // whole line in the target's dump proves that the image bytes arrived unchanged.
      const QString copiedPage = sourceMain.mid(sourceMain.indexOf("  page")).section("\n", 0, 0);
      EXPECT_TRUE(copiedPage.startsWith("  page png 90x60 ")) << copiedPage.toStdString();
      EXPECT_TRUE(after.contains(copiedPage + "\n    block A1")) << after.toStdString();
      // The copy is appended as the last section and a section's rules come last in its dump, so
      // the rule line must end the text.
      EXPECT_TRUE(after.endsWith("  rule R A1,N")) << after.toStdString();
      // One step back and forth.
      f.target->GetUndoStack()->Undo();
      // A single Undo has to remove the section, fields, page, block and rule together.
      EXPECT_EQ(SecFileDump(f.target.Get()).toStdString(), targetBefore.toStdString());
      f.target->GetUndoStack()->Redo();
      EXPECT_EQ(SecFileDump(f.target.Get()).toStdString(), after.toStdString());
      // The second section too, from the same opened file.
      ImportSectionFromFile(f.target.Get(), *file, source.id, source.sections.at(1).id);
      // The target's own Main, the copy Main1 that Redo brought back, and now Back.
      EXPECT_EQ(f.target->GetTemplateNodes()->GetCount(), 3);
    }
    const QString imported = SecFileDump(f.target.Get());
    // What was taken is the project's own: it is there after reopening, and the file was only read.
    const QString projectPath = f.workspace->GetPath().Q();
    // The definition pointer is dropped before its project closes and is found again by name
    // afterwards.
    f.target = nullptr;
    f.workspace->CloseProject();
    f.workspace->OpenProject(Qel::CUnicodeString(projectPath));
    const Qel::CPtr<IDocumentTemplatesDB> definitions = f.workspace->GetDocumentDefinitions();
    for (int i = 0; i < definitions->GetCount(); ++i)
      if (definitions->GetAt(i)->GetName().Q() == "Target") f.target = definitions->GetAt(i);
    ASSERT_TRUE(f.target);
    EXPECT_EQ(SecFileDump(f.target.Get()).toStdString(), imported.toStdString());
    EXPECT_EQ(SecFileHash(path), fileBefore);
  }
}

TEST(EngineSectionFileImport, AFileThatIsNoSoundProjectOrTooBigIsRefusedAndTheDefinitionStaysAsItWas) {
  CSecFileProjects f;
  const QString bad = QvTest::NewTempDir();
  // A project to which no definition is added; closed again, its file opens properly but offers no
  // section to take.
  CProjectFixture empty;
  const QString emptyPath = empty.workspace->GetPath().Q();
  empty.workspace->CloseProject();
  using CLimits = CSectionSourceFile::CLimits;
  // make runs when its case is reached, inside the try block and after the limits are set, so a
  // case's file does not exist before its turn.
  struct CCase {
    const char* name;
    std::function<QString()> make;
    CLimits limits;
    const char* error;
  };
  // Cases that damage a file work on a copy, because later cases still need the sound project
  // file.
  const auto copyOf = [&](const char* name) {
    const QString path = QDir(bad).filePath(name);
    QFile::copy(f.projectFile, path);
    return path;
  };
  // Empty limits mean the defaults. The last three cases each set one value far below what the
  // source holds, such as 1 section allowed against its two, and leave the others roomy, so the
  // refusal comes from that one limit.
  const CCase cases[] = {
      {"missing", [&] { return QDir(bad).filePath("none.qvproj"); }, {}, "ERR_EN_PROJECT_FILE_NOT_FOUND"},
      {"folder", [&] { return bad; }, {}, "ERR_EN_SECTION_SOURCE_NOT_A_FILE"},
      {"pipe",
       [&] {
         const QString path = QDir(bad).filePath("pipe.qvproj");
         // Opening a pipe for reading waits until someone writes to it, so the refusal has to come
         // before any such open, or the test would hang here.
         mkfifo(path.toLocal8Bit().constData(), 0600);
         return path;
       },
       {},
       "ERR_EN_SECTION_SOURCE_NOT_A_FILE"},
      {"text",
       [&] {
         // The name has a definition file's ending but the content is plain text, so the refusal
         // must rest on the content.
         const QString path = QDir(bad).filePath("text.qvdot");
         QFile file(path);
         file.open(QIODevice::WriteOnly);
         file.write("<section name=\"Main\"/>\n");
         return path;
       },
       {},
       "ERR_EN_NOT_A_PROJECT_FILE"},
      {"cut short",
       [&] {
         const QString path = copyOf("short.qvproj");
         // Keeps the start of the file, so it is still recognised as a project file and must be
         // reported as damaged: 40000 bytes would shrink to 20100.
         QFile::resize(path, QFileInfo(path).size() / 2 + 100);
         return path;
       },
       {},
       "ERR_EN_PROJECT_FILE_DAMAGED"},
      {"no section", [&] { return emptyPath; }, {}, "ERR_EN_DEFINITION_FILE_EMPTY"},
      {"the open project", [&] { return f.workspace->GetPath().Q(); }, {}, "ERR_EN_SECTION_SOURCE_IS_OPEN_PROJECT"},
      {"too many sections", [&] { return f.projectFile; }, CLimits{1, 200000, 1 << 20, 1 << 20},
       "ERR_EN_SECTION_SOURCE_TOO_BIG"},
      {"too many rows", [&] { return f.projectFile; }, CLimits{20, 2, 1 << 20, 1 << 20},
       "ERR_EN_SECTION_SOURCE_TOO_BIG"},
      {"too big an image", [&] { return f.projectFile; }, CLimits{20, 200000, 100, 1 << 20},
       "ERR_EN_SECTION_SOURCE_TOO_BIG"},
  };
  const QString before = SecFileDump(f.target.Get());
  for (const CCase& c : cases) {
    // Assigned for every case, so a case with empty limits goes back to the defaults whatever ran
    // before it.
    CSectionSourceFile::Limits() = c.limits;
    // Opening and importing share the block, so a refusal from either step counts. Reaching
    // ADD_FAILURE means that nothing was thrown; it records the failure and lets the remaining
    // cases run.
    try {
      std::unique_ptr<CSectionSourceFile> file =
          CSectionSourceFile::Open(*f.workspace->GetDocumentDefinitions(), Qel::CUnicodeString(c.make()));
      const auto& source = file->Definitions().at(0);
      ImportSectionFromFile(f.target.Get(), *file, source.id, source.sections.at(0).id);
      ADD_FAILURE() << c.name << ": taken";
    } catch (const Qel::CError& error) {
      EXPECT_EQ(error.Key().Q().toStdString(), c.error) << c.name;
    }
    EXPECT_EQ(SecFileDump(f.target.Get()).toStdString(), before.toStdString()) << c.name;
    // An equal dump alone would not reveal an import that was begun and rolled back but left an
    // undo step behind.
    EXPECT_FALSE(f.target->GetUndoStack()->CanUndo()) << c.name;
  }
}

TEST(EngineSectionFileImport, ParentsThatNameEachOtherInARingNeitherLoopNorComeAlong) {
  CSecFileProjects f;
  int64_t mainId = 0;
  {
    std::unique_ptr<CSectionSourceFile> original =
        CSectionSourceFile::Open(*f.workspace->GetDocumentDefinitions(), Qel::CUnicodeString(f.projectFile));
    // The id is read from the untouched file, because the first doctored copy no longer lists
    // Main. It stays valid there, since the copies are made byte for byte and the SQL changes
    // parent_id alone.
    mainId = original->Definitions().at(0).sections.at(0).id;
  }
  const QString folder = QvTest::NewTempDir();
  // Copies, edits and then opens. The edit closes its database connection first, so the opened
  // file already contains the changed row.
  const auto doctored = [&](const char* name, const QString& sql) {
    const QString path = QDir(folder).filePath(name);
    QFile::copy(f.projectFile, path);
    SecFileDoctor(path, sql);
    return CSectionSourceFile::Open(*f.workspace->GetDocumentDefinitions(), Qel::CUnicodeString(path));
  };
  const QString before = SecFileDump(f.target.Get());
  {
    // The section names its own group as its parent: it is no section to take, even by its old key.
    std::unique_ptr<CSectionSourceFile> file =
        doctored("section-ring.qvproj",
                 "UPDATE qv_template_nodes SET parent_id = (SELECT id FROM qv_template_nodes WHERE name = 'G') "
                 "WHERE name = 'Main'");
    // Main now hangs below G, which itself hangs below Main, so it is no longer a top node and
    // only Back is offered.
    EXPECT_EQ(SecFileListing(*file), QStringList({"Source: Back"}));
    try {
      ImportSectionFromFile(f.target.Get(), *file, file->Definitions().at(0).id, mainId);
      ADD_FAILURE() << "taken";
    } catch (const Qel::CError& error) {
      // Asking for Main by its former id must fail like asking for a deleted object, and the
      // listing is therefore not the only guard.
      EXPECT_EQ(error.Key().Q(), "ERR_EN_OBJECT_DELETED");
    }
    EXPECT_EQ(SecFileDump(f.target.Get()).toStdString(), before.toStdString());
  }
  // G and N name each other: neither is below the section any more.
  std::unique_ptr<CSectionSourceFile> file =
      doctored("field-ring.qvproj",
               "UPDATE qv_template_nodes SET parent_id = (SELECT id FROM qv_template_nodes WHERE name = 'N') "
               "WHERE name = 'G'");
  // Main itself is intact in this file, so the import succeeds. G and N point at each other and
  // cannot be reached from Main, so a walk down from the section never enters the ring.
  ImportSectionFromFile(f.target.Get(), *file, file->Definitions().at(0).id, mainId);
  // An import appends its section, so the copy is the last one.
  const Qel::CPtr<ISectionTemplate> copy = SecFileSection(f.target.Get(), f.target->GetTemplateNodes()->GetCount() - 1);
  // A alone is left, renamed A1 because the target already has an A. The count is asserted first
  // so that reading index 0 is valid.
  ASSERT_EQ(copy->GetFields()->GetCount(), 1);
  EXPECT_EQ(copy->GetFields()->GetAt(0)->GetName().Q(), "A1");
}

}  // namespace QV_FILE_NS
