// How forms show a field, as its definition keeps it: the caption, the fonts of field and caption, the greyed look
// and the image a picture shows. Kept through reopening, one undo step each, refused when a file holds what this engine
// never writes, and added to an older file without losing it.

#include "EngineDefinitions.h"
#include "EngineTestSupport.h"
#include "QelError.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace FormsController;
using EngineTest::CProjectFixture;

namespace {

// A project with one definition whose first section holds a text field, Total, and a picture
// field, Signature. Having both kinds lets a test set a value on one and check that the other is
// unaffected.
struct CPresentationFixture : CProjectFixture {
  CPresentationFixture() {
    definition = workspace->GetDocumentDefinitions()->AddNew("Invoice");
    Qel::CPtr<ITemplateNodes> sections = definition->GetTemplateNodes();
    // Works whether or not a new definition comes with a section: the first one is used, and one
    // is created only when there is none.
    Qel::CPtr<ITemplateNode> head = sections->GetCount() ? sections->GetAt(0) : sections->CreateNode(TNT_Section);
    head->GetChildNodes()->CreateNode(TNT_Text, "Total");
    head->GetChildNodes()->CreateNode(TNT_Picture, "Signature");
    // Building the fields must not count as undo steps, because the tests undo until nothing is
    // left and check that point.
    definition->GetUndoStack()->Clear();
  }
  // Looks the node up in the current definition, so after Reopen or ExecSql a test calls it again
  // instead of using a node it fetched earlier.
  Qel::CPtr<ITemplateNode> Node(const char* name) { return definition->GetTemplateNodes()->FindByName(name); }
  // Closes the project and reads it back from its file, so that what the test sees next comes from
  // storage. The definition is fetched anew, and index 0 is enough because the fixture makes just
  // one.
  void Reopen() {
    const QString path = workspace->GetPath();
    workspace->CloseProject();
    workspace->OpenProject(path);
    definition = workspace->GetDocumentDefinitions()->GetAt(0);
  }
  // Runs SQL on the closed file and opens it again.
  void ExecSql(const QStringList& statements) {
    const QString path = workspace->GetPath();
    definition.Release();
    workspace->CloseProject();
    {
      QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "presentation-poke");
      db.setDatabaseName(path);
      ASSERT_TRUE(db.open());
      QSqlQuery q(db);
      for (const QString& sql : statements) ASSERT_TRUE(q.exec(sql)) << sql.toStdString();
    }
    // Qt wants no QSqlDatabase or QSqlQuery of a connection left when it is removed, so the block
    // above ends first. Removing it frees the name for the next call.
    QSqlDatabase::removeDatabase("presentation-poke");
    workspace->OpenProject(path);
    definition = workspace->GetDocumentDefinitions()->GetAt(0);
  }
  Qel::CPtr<IDocumentTemplate> definition;
};

// Sets each value to something other than its default, reopens the file, and reads everything back
// through newly fetched nodes.
TEST(FieldPresentation, CaptionFontsGreyAndPictureKindAreKeptThroughReopening) {
  CPresentationFixture f;
  Qel::CPtr<ITemplateNode> total = f.Node("Total");
  EXPECT_TRUE(total->GetTitle().IsEmpty());
  EXPECT_EQ(total->GetFormStyle()->GetFont()->GetSize(), FontSizeNotSet) << "nothing set: the reader's choice";
  EXPECT_EQ(f.Node("Signature")->GetPictureImageKind(), PIK_Image);
  total->SetTitle("  Total & tax\nincluded  ");
  total->GetFormStyle()->GetCaptionFont()->SetFaceName("DejaVu Serif");
  total->GetFormStyle()->GetCaptionFont()->SetSize(14);
  total->GetFormStyle()->GetCaptionFont()->SetStyle(FS_Bold | FS_Italic);
  // Only the size of the field's own font is set, while the caption font got a face, a size and a
  // style. The empty face name checked after reopening shows that the two fonts are stored apart.
  total->GetFormStyle()->GetFont()->SetSize(9);
  total->SetGreyed(true);
  f.Node("Signature")->SetPictureImageKind(PIK_Grey);

  f.Reopen();
  total = f.Node("Total");
  EXPECT_EQ(total->GetTitle().Q(), "Total & tax\nincluded") << "kept trimmed, with its line break";
  Qel::CPtr<IFontSettings> caption = total->GetFormStyle()->GetCaptionFont();
  EXPECT_EQ(caption->GetFaceName().Q(), "DejaVu Serif");
  EXPECT_EQ(caption->GetSize(), 14);
  EXPECT_EQ(caption->GetStyle(), FS_Bold | FS_Italic);
  EXPECT_EQ(total->GetFormStyle()->GetFont()->GetSize(), 9);
  EXPECT_TRUE(total->GetFormStyle()->GetFont()->GetFaceName().IsEmpty()) << "the field's font is its own";
  EXPECT_TRUE(total->IsGreyed());
  EXPECT_FALSE(f.Node("Signature")->IsGreyed());
  EXPECT_EQ(f.Node("Signature")->GetPictureImageKind(), PIK_Grey);
  EXPECT_EQ(total->GetPictureImageKind(), PIK_Image) << "only a picture has a kind of its own";
  // Reading the kind of a text field gives PIK_Image, but setting one throws.
  EXPECT_THROW(total->SetPictureImageKind(PIK_Blank), Qel::CException);
}

// Five setter calls leave three steps, since the second SetGreyed(true) and the second
// SetTitle("Sum") change nothing. The undos take back the grey look, then the caption size, then
// the title, and the redo brings back the title first.
TEST(FieldPresentation, EachChangeIsOneUndoStepAndAChangeToTheSameIsNone) {
  CPresentationFixture f;
  Qel::CPtr<ITemplateNode> total = f.Node("Total");
  Qel::CPtr<IUndoStack> undo = f.definition->GetUndoStack();
  total->SetTitle("Sum");
  total->GetFormStyle()->GetCaptionFont()->SetSize(12);
  total->SetGreyed(true);
  total->SetGreyed(true);
  total->SetTitle("Sum");
  undo->Undo();
  EXPECT_FALSE(total->IsGreyed());
  EXPECT_EQ(total->GetFormStyle()->GetCaptionFont()->GetSize(), 12);
  undo->Undo();
  EXPECT_EQ(total->GetFormStyle()->GetCaptionFont()->GetSize(), FontSizeNotSet);
  EXPECT_EQ(total->GetTitle().Q(), "Sum");
  undo->Undo();
  EXPECT_TRUE(total->GetTitle().IsEmpty());
  EXPECT_FALSE(undo->CanUndo()) << "setting a value it already has recorded nothing";
  undo->Redo();
  EXPECT_EQ(total->GetTitle().Q(), "Sum");
}

// Hiding a field twice makes one step, so a single undo shows it again and empties the stack. Both
// states, hidden and shown again, are then carried through a reopening.
TEST(FieldPresentation, AFieldTakenOffTheFormStaysInTheDefinitionOneUndoStepAndThroughReopening) {
  CPresentationFixture f;
  Qel::CPtr<ITemplateNode> total = f.Node("Total");
  EXPECT_TRUE(total->IsShownOnForm()) << "new fields are on the form";
  total->SetShownOnForm(false);
  total->SetShownOnForm(false);
  EXPECT_FALSE(total->IsShownOnForm());
  EXPECT_TRUE(f.Node("Signature")->IsShownOnForm());
  f.definition->GetUndoStack()->Undo();
  EXPECT_TRUE(total->IsShownOnForm());
  EXPECT_FALSE(f.definition->GetUndoStack()->CanUndo()) << "the second call changed nothing";
  f.definition->GetUndoStack()->Redo();
  // The redo above has hidden the field again, so it is the hidden state that has to come back
  // from the file.
  f.Reopen();
  EXPECT_FALSE(f.Node("Total")->IsShownOnForm());
  EXPECT_TRUE(f.Node("Total")->GetParent()) << "still a field of its section";
  f.Node("Total")->SetShownOnForm(true);
  f.Reopen();
  EXPECT_TRUE(f.Node("Total")->IsShownOnForm());
}

// The same kinds of bounds are tried twice: through the setters, which must throw, and as values
// written straight into the file, which must be refused on reading.
TEST(FieldPresentation, ValuesOutsideTheirBoundsAreRefusedWhenSetAndWhenRead) {
  CPresentationFixture f;
  Qel::CPtr<ITemplateNode> total = f.Node("Total");
  EXPECT_THROW(total->SetTitle(QString(MaxFieldTitleLength + 1, QChar('a'))), Qel::CError);
  EXPECT_THROW(total->GetFormStyle()->GetFont()->SetSize(0), Qel::CError);
  EXPECT_THROW(total->GetFormStyle()->GetFont()->SetFaceName(QString(300, QChar('f'))), Qel::CError);
  // The refused title was not stored, not even cut to length.
  EXPECT_TRUE(total->GetTitle().IsEmpty());

  // Each entry is an SQL assignment that spoils one column, for example "UPDATE qv_template_nodes
  // SET font_size = 0 WHERE name = 'Signature'".
  const char* damages[] = {"picture_kind = 3", "font_size = 0", "caption_size = 5000", "caption_style = 8",
                           "font_style = -1"};
  for (const char* damage : damages) {
    SCOPED_TRACE(damage);
    // Every damage gets a project of its own, so that a refusal can only come from the one column
    // changed.
    CPresentationFixture d;
    d.ExecSql({QString("UPDATE qv_template_nodes SET %1 WHERE name = 'Signature'").arg(damage)});
    try {
      // The error is expected here, when the nodes are read. ExecSql has already reopened the
      // project outside the try block, so an exception from the opening would fail the test.
      d.definition->GetTemplateNodes()->GetCount();
      ADD_FAILURE() << "read";
    } catch (const Qel::CError& e) {
      EXPECT_EQ(e.Key().Q(), "ERR_EN_DEFINITION_DAMAGED");
    }
  }
  CPresentationFixture d;
  d.ExecSql({QString("UPDATE qv_template_nodes SET title = '%1' WHERE name = 'Total'")
                 .arg(QString(MaxFieldTitleLength + 1, QChar('t')))});
  // One character over the limit is refused on reading, as it is by SetTitle above.
  EXPECT_THROW(d.definition->GetTemplateNodes()->GetCount(), Qel::CError) << "a caption longer than any written";
}

// Opens a file marked with schema version 18 in two states, with the newer columns present and
// with them dropped. The upgrade has to add the columns where they are missing and leave their
// contents alone where they are not.
TEST(FieldPresentation, AFileOfTheStepBeforeGetsTheColumnsAndKeepsWhatItAlreadyHas) {
  CPresentationFixture f;
  f.Node("Total")->SetTitle("Sum");
  // Set back to the step before, once with the columns gone and once with them still there (an upgrade begun
  // again): both open, the second keeps its caption.
  f.ExecSql({"UPDATE qv_meta SET value = '18' WHERE key = 'schema_version'"});
  EXPECT_EQ(f.Node("Total")->GetTitle().Q(), "Sum");
  QStringList drop;
  // One statement for each column, because SQLite drops a single column per ALTER TABLE.
  for (const char* column : {"title", "font_face", "font_size", "font_style", "caption_face", "caption_size",
                             "caption_style", "picture_kind"})
    drop << QString("ALTER TABLE qv_template_nodes DROP COLUMN %1").arg(column);
  // The version is set back a second time, since the project has been opened in between.
  drop << "UPDATE qv_meta SET value = '18' WHERE key = 'schema_version'";
  f.ExecSql(drop);
  Qel::CPtr<ITemplateNode> total = f.Node("Total");
  // The title "Sum" went with its column, so the column added by the upgrade gives the default, an
  // empty caption.
  EXPECT_TRUE(total->GetTitle().IsEmpty());
  EXPECT_EQ(f.Node("Signature")->GetPictureImageKind(), PIK_Image);
  // Shows that the added columns can be written and read back, not only that the file opens.
  total->SetTitle("Again");
  f.Reopen();
  EXPECT_EQ(f.Node("Total")->GetTitle().Q(), "Again");
}

}  // namespace

}  // namespace QV_FILE_NS
