// Flexible layout descriptions of sections: a description file is read only when it is a regular text file within
// the limits, its lines are checked with their numbers, and applying descriptions to several sections is one change
// that makes and places the named fields, keeps the others, undoes as one step and, when one description cannot be
// applied, leaves the definition as it was.

#include "EngineFlexibleDescription.h"
#include "EngineTestSupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace QV_FILE_NS {

using namespace FormsController;
using namespace EngineTest;

namespace {

// Takes descriptions from text to a stored definition. Strings go to the parser and files to the
// reader, with the error key and reported line checked. The apply tests start from FlexDefinition,
// load a text into each section, apply, and compare FlexDump snapshots from before and after;
// undo, redo and reopening are judged by the same snapshots. Loading must come first, since
// applying a section with nothing loaded is an error.
Qel::CPtr<ISectionTemplate> FlexSection(IDocumentTemplate* definition, int index) {
  const Qel::CPtr<ITemplateNode> node = definition->GetTemplateNodes()->GetAt(index);
  return Qel::CPtr<ISectionTemplate>(dynamic_cast<ISectionTemplate*>(node.Get()));
}

// ADD_FAILURE is used because a fatal ASSERT cannot stand in a function that returns a value. The
// file closes on return, before the caller uses the path.
QString FlexWrite(const QString& folder, const QString& name, const QByteArray& bytes) {
  const QString path = QDir(folder).filePath(name);
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) ADD_FAILURE() << path.toStdString();
  file.write(bytes);
  return path;
}

// Each section: its name, whether it has a description, its fields with kind, and each field's blocks as
// page index and rectangle.
QStringList FlexDump(IDocumentTemplate* definition) {
  QStringList out;
  for (int s = 0; s < definition->GetTemplateNodes()->GetCount(); ++s) {
    const Qel::CPtr<ISectionTemplate> section = FlexSection(definition, s);
    const Qel::CPtr<IPageTemplates> pages = section->GetPageTemplates();
    out << section->GetName().Q() + (section->HasFlexibleDescription() ? " [described]" : "");
    for (int f = 0; f < section->GetFields()->GetCount(); ++f) {
      const Qel::CPtr<ITemplateNode> field = section->GetFields()->GetAt(f);
      QString line = QStringLiteral("  %1:%2").arg(field->GetName().Q()).arg(field->GetNodeType());
      for (const auto& block : field->GetBlocks()) {
        // Pages are matched by identity and printed from 1, as descriptions count them; -1 in a
        // dump means the block's page is not among the section's pages.
        int page = -1;
        for (int p = 0; p < pages->GetCount(); ++p)
          if (pages->GetAt(p).Get() == block->GetPageTemplate().Get()) page = p + 1;
        // Only the first rectangle of a region is printed, so a block needs at least one. Edges
        // become position and size: CRect(5, 5, 50, 20) prints as (5,5,45,15).
        const QRect r = block->GetRegion().front().Q();
        line += QStringLiteral(" p%1(%2,%3,%4,%5)").arg(page).arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
      }
      out << line;
    }
  }
  return out;
}

// A definition with sections Front (two pages, a field of the user's "Note") and Back (one page).
Qel::CPtr<IDocumentTemplate> FlexDefinition(IProject* project, const QString& folder) {
  const QString image = WriteImage(folder, "page.png", MakeImage(400, 300, 3));
  Qel::CPtr<IDocumentTemplate> definition = project->GetDocumentDefinitions()->AddNew("Claims");
  Qel::CPtr<ITemplateNodes> sections = definition->GetTemplateNodes();
  // A new definition may already hold a section; one is made only when there is none, and SetName
  // gives it the same name in both cases.
  if (sections->GetCount() == 0) sections->CreateNode(TNT_Section, "Front");
  FlexSection(definition.Get(), 0)->SetName("Front");
  sections->CreateNode(TNT_Section, "Back");
  const Qel::CPtr<IPageTemplates> front = FlexSection(definition.Get(), 0)->GetPageTemplates();
  front->AddNew(image)->GetBlocks()->CreateField(TNT_Text, {Qel::CRect(5, 5, 50, 20)}, "Note");
  front->AddNew(image);
  FlexSection(definition.Get(), 1)->GetPageTemplates()->AddNew(image);
  // Drops the setup steps, so the tests start with nothing to undo and count only their own steps.
  definition->GetUndoStack()->Clear();
  return definition;
}

const char kFlexFront[] =
    "# front side\n"
    "flexible-layout 1\n"
    "name Claim front\n"
    "number 7\n"
    "comment first line\n"
    "field text Amount page 1 at 10 20 100 30\n"
    "field checkmark \"Paid in full\" page 2 at 40 50 12 12\n"
    "field date Signed\n";
// Windows line ends: the carriage return must not spoil the last number of the rectangle.
const char kFlexBack[] =
    "flexible-layout 1\r\n"
    "field number Total page 1 at 1 2 3 4\r\n";

}  // namespace

TEST(FlexibleDescriptionText, LinesAreCheckedWithTheirNumbers) {
  const CFlexibleDescription good = ParseFlexibleDescription(kFlexFront, "front.mld");
  EXPECT_EQ(good.name, "Claim front");
  EXPECT_EQ(good.number, 7);
  EXPECT_EQ(good.comment, "first line");
  ASSERT_EQ(good.elements.size(), 3u);
  EXPECT_EQ(good.elements[1].name, "Paid in full");
  EXPECT_EQ(good.elements[1].nodeType, TNT_Checkmark);
  EXPECT_EQ(good.elements[1].page, 2);
  EXPECT_EQ(good.elements[1].rect, QRect(40, 50, 12, 12));
  // Page 0 is how an element says it has no placement, so a description may not write page 0
  // itself; the table below has that case.
  EXPECT_EQ(good.elements[2].page, 0);
  EXPECT_EQ(ParseFlexibleDescription(kFlexBack, "back.txt").elements.at(0).rect, QRect(1, 2, 3, 4));

  struct {
    const char* text;
    int line;
  } const bad[] = {
      {"", 1},
      {"field text A\n", 1},
      {"flexible-layout 2\n", 1},
      {"flexible-layout 1\n\nfield text\n", 3},
      {"flexible-layout 1\nfield memo A\n", 2},
      {"flexible-layout 1\nfield text A\nfield date a\n", 3},
      {"flexible-layout 1\nfield text \"open\n", 2},
      {"flexible-layout 1\nfield text A<B\n", 2},
      {"flexible-layout 1\nfield text A page 0 at 1 1 1 1\n", 2},
      {"flexible-layout 1\nfield text A page 1 at 1 1 0 1\n", 2},
      {"flexible-layout 1\nfield text A page 1 at 1 1 1 99999999\n", 2},
      {"flexible-layout 1\nfield text A page 1 at 1 1 1\n", 2},
      {"flexible-layout 1\nnumber -3\n", 2},
      {"flexible-layout 1\nlayout A\n", 2},
      {"flexible-layout 1\n# ok\nfield text A\x01\n", 3},
  };
  for (const auto& c : bad) {
    SCOPED_TRACE(c.text);
    try {
      ParseFlexibleDescription(QString::fromUtf8(c.text), "x.mld");
      ADD_FAILURE() << "taken";
    } catch (const Qel::CError& e) {
      EXPECT_EQ(e.Key().Q(), "ERR_EN_FLEXIBLE_DESCRIPTION_SYNTAX");
      ASSERT_EQ(e.Params().size(), 3u);
      EXPECT_EQ(e.Params()[1].Q(), QString::number(c.line));
      EXPECT_FALSE(e.GetMessageText().Q().contains("MSG_EN_"));
    }
  }
}

TEST(FlexibleDescriptionText, OnlyRegularTextFilesWithinTheLimitAreRead) {
  const QString folder = QvTest::NewTempDir();
  const QByteArray body("flexible-layout 1\nfield text \xC3\x84rger\n");
  QByteArray utf16le("\xFF\xFE"), utf16be("\xFE\xFF");
  // Each UTF-16 unit is split into two bytes behind the byte order mark, low byte first in one
  // array and high byte first in the other: U+00C4 becomes C4 00 and 00 C4.
  for (QChar c : QString::fromUtf8(body)) {
    utf16le.append(char(c.unicode() & 0xff)).append(char(c.unicode() >> 8));
    utf16be.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xff));
  }
  for (const QString& path : {FlexWrite(folder, "plain.mld", body), FlexWrite(folder, "bom.mld", "\xEF\xBB\xBF" + body),
                              FlexWrite(folder, "le.txt", utf16le), FlexWrite(folder, "be.txt", utf16be)}) {
    SCOPED_TRACE(path.toStdString());
    EXPECT_EQ(ParseFlexibleDescription(ReadFlexibleDescriptionFile(path), path).elements.at(0).name,
              QString::fromUtf8("\xC3\x84rger"));
  }

  // Nothing writes to this pipe, so a plain blocking open for reading would hang the test; the
  // reader must recognise it without waiting.
  const QString fifo = QDir(folder).filePath("pipe.mld");
  ASSERT_EQ(mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
  const QString huge = QDir(folder).filePath("huge.mld");
  {
    QFile file(huge);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("flexible-layout 1\n");
    // One byte above the limit, behind a valid header line, so that the size is what the reader
    // has to object to.
    ASSERT_TRUE(file.resize(FlexibleDescriptionLimits().fileBytes + 1));
  }
  // The binary case passes its length, 18 bytes of header line and 3 more, because a C string
  // would end at the zero byte. In latin1.mld, C4 followed by r is not valid UTF-8. odd.txt has a
  // byte left over after its UTF-16 units, and half.txt has the high surrogate D800 followed by A
  // instead of a low surrogate.
  struct {
    QString path;
    const char* key;
  } const refused[] = {
      {folder, "ERR_EN_FLEXIBLE_DESCRIPTION_NOT_A_FILE"},
      {fifo, "ERR_EN_FLEXIBLE_DESCRIPTION_NOT_A_FILE"},
      {QDir(folder).filePath("missing.mld"), "ERR_EN_FLEXIBLE_DESCRIPTION_UNREADABLE"},
      {huge, "ERR_EN_FLEXIBLE_DESCRIPTION_TOO_BIG"},
      {FlexWrite(folder, "binary.mld", QByteArray("flexible-layout 1\n\0\x01\x02", 21)),
       "ERR_EN_FLEXIBLE_DESCRIPTION_NOT_TEXT"},
      {FlexWrite(folder, "latin1.mld", "flexible-layout 1\nfield text \xC4rger\n"),
       "ERR_EN_FLEXIBLE_DESCRIPTION_NOT_TEXT"},
      {FlexWrite(folder, "odd.txt", utf16le + "x"), "ERR_EN_FLEXIBLE_DESCRIPTION_NOT_TEXT"},
      {FlexWrite(folder, "half.txt", QByteArray("\xFF\xFE\x00\xD8\x41\x00", 6)),
       "ERR_EN_FLEXIBLE_DESCRIPTION_NOT_TEXT"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.path.toStdString());
    try {
      ReadFlexibleDescriptionFile(c.path);
      ADD_FAILURE() << "read";
    } catch (const Qel::CError& e) {
      EXPECT_EQ(e.Key().Q(), c.key);
    }
  }
}

TEST(FlexibleDescriptionApply, TwoSectionsInOneStepKeepingTheUsersFields) {
  CProjectFixture fixture;
  const Qel::CPtr<IDocumentTemplate> definition = FlexDefinition(fixture.workspace.Get(), fixture.folder);
  const QStringList before = FlexDump(definition.Get());
  const Qel::CPtr<ISectionTemplate> front = FlexSection(definition.Get(), 0), back = FlexSection(definition.Get(), 1);
  EXPECT_FALSE(front->HasFlexibleDescription());

  // Loading changes nothing yet.
  front->LoadFlexibleDescription(FlexWrite(fixture.folder, "front.mld", kFlexFront));
  back->LoadFlexibleDescriptionText(QString::fromUtf8(kFlexBack));
  EXPECT_EQ(FlexDump(definition.Get()), before);
  EXPECT_FALSE(definition->GetUndoStack()->CanUndo());

  ApplyFlexibleDescriptions({front, back});
  const QStringList applied{
      "Front [described]", "  Note:0 p1(5,5,45,15)", "  Amount:0 p1(10,20,100,30)", "  Paid in full:4 p2(40,50,12,12)",
      "  Signed:2",        "Back [described]",       "  Total:1 p1(1,2,3,4)"};
  EXPECT_EQ(FlexDump(definition.Get()), applied);

  // A newer description moves a field it named before and leaves the user's field alone.
  front->LoadFlexibleDescriptionText(
      "flexible-layout 1\nfield text Amount page 2 at 1 1 9 9\n"
      "field text amount2\nfield date Signed page 1 at 7 7 7 7\n");
  front->ApplyFlexibleDescription();
  // Rows 2 and 4 are Amount and Signed. Amount keeps its block on page 1 and gains one on page 2,
  // while Signed gets its first. Paid in full is not named by the newer text and stays. The new
  // amount2 follows the section's existing fields, so its row goes in before Back's first.
  QStringList again = applied;
  again[2] = "  Amount:0 p1(10,20,100,30) p2(1,1,9,9)";
  again[4] = "  Signed:2 p1(7,7,7,7)";
  again.insert(5, "  amount2:0");
  EXPECT_EQ(FlexDump(definition.Get()), again);

  // Each apply is one step.
  definition->GetUndoStack()->Undo();
  EXPECT_EQ(FlexDump(definition.Get()), applied);
  definition->GetUndoStack()->Undo();
  EXPECT_EQ(FlexDump(definition.Get()), before);
  EXPECT_FALSE(definition->GetUndoStack()->CanUndo());
  // Replays the first apply only; the second stays undone, so this is the state the reopened file
  // must show.
  definition->GetUndoStack()->Redo();
  EXPECT_EQ(FlexDump(definition.Get()), applied);

  // It is in the project file.
  const QString path = fixture.workspace->GetPath().Q();
  fixture.workspace->CloseProject();
  fixture.workspace->OpenProject(path);
  EXPECT_EQ(FlexDump(fixture.workspace->GetDocumentDefinitions()->GetAt(0).Get()), applied);
}

TEST(FlexibleDescriptionApply, AFailureInTheMiddleLeavesTheDefinitionAsItWas) {
  CProjectFixture fixture;
  const Qel::CPtr<IDocumentTemplate> definition = FlexDefinition(fixture.workspace.Get(), fixture.folder);
  const Qel::CPtr<ISectionTemplate> front = FlexSection(definition.Get(), 0), back = FlexSection(definition.Get(), 1);
  const QStringList before = FlexDump(definition.Get());

  // The null entry has to come first, while Back still has nothing loaded. The other two show that
  // names must be unique across sections: Note belongs to Front, and amount clashes with its
  // Amount because case is ignored.
  struct {
    const char* back;
    const char* key;
  } const cases[] = {
      // Nothing loaded for the second; the user's field of the other section; a field the first description makes.
      {nullptr, "ERR_EN_FLEXIBLE_DESCRIPTION_NOT_LOADED"},
      {"flexible-layout 1\nfield text Note\n", "ERR_EN_FLEXIBLE_DESCRIPTION_NAME_TAKEN"},
      {"flexible-layout 1\nfield text amount\n", "ERR_EN_FLEXIBLE_DESCRIPTION_NAME_TAKEN"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    front->LoadFlexibleDescriptionText(kFlexFront);
    if (c.back) back->LoadFlexibleDescriptionText(c.back);
    try {
      ApplyFlexibleDescriptions({front, back});
      ADD_FAILURE() << "applied";
    } catch (const Qel::CError& e) {
      EXPECT_EQ(e.Key().Q(), c.key);
    }
    // Front is applied first, so any of its fields left behind by the failure would show up in
    // this dump.
    EXPECT_EQ(FlexDump(definition.Get()), before);
    EXPECT_FALSE(definition->GetUndoStack()->CanUndo());
  }
  // A description naming a page the section lacks is refused when it is loaded.
  try {
    // Back has one page, so page 2 is out of range. This is caught on loading, while name clashes
    // come up only on applying.
    back->LoadFlexibleDescriptionText("flexible-layout 1\nfield text Z page 2 at 1 1 1 1\n");
    ADD_FAILURE() << "loaded";
  } catch (const Qel::CError& e) {
    EXPECT_EQ(e.Key().Q(), "ERR_EN_FLEXIBLE_DESCRIPTION_NO_PAGE");
  }
  const QString path = fixture.workspace->GetPath().Q();
  fixture.workspace->CloseProject();
  fixture.workspace->OpenProject(path);
  EXPECT_EQ(FlexDump(fixture.workspace->GetDocumentDefinitions()->GetAt(0).Get()), before);
}

}  // namespace QV_FILE_NS
